#include "SoundFileReaders.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace {

std::uint32_t little(const std::vector<std::uint8_t>& b, std::size_t at, int size)
{
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | b[at + i];
    return value;
}

std::uint32_t big(const std::vector<std::uint8_t>& b, std::size_t at, int size)
{
    std::uint32_t value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | b[at + i];
    return value;
}

bool tagAt(const std::vector<std::uint8_t>& b, std::size_t at, const char* tag)
{
    return at + 4 <= b.size() && std::equal(tag, tag + 4, b.begin() + static_cast<std::ptrdiff_t>(at));
}

// Reads one MTrk body; returns an error message or an empty string.
std::string readTrack(const std::vector<std::uint8_t>& b, std::size_t at, std::size_t end, int track, MidiData& midi)
{
    std::uint32_t tick = 0;
    std::uint8_t status = 0;
    std::vector<MidiNote> sounding;
    auto variable = [&](std::uint32_t& value) {
        value = 0;
        for (int i = 0; i < 4; ++i) {
            if (at >= end)
                return false;
            const std::uint8_t byte = b[at++];
            value = (value << 7) | (byte & 0x7F);
            if ((byte & 0x80) == 0)
                return true;
        }
        return false;
    };
    while (at < end) {
        std::uint32_t delta = 0;
        if (!variable(delta))
            return "bad delta time";
        tick += delta;
        if (at >= end)
            return "event missing after delta time";
        if (b[at] & 0x80)
            status = b[at++];
        else if (status == 0)
            return "running status with no status";
        if (status == 0xFF) {
            if (at >= end)
                return "truncated meta event";
            const std::uint8_t type = b[at++];
            std::uint32_t length = 0;
            if (!variable(length) || at + length > end)
                return "truncated meta event";
            if (type == 0x51) {
                if (length != 3)
                    return "tempo of wrong length";
                midi.tempos.emplace_back(tick, big(b, at, 3));
            }
            at += length;
            if (type == 0x2F) {
                if (at != end)
                    return "data after end-of-track";
                midi.endTick = std::max(midi.endTick, tick);
                for (const MidiNote& note : sounding)
                    midi.hangingNotes.push_back(note);
                return {};
            }
            status = 0; // meta events cancel running status
            continue;
        }
        if (status == 0xF0 || status == 0xF7) {
            std::uint32_t length = 0;
            if (!variable(length) || at + length > end)
                return "truncated sysex";
            at += length;
            status = 0;
            continue;
        }
        const int kind = status & 0xF0;
        const int channel = status & 0x0F;
        const int dataBytes = (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
        if (at + dataBytes > end)
            return "truncated channel event";
        const std::uint8_t first = b[at];
        const std::uint8_t second = dataBytes == 2 ? b[at + 1] : 0;
        if ((first & 0x80) || (second & 0x80))
            return "data byte with the high bit set";
        at += dataBytes;
        if (kind == 0xB0 && first == 0)
            midi.channelBanks[static_cast<std::size_t>(channel)] = second;
        if (kind == 0xC0) {
            midi.programs.push_back(first);
            midi.channelPrograms[static_cast<std::size_t>(channel)] = first;
        }
        const bool noteOn = kind == 0x90 && second > 0;
        const bool noteOff = kind == 0x80 || (kind == 0x90 && second == 0);
        if (noteOn) {
            const auto c = static_cast<std::size_t>(channel);
            sounding.push_back({track, channel, first, tick, second, midi.channelPrograms[c], midi.channelBanks[c]});
            midi.notes.push_back(sounding.back());
        } else if (noteOff) {
            const auto it = std::find_if(sounding.begin(), sounding.end(),
                                         [&](const MidiNote& n) { return n.channel == channel && n.key == first; });
            if (it == sounding.end())
                return "note-off for a note not sounding";
            const auto started = std::find_if(midi.notes.rbegin(), midi.notes.rend(), [&](const MidiNote& n) {
                return n.track == it->track && n.channel == channel && n.key == first && n.onTick == it->onTick;
            });
            started->offTick = tick;
            sounding.erase(it);
        }
    }
    return "no end-of-track";
}

} // namespace

std::vector<std::uint8_t> readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

