/*
 * Parses WAV, Standard MIDI and SoundFont 2 files into plain structures, checking their layout
 * along the way. Each format reader loads the whole file into one byte vector and walks it by
 * offset, chunk by chunk. RIFF numbers are assembled low byte first and MIDI numbers high byte
 * first, by helpers that check no bounds, so offsets have to be compared with the end of the chunk
 * or file beforehand. The first fault ends the parse with a message in the result's error field
 * and whatever was gathered so far still in place, so callers must look at error before using the
 * data.
 */
#include "SoundFileReaders.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>

namespace {

// Starts at the last byte and shifts down to the first, so bytes 34 12 give 0x1234. The caller
// must have made sure that at + size lies within b, and size may be at most 4.
std::uint32_t little(const std::vector<std::uint8_t>& b, std::size_t at, int size)
{
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | b[at + i];
    return value;
}

// Same preconditions as little, with the first byte the most significant: 07 A1 20 gives 0x07A120,
// or 500000.
std::uint32_t big(const std::vector<std::uint8_t>& b, std::size_t at, int size)
{
    std::uint32_t value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | b[at + i];
    return value;
}

// The length is tested before any byte is compared, so this may be asked about an offset near or
// past the end and simply answers false. The tag needs at least four characters.
bool tagAt(const std::vector<std::uint8_t>& b, std::size_t at, const char* tag)
{
    return at + 4 <= b.size() && std::equal(tag, tag + 4, b.begin() + static_cast<std::ptrdiff_t>(at));
}

// Reads one MTrk body; returns an error message or an empty string.
std::string readTrack(const std::vector<std::uint8_t>& b, std::size_t at, std::size_t end, int track, MidiData& midi)
{
    // Absolute time within the track, the running sum of the delta times; it starts from zero for
    // each track.
    std::uint32_t tick = 0;
    // Zero stands for "no running status", which cannot be confused with a real status byte, as
    // those have the high bit set.
    std::uint8_t status = 0;
    // Notes still held, in the order they started. These are copies of entries in midi.notes, not
    // pointers, since that vector may reallocate as it grows.
    std::vector<MidiNote> sounding;
    // Decodes a variable-length quantity at `at` and moves past it: seven bits a byte, high bit
    // set while more follow. Bytes 81 48 give (1 << 7) | 0x48 = 200. Fails if the track ends first
    // or the fourth byte still announces another.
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
        // A byte without the high bit is already data and is not consumed here: the last status
        // applies again. After 90 3C 64, a delta time and then 40 50 start key 64 at velocity 80
        // on the same channel.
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
            if (type == 0x03) {
                // Tracks are read in ascending order, so this only ever grows the list, filling in
                // empty names for earlier tracks that gave none.
                midi.trackNames.resize(static_cast<std::size_t>(track) + 1);
                midi.trackNames[static_cast<std::size_t>(track)].assign(
                    b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + length));
            }
            if (type == 0x51) {
                if (length != 3)
                    return "tempo of wrong length";
                midi.tempos.emplace_back(tick, big(b, at, 3));
            }
            // Skips the body whatever the type, so unknown meta events are passed over. It has to
            // come before the end-of-track test below, which expects `at` to have reached the end
            // of the chunk.
            at += length;
            if (type == 0x2F) {
                if (at != end)
                    return "data after end-of-track";
                midi.endTick = std::max(midi.endTick, tick);
                // Whatever is still held here had no note-off; its offTick stays 0, in this list
                // and in midi.notes alike.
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
        // The high half of the status is the kind of event and the low half the channel: 0x93 is a
        // note-on on channel 3.
        const int kind = status & 0xF0;
        const int channel = status & 0x0F;
        // Program change and channel pressure carry a single data byte.
        const int dataBytes = (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
        if (at + dataBytes > end)
            return "truncated channel event";
        const std::uint8_t first = b[at];
        const std::uint8_t second = dataBytes == 2 ? b[at + 1] : 0;
        // A high bit here means a new status byte began before the event had all its data.
        if ((first & 0x80) || (second & 0x80))
            return "data byte with the high bit set";
        at += dataBytes;
        // Bank and program are kept in midi rather than per track, so a later track chunk playing
        // on the same channel starts from what an earlier one left.
        if (kind == 0xB0 && first == 0)
            midi.channelBanks[static_cast<std::size_t>(channel)] = second;
        if (kind == 0xC0) {
            midi.programs.push_back(first);
            midi.channelPrograms[static_cast<std::size_t>(channel)] = first;
        }
        const bool noteOn = kind == 0x90 && second > 0;
        // A note-on of velocity 0 is a note-off by the MIDI standard, commonly used to keep
        // running status going.
        const bool noteOff = kind == 0x80 || (kind == 0x90 && second == 0);
        if (noteOn) {
            const auto c = static_cast<std::size_t>(channel);
            // Program and bank are copied at the start of the note, so a later change on the
            // channel does not alter notes already begun.
            sounding.push_back({track, channel, first, tick, second, midi.channelPrograms[c], midi.channelBanks[c]});
            midi.notes.push_back(sounding.back());
        } else if (noteOff) {
            // If the same key was struck twice without release, the earlier strike is released
            // first.
            const auto it = std::find_if(sounding.begin(), sounding.end(),
                                         [&](const MidiNote& n) { return n.channel == channel && n.key == first; });
            if (it == sounding.end())
                return "note-off for a note not sounding";
            // The copy in midi.notes is the one callers see, so the release time goes there. Each
            // sounding note was also pushed to midi.notes, so the search finds a match and its
            // result needs no check.
            const auto started = std::find_if(midi.notes.rbegin(), midi.notes.rend(), [&](const MidiNote& n) {
                return n.track == it->track && n.channel == channel && n.key == first && n.onTick == it->onTick;
            });
            started->offTick = tick;
            sounding.erase(it);
        }
    }
    // Reached when the bytes run out without a meta event 0x2F; endTick and hangingNotes are then
    // left without this track's share.
    return "no end-of-track";
}

// The sub-chunks of a LIST: id, offset of the body and its size.
using Chunks = std::map<std::string, std::pair<std::size_t, std::uint32_t>>;

// Records where each sub-chunk lies without copying its body, so the offsets are only meaningful
// for the same b. An id that occurs twice keeps the last one.
std::string readChunks(const std::vector<std::uint8_t>& b, std::size_t at, std::size_t end, Chunks& chunks)
{
    while (at < end) {
        if (at + 8 > end)
            return "truncated chunk header";
        const std::uint32_t size = little(b, at + 4, 4);
        if (at + 8 + size > end)
            return "chunk runs past its list";
        chunks[std::string(b.begin() + static_cast<std::ptrdiff_t>(at),
                           b.begin() + static_cast<std::ptrdiff_t>(at + 4))]
            = {at + 8, size};
        // RIFF pads odd bodies to an even length without counting the pad byte in the size: a size
        // of 5 moves on by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    return {};
}

// Names fill a 20-byte field and need no terminating zero when they use all of it, hence the limit
// as well as the test for zero. The whole field must lie within b.
std::string fixedName(const std::vector<std::uint8_t>& b, std::size_t at)
{
    std::string name;
    for (std::size_t i = 0; i < 20 && b[at + i] != 0; ++i)
        name.push_back(static_cast<char>(b[at + i]));
    return name;
}

// Generator numbers.
constexpr int kInstrument = 41;
constexpr int kKeyRange = 43;
constexpr int kVelocityRange = 44;
constexpr int kSampleId = 53;

// The zones of a preset or instrument, whose bags run from `firstBag` up to `endBag`, and
// their generators; `target` is the generator that ends a zone and names what it plays
// (kInstrument or kSampleId), whose value must stay below `targets`. Returns an error
// message or an empty string.
std::string readZones(const std::vector<std::uint8_t>& b, std::pair<std::size_t, std::uint32_t> bags,
                      std::pair<std::size_t, std::uint32_t> generators, std::uint32_t firstBag, std::uint32_t endBag,
                      int target, std::size_t targets, std::vector<SoundFontZone>& zones)
{
    const std::uint32_t bagCount = bags.second / 4;
    const std::uint32_t generatorCount = generators.second / 4;
    // endBag itself has to exist, not just the bags before it, because a bag's generators end
    // where the next bag's begin. Zones 3 and 4 need bag 5 to be read too.
    if (firstBag > endBag || endBag >= bagCount)
        return "bag indices out of order or range";
    for (std::uint32_t bag = firstBag; bag < endBag; ++bag) {
        const std::uint32_t from = little(b, bags.first + 4 * bag, 2);
        const std::uint32_t to = little(b, bags.first + 4 * (bag + 1), 2);
        if (from > to || to > generatorCount)
            return "generator indices out of order or range";
        SoundFontZone zone;
        for (std::uint32_t g = from; g < to; ++g) {
            const auto number = static_cast<int>(little(b, generators.first + 4 * g, 2));
            const std::size_t amount = generators.first + 4 * g + 2;
            // The target closes the zone, so anything after it is refused. A target is read from
            // two unsigned bytes and so is never negative, which leaves -1 free to mean "none
            // yet".
            if (zone.target >= 0)
                return "generator after the zone's " + std::to_string(target);
            if (number == kKeyRange) {
                // A range packs two bytes into the amount, low bound first, rather than one 16-bit
                // number.
                zone.lowKey = b[amount];
                zone.highKey = b[amount + 1];
            } else if (number == kVelocityRange) {
                zone.lowVelocity = b[amount];
                zone.highVelocity = b[amount + 1];
            } else if (number == target) {
                zone.target = static_cast<int>(little(b, amount, 2));
                // Callers index the instruments or samples with the target, so one that is out of
                // range must not get through.
                if (static_cast<std::size_t>(zone.target) >= targets)
                    return "zone plays " + std::to_string(zone.target) + " of " + std::to_string(targets);
            } else {
                // Amounts are signed: 0xFFF6 is kept as -10, not 65526.
                zone.generators.emplace_back(number, static_cast<std::int16_t>(little(b, amount, 2)));
            }
        }
        // Only the first zone may lack a target; it is then the global zone, whose settings serve
        // as defaults for the others.
        if (zone.target < 0 && bag != firstBag)
            return "a global zone that is not the first";
        zones.push_back(zone);
    }
    return {};
}

} // namespace

// The first entry with the number wins. Key range, velocity range and target are never stored in
// generators, so asking for those returns `otherwise`.
int SoundFontZone::generator(int number, int otherwise) const
{
    for (const auto& [n, amount] : generators)
        if (n == number)
            return amount;
    return otherwise;
}

// Reads samples, then instruments, then presets. The order matters: readZones checks an
// instrument's targets against the samples already read, and a preset's against the instruments.
SoundFontData readSoundFont(const std::string& path)
{
    SoundFontData font;
    const std::vector<std::uint8_t> b = readBytes(path);
    if (b.size() < 12 || !tagAt(b, 0, "RIFF") || !tagAt(b, 8, "sfbk")) {
        font.error = "not a RIFF/sfbk file";
        return font;
    }
    if (little(b, 4, 4) + 8 != b.size()) {
        font.error = "RIFF size does not match the file size";
        return font;
    }
    // The lists, by their types: their chunks share the id LIST.
    std::map<std::string, Chunks> parts;
    for (std::size_t at = 12; at < b.size();) {
        // The size is read only if the header fits; otherwise 0 stands in and the next test
        // rejects the chunk.
        const std::uint32_t size = at + 8 <= b.size() ? little(b, at + 4, 4) : 0;
        if (at + 8 > b.size() || at + 8 + size > b.size()) {
            font.error = "chunk runs past the end of the file";
            return font;
        }
        if (tagAt(b, at, "LIST") && size >= 4) {
            // A LIST body opens with its four-letter type, so its sub-chunks start 12 bytes after
            // the LIST header begins, not 8.
            const std::string type(b.begin() + static_cast<std::ptrdiff_t>(at + 8),
                                   b.begin() + static_cast<std::ptrdiff_t>(at + 12));
            if (std::string error = readChunks(b, at + 12, at + 8 + size, parts[type]); !error.empty()) {
                font.error = type + ": " + error;
                return font;
            }
        }
        at += 8 + size + (size & 1);
    }
    for (const char* type : {"INFO", "sdta", "pdta"})
        if (parts.count(type) == 0) {
            font.error = std::string("no ") + type + " list";
            return font;
        }
    const Chunks& data = parts["sdta"];
    const Chunks& hydra = parts["pdta"];
    if (data.count("smpl") == 0) {
        font.error = "no smpl chunk";
        return font;
    }
    // Sample points are 16-bit, two bytes each, while the headers count in points.
    const std::size_t points = data.at("smpl").second / 2;
    const std::pair<const char*, std::uint32_t> records[]
        = {{"phdr", 38}, {"pbag", 4},  {"pmod", 10}, {"pgen", 4}, {"inst", 22},
           {"ibag", 4},  {"imod", 10}, {"igen", 4},  {"shdr", 46}};
    // Besides whole records, each chunk needs at least one, as the terminal record is present even
    // when a list is empty.
    for (const auto& [id, size] : records)
        if (hydra.count(id) == 0 || hydra.at(id).second % size != 0 || hydra.at(id).second < size) {
            font.error = std::string(id) + " missing or not whole records";
            return font;
        }

    // Each list of headers ends in a terminal record, which only bounds the last one's bags.
    const auto [shdrAt, shdrSize] = hydra.at("shdr");
    // Stops one short to leave out the terminal record: 138 bytes are three records, hence two
    // samples. Writing i + 1 on the left avoids subtracting from an unsigned count.
    for (std::uint32_t i = 0; i + 1 < shdrSize / 46; ++i) {
        const std::size_t at = shdrAt + 46 * i;
        SoundFontSample s{fixedName(b, at),
                          little(b, at + 20, 4),
                          little(b, at + 24, 4),
                          little(b, at + 28, 4),
                          little(b, at + 32, 4),
                          static_cast<int>(little(b, at + 36, 4)),
                          b[at + 40]};
        // An empty loop, with equal ends, is accepted wherever it points, since unlooped samples
        // have no use for it. A real loop must lie within the sample: with start 100 and end 900,
        // a loopEnd of 901 fails.
        if (s.start > s.end || s.end > points || s.loopStart > s.loopEnd
            || (s.loopEnd > s.loopStart && (s.loopStart < s.start || s.loopEnd > s.end))) {
            font.error = "sample " + s.name + " or its loop out of range";
            return font;
        }
        font.samples.push_back(s);
    }
    const auto [instAt, instSize] = hydra.at("inst");
    for (std::uint32_t i = 0; i + 1 < instSize / 22; ++i) {
        const std::size_t at = instAt + 22 * i;
        SoundFontInstrument instrument{fixedName(b, at), {}};
        // An instrument's bags end where the next record's begin, so the second index is read one
        // record (22 bytes) further on. For the last instrument that is the terminal record.
        const std::string error
            = readZones(b, hydra.at("ibag"), hydra.at("igen"), little(b, at + 20, 2), little(b, at + 22 + 20, 2),
                        kSampleId, font.samples.size(), instrument.zones);
        if (!error.empty()) {
            font.error = "instrument " + instrument.name + ": " + error;
            return font;
        }
        font.instruments.push_back(instrument);
    }
    const auto [phdrAt, phdrSize] = hydra.at("phdr");
    for (std::uint32_t i = 0; i + 1 < phdrSize / 38; ++i) {
        const std::size_t at = phdrAt + 38 * i;
        SoundFontPreset preset{
            fixedName(b, at), static_cast<int>(little(b, at + 20, 2)), static_cast<int>(little(b, at + 22, 2)), {}};
        // Same scheme as for instruments, with records of 38 bytes and the bag index at offset 24.
        const std::string error
            = readZones(b, hydra.at("pbag"), hydra.at("pgen"), little(b, at + 24, 2), little(b, at + 38 + 24, 2),
                        kInstrument, font.instruments.size(), preset.zones);
        if (!error.empty()) {
            font.error = "preset " + preset.name + ": " + error;
            return font;
        }
        font.presets.push_back(preset);
    }
    return font;
}

// A file that cannot be opened yields an empty vector, which the readers then reject as too short
// for a header. Binary mode keeps line-ending translation from altering the bytes.
std::vector<std::uint8_t> readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Returns as soon as the data chunk is decoded, so chunks after it are not examined; chunks before
// it other than fmt are skipped.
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
            // Both fields can be derived from the others, so they must agree: 16-bit stereo at
            // 44100 Hz has a block align of 4 and a byte rate of 176400.
            if (blockAlign != static_cast<std::uint32_t>(wav.channels * wav.bitsPerSample / 8)
                || byteRate != blockAlign * static_cast<std::uint32_t>(wav.sampleRate)) {
                wav.error = "inconsistent block align or byte rate";
                return wav;
            }
            haveFormat = true;
        } else if (tagAt(b, at, "data")) {
            // Decoding needs the channel count and sample width, so fmt must come first. Requiring
            // a channel also keeps the divisions below from dividing by zero.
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
                    // Channels are interleaved within a frame: in stereo, frame 3 of channel 1 is
                    // sample 3 * 2 + 1 = 7, at byte 14 of the body. The cast to a signed type
                    // restores negative samples.
                    const auto raw = static_cast<std::int16_t>(little(b, body + 2 * (f * wav.channels + c), 2));
                    // Dividing by 32768 maps -32768 to exactly -1 and 32767 to just below 1.
                    wav.channelSamples[c][f] = raw / 32768.0;
                }
            return wav;
        }
        at = body + size + (size & 1);
    }
    wav.error = "no data chunk";
    return wav;
}

