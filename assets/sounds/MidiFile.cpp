/*
 * Calls on a track become raw MIDI messages, each stored with its tick and a rank, in the order
 * they were made. Nothing is ordered or delta-timed until encode sorts a copy and writes the gaps
 * between events. The file writer encodes each track with the same end tick and puts the sizes in
 * front.
 */
#include "MidiFile.h"

#include "ByteWriter.h"

#include <algorithm>
#include <cmath>

namespace soundgen {

namespace {

// Note-offs rank before note-ons so that a key struck again at the tick where it ends is released
// first; the other way round, the old note's end would cut the new one.
constexpr int kSetupRank = 0;
constexpr int kNoteOffRank = 1;
constexpr int kNoteOnRank = 2;

// Splits off seven bits at a time, lowest first, then writes them highest first with the top bit
// set on all but the last byte. 480 gives the groups 0x60 and 3, written 0x83 0x60; zero still
// gives one byte.
void writeVariableLength(ByteWriter& out, std::uint32_t value)
{
    std::uint8_t groups[5];
    int count = 0;
    do {
        groups[count++] = value & 0x7F;
        value >>= 7;
    } while (value != 0);
    while (count > 1)
        out.byte(groups[--count] | 0x80);
    out.byte(groups[0]);
}

// A data byte with its top bit set would be read as a status byte, hence the limit of 127.
std::uint8_t dataByte(int value)
{
    return static_cast<std::uint8_t>(std::clamp(value, 0, 127));
}

std::uint8_t status(int kind, int channel)
{
    return static_cast<std::uint8_t>(kind | (channel & 0x0F));
}

} // namespace

MidiTrack::MidiTrack(std::string_view name)
{
    // The length takes a single byte, so the name must stay within 127 bytes.
    std::vector<std::uint8_t> bytes{0xFF, 0x03, static_cast<std::uint8_t>(name.size())};
    bytes.insert(bytes.end(), name.begin(), name.end());
    add(0, kSetupRank, std::move(bytes));
}

void MidiTrack::tempo(std::uint32_t tick, double beatsPerMinute)
{
    // The tempo is stored as microseconds per quarter note in three bytes: 120 beats give 500000,
    // written 07 A1 20.
    const auto microseconds = static_cast<std::uint32_t>(std::lround(60'000'000.0 / beatsPerMinute));
    add(tick, kSetupRank,
        {0xFF, 0x51, 0x03, static_cast<std::uint8_t>(microseconds >> 16), static_cast<std::uint8_t>(microseconds >> 8),
         static_cast<std::uint8_t>(microseconds)});
}

void MidiTrack::timeSignature(std::uint32_t tick, int numerator, int denominator)
{
    // The format stores the denominator as a power of two, so 8 becomes 3.
    std::uint8_t power = 0;
    while ((1 << power) < denominator)
        ++power;
    add(tick, kSetupRank, {0xFF, 0x58, 0x04, static_cast<std::uint8_t>(numerator), power, 24, 8});
}

void MidiTrack::programChange(std::uint32_t tick, int channel, int program)
{
    add(tick, kSetupRank, {status(0xC0, channel), dataByte(program)});
}

void MidiTrack::controlChange(std::uint32_t tick, int channel, int controller, int value)
{
    add(tick, kSetupRank, {status(0xB0, channel), dataByte(controller), dataByte(value)});
}

// The length must be at least 1: at zero the note-off would sort ahead of its own note-on and
// leave the key sounding.
void MidiTrack::note(std::uint32_t tick, std::uint32_t length, int channel, int key, int velocity)
{
    add(tick, kNoteOnRank, {status(0x90, channel), dataByte(key), dataByte(velocity)});
    add(tick + length, kNoteOffRank, {status(0x80, channel), dataByte(key), 0x40});
}

std::uint32_t MidiTrack::lastTick() const
{
    std::uint32_t last = 0;
    for (const Event& event : m_events)
        last = std::max(last, event.tick);
    return last;
}

void MidiTrack::add(std::uint32_t tick, int rank, std::vector<std::uint8_t> bytes)
{
    m_events.push_back({tick, rank, std::move(bytes)});
}

std::vector<std::uint8_t> MidiTrack::encode(std::uint32_t endTick) const
{
    std::vector<Event> sorted = m_events;
    // Stability keeps events of equal tick and rank in call order, so the track name added by the
    // constructor stays first.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Event& a, const Event& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.rank < b.rank;
    });
    ByteWriter out;
    std::uint32_t now = 0;
    for (const Event& event : sorted) {
        writeVariableLength(out, event.tick - now);
        out.bytes(event.bytes);
        now = event.tick;
    }
    // The maximum keeps the unsigned subtraction from wrapping when the end tick lies before the
    // last event.
    writeVariableLength(out, std::max(endTick, now) - now);
    out.bytes({0xFF, 0x2F, 0x00});
    return out.data();
}

bool writeMidiFile(const std::string& path, int ticksPerBeat, const std::vector<MidiTrack>& tracks,
                   std::uint32_t endTick)
{
    ByteWriter out;
    out.text("MThd");
    out.bigEndian(6, 4);
    out.bigEndian(1, 2);
    out.bigEndian(static_cast<std::uint32_t>(tracks.size()), 2);
    out.bigEndian(static_cast<std::uint32_t>(ticksPerBeat), 2);
    for (const MidiTrack& track : tracks) {
        const std::vector<std::uint8_t> body = track.encode(endTick);
        out.text("MTrk");
        out.bigEndian(static_cast<std::uint32_t>(body.size()), 4);
        out.bytes(body);
    }
    return out.saveTo(path);
}

} // namespace soundgen