WavData readWav(const std::string& path)
{
    WavData wav;
    const std::vector<std::uint8_t> b = readBytes(path);
    if (b.size() < 12 || !tagAt(b, 0, "RIFF") || !tagAt(b, 8, "WAVE")) {
        wav.error = "not a RIFF/WAVE file";
        return wav;
    }
    if (little(b, 4, 4) + 8 != b.size()) {
        wav.error = "RIFF size does not match the file size";
        return wav;
    }
    bool haveFormat = false;
    std::size_t at = 12;
    while (at + 8 <= b.size()) {
        const std::uint32_t size = little(b, at + 4, 4);
        const std::size_t body = at + 8;
        if (body + size > b.size()) {
            wav.error = "chunk runs past the end of the file";
            return wav;
        }
        if (tagAt(b, at, "fmt ")) {
            if (size < 16) {
                wav.error = "fmt chunk too short";
                return wav;
            }
            wav.format = static_cast<int>(little(b, body, 2));
            wav.channels = static_cast<int>(little(b, body + 2, 2));
            wav.sampleRate = static_cast<int>(little(b, body + 4, 4));
            const std::uint32_t byteRate = little(b, body + 8, 4);
            const std::uint32_t blockAlign = little(b, body + 12, 2);
            wav.bitsPerSample = static_cast<int>(little(b, body + 14, 2));
            if (blockAlign != static_cast<std::uint32_t>(wav.channels * wav.bitsPerSample / 8)
                || byteRate != blockAlign * static_cast<std::uint32_t>(wav.sampleRate)) {
                wav.error = "inconsistent block align or byte rate";
                return wav;
            }
            haveFormat = true;
        } else if (tagAt(b, at, "data")) {
            if (!haveFormat || wav.format != 1 || wav.bitsPerSample != 16 || wav.channels < 1) {
                wav.error = "data before a 16-bit PCM fmt chunk";
                return wav;
            }
            if (size % (2 * wav.channels) != 0) {
                wav.error = "data is not a whole number of frames";
                return wav;
            }
            const std::size_t frames = size / (2 * wav.channels);
            wav.channelSamples.assign(wav.channels, std::vector<double>(frames));
            for (std::size_t f = 0; f < frames; ++f)
                for (int c = 0; c < wav.channels; ++c) {
                    const auto raw = static_cast<std::int16_t>(little(b, body + 2 * (f * wav.channels + c), 2));
                    wav.channelSamples[c][f] = raw / 32768.0;
                }
            return wav;
        }
        at = body + size + (size & 1);
    }
    wav.error = "no data chunk";
    return wav;
}

MidiData readMidi(const std::string& path)
{
    MidiData midi;
    const std::vector<std::uint8_t> b = readBytes(path);
    if (b.size() < 14 || !tagAt(b, 0, "MThd") || big(b, 4, 4) != 6) {
        midi.error = "no MThd header of length 6";
        return midi;
    }
    midi.format = static_cast<int>(big(b, 8, 2));
    midi.declaredTracks = static_cast<int>(big(b, 10, 2));
    const std::uint32_t division = big(b, 12, 2);
    if (division & 0x8000) {
        midi.error = "SMPTE time division";
        return midi;
    }
    midi.ticksPerBeat = static_cast<int>(division);
    std::size_t at = 14;
    while (at < b.size()) {
        if (at + 8 > b.size() || !tagAt(b, at, "MTrk")) {
            midi.error = "expected an MTrk chunk";
            return midi;
        }
        const std::size_t end = at + 8 + big(b, at + 4, 4);
        if (end > b.size()) {
            midi.error = "MTrk runs past the end of the file";
            return midi;
        }
        const std::string trackError = readTrack(b, at + 8, end, midi.trackChunks, midi);
        if (!trackError.empty()) {
            midi.error = "track " + std::to_string(midi.trackChunks) + ": " + trackError;
            return midi;
        }
        ++midi.trackChunks;
        at = end;
    }
    std::stable_sort(midi.tempos.begin(), midi.tempos.end());
    return midi;
}

double MidiData::secondsAt(std::uint32_t tick) const
{
    double seconds = 0.0;
    std::uint32_t from = 0;
    std::uint32_t microseconds = 500000; // the standard's default of 120 beats per minute
    for (const auto& [when, value] : tempos) {
        if (when >= tick)
            break;
        seconds += static_cast<double>(when - from) * microseconds / (1e6 * ticksPerBeat);
        from = when;
        microseconds = value;
    }
    return seconds + static_cast<double>(tick - from) * microseconds / (1e6 * ticksPerBeat);
}