// Reads the header, then track chunks until the bytes run out. The header's track count is only
// recorded, not compared with the number found, so a caller who cares must compare declaredTracks
// with trackChunks.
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
    // With the top bit set the division counts frames per second rather than ticks per beat, which
    // secondsAt could not convert.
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
        // trackChunks doubles as the zero-based index of the track being read, so it may only be
        // incremented after the call and the error message below.
        const std::string trackError = readTrack(b, at + 8, end, midi.trackChunks, midi);
        if (!trackError.empty()) {
            midi.error = "track " + std::to_string(midi.trackChunks) + ": " + trackError;
            return midi;
        }
        ++midi.trackChunks;
        at = end;
    }
    // Tempos arrive track by track, not in order of time. secondsAt needs them ascending: it stops
    // at the first one not before its tick, and its unsigned differences would wrap otherwise.
    std::stable_sort(midi.tempos.begin(), midi.tempos.end());
    // Gives tracks after the last named one an empty name, so trackNames can be indexed by any
    // note's track.
    midi.trackNames.resize(static_cast<std::size_t>(midi.trackChunks));
    return midi;
}

// Adds up the stretches between tempo changes, each at the tempo then in force. With 480 ticks per
// beat and tempos of 400000 at tick 0 and 600000 at tick 960, tick 1440 lies at 960 * 0.4 / 480 +
// 480 * 0.6 / 480 = 1.4 seconds.
double MidiData::secondsAt(std::uint32_t tick) const
{
    double seconds = 0.0;
    std::uint32_t from = 0;
    std::uint32_t microseconds = 500000; // the standard's default of 120 beats per minute
    for (const auto& [when, value] : tempos) {
        // A change exactly at the tick has no time to act yet, so it can be left out.
        if (when >= tick)
            break;
        seconds += static_cast<double>(when - from) * microseconds / (1e6 * ticksPerBeat);
        from = when;
        microseconds = value;
    }
    return seconds + static_cast<double>(tick - from) * microseconds / (1e6 * ticksPerBeat);
}
