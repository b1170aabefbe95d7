#pragma once

// Builds Standard MIDI Files: tracks collect timed events in any order, and the file is
// written as format 1 with each track's events sorted and delta-timed.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace soundgen {

class MidiTrack {
public:
    explicit MidiTrack(std::string_view name);

    void tempo(std::uint32_t tick, double beatsPerMinute);
    void timeSignature(std::uint32_t tick, int numerator, int denominator);
    void programChange(std::uint32_t tick, int channel, int program);
    void controlChange(std::uint32_t tick, int channel, int controller, int value);
    void note(std::uint32_t tick, std::uint32_t length, int channel, int key, int velocity);

    std::uint32_t lastTick() const;

    // The MTrk chunk body, closed with end-of-track at `endTick` (or at the last event
    // if that comes later).
    std::vector<std::uint8_t> encode(std::uint32_t endTick) const;

private:
    struct Event {
        std::uint32_t tick;
        int rank; // At one tick: setup first, then note-offs, then note-ons.
        std::vector<std::uint8_t> bytes;
    };

    void add(std::uint32_t tick, int rank, std::vector<std::uint8_t> bytes);

    std::vector<Event> m_events;
};

// Writes tracks as a format 1 file; the first track is expected to hold the tempo map.
bool writeMidiFile(const std::string& path, int ticksPerBeat, const std::vector<MidiTrack>& tracks,
                   std::uint32_t endTick);

} // namespace soundgen
