/*
 * Flattens a bank of samples, instruments and presets into the bytes of a SoundFont 2 file, held
 * in memory and returned to the caller. The format links its tables by index instead of nesting
 * them: a header names its first bag, and a bag its first generator and modulator. Running counts
 * supply those indices, so each is written before the records it points to are added. An entry
 * ends where the next one begins, which is why the tables close with an extra terminal record.
 * Chunks are built from the inside out, because a chunk's size precedes its body.
 */
#include "SoundFontFile.h"

#include "ByteWriter.h"

#include <cmath>

namespace soundgen::sf2 {

namespace {

// Every sample is followed by this many zero points, so that a synthesiser interpolating
// past its end reads silence.
constexpr std::uint32_t kGuardPoints = 46;
constexpr std::uint16_t kSampleTypeMono = 1;

void fixedName(ByteWriter& out, const std::string& name)
{
    // The field is 20 bytes wide whatever the name's length. Stopping at 19 characters leaves at
    // least one zero to end the string.
    for (std::size_t i = 0; i < 20; ++i)
        out.byte(i < name.size() && i < 19 ? static_cast<std::uint8_t>(name[i]) : 0);
}

void chunk(ByteWriter& out, std::string_view id, const ByteWriter& body)
{
    out.text(id);
    // The size leaves out the padding byte below, as RIFF requires; a 5-byte body records 5 but
    // takes up 6.
    out.littleEndian(static_cast<std::uint32_t>(body.data().size()), 4);
    out.bytes(body.data());
    if (body.data().size() % 2)
        out.byte(0);
}

void list(ByteWriter& out, std::string_view type, const ByteWriter& body)
{
    ByteWriter inner;
    inner.text(type);
    inner.bytes(body.data());
    chunk(out, "LIST", inner);
}

ByteWriter zeroTerminated(const std::string& text)
{
    ByteWriter body;
    body.text(text);
    body.byte(0);
    // This padding belongs to the text, so the chunk's size counts it: four letters and their zero
    // make 5 bytes, stored as 6.
    if (body.data().size() % 2)
        body.byte(0);
    return body;
}

// The zones of presets or of instruments: their bags, generators and modulators.
struct ZoneChunks {
    ByteWriter bags;
    ByteWriter modulators;
    ByteWriter generators;
    // These counts double as the index of the next record, and are 16 bits wide like the index
    // fields they fill.
    std::uint16_t bagCount = 0;
    std::uint16_t generatorCount = 0;
    std::uint16_t modulatorCount = 0;

    void generator(Generator g, std::uint16_t amount)
    {
        generators.littleEndian(static_cast<std::uint16_t>(g), 2);
        generators.littleEndian(amount, 2);
        ++generatorCount;
    }

    // The format wants the key range first, the velocity range next and the sample or
    // instrument last.
    void zone(const Zone& z, Generator target)
    {
        // A bag holds only where its zone starts, so both counts must be written before the zone
        // adds anything.
        bags.littleEndian(generatorCount, 2);
        bags.littleEndian(modulatorCount, 2);
        ++bagCount;
        for (const Modulator& m : z.modulators) {
            modulators.littleEndian(m.source, 2);
            modulators.littleEndian(static_cast<std::uint16_t>(m.destination), 2);
            modulators.littleEndian(static_cast<std::uint16_t>(m.amount), 2);
            modulators.littleEndian(m.amountSource, 2);
            modulators.littleEndian(0, 2); // linear transform
            ++modulatorCount;
        }
        // The low bound goes in the low byte: keys 60 to 72 give 60 + 72 * 256 = 18492.
        generator(Generator::KeyRange, static_cast<std::uint16_t>(z.lowKey | z.highKey << 8));
        generator(Generator::VelRange, static_cast<std::uint16_t>(z.lowVelocity | z.highVelocity << 8));
        for (const auto& [g, amount] : z.generators)
            generator(g, static_cast<std::uint16_t>(amount));
        // A reader ignores generators that follow this one in a zone. The value is an index into
        // the bank's samples or instruments, in their stored order.
        generator(target, static_cast<std::uint16_t>(z.target));
    }

    void terminate()
    {
        // This closing bag marks where the last zone ends. bagCount is not raised, so it remains
        // this bag's index, which the terminal header needs.
        bags.littleEndian(generatorCount, 2);
        bags.littleEndian(modulatorCount, 2);
        for (int i = 0; i < 10; ++i)
            modulators.byte(0);
        generators.littleEndian(0, 4);
    }
};

} // namespace

std::int16_t timecents(double seconds)
{
    // One second is 0, half a second -1200 and two seconds 1200. The time must be above zero, as
    // the logarithm has no finite value there.
    return static_cast<std::int16_t>(std::lround(1200.0 * std::log2(seconds)));
}

std::int16_t absoluteCents(double hertz)
{
    // 440 Hz is key 69, hence 6900; 880 Hz gives 8100. The frequency must be positive.
    return static_cast<std::int16_t>(std::lround(6900.0 + 1200.0 * std::log2(hertz / 440.0)));
}

std::vector<std::uint8_t> serialise(const Bank& bank)
{
    ByteWriter info;
    {
        ByteWriter version;
        version.littleEndian(2, 2);
        version.littleEndian(1, 2);
        chunk(info, "ifil", version);
        chunk(info, "isng", zeroTerminated("EMU8000"));
        chunk(info, "INAM", zeroTerminated(bank.name));
    }

    ByteWriter points;
    ByteWriter headers;
    // Counts points, not bytes, across the whole pool. After a first sample of 1000 points the
    // next starts at 1046, so its loop start of 200 is stored as 1246.
    std::uint32_t at = 0;
    for (const Sample& s : bank.samples) {
        for (std::int16_t p : s.points)
            points.littleEndian(static_cast<std::uint16_t>(p), 2);
        for (std::uint32_t i = 0; i < kGuardPoints; ++i)
            points.littleEndian(0, 2);
        fixedName(headers, s.name);
        const auto length = static_cast<std::uint32_t>(s.points.size());
        headers.littleEndian(at, 4);
        headers.littleEndian(at + length, 4);
        headers.littleEndian(at + s.loopBegin, 4);
        headers.littleEndian(at + s.loopEnd, 4);
        headers.littleEndian(static_cast<std::uint32_t>(s.sampleRate), 4);
        headers.byte(static_cast<std::uint8_t>(s.rootKey));
        headers.byte(0); // pitch correction
        headers.littleEndian(0, 2); // no linked sample
        headers.littleEndian(kSampleTypeMono, 2);
        at += length + kGuardPoints;
    }
    fixedName(headers, "EOS");
    // With the 20-byte name these fill out a 46-byte record, the size of each sample header above.
    for (int i = 0; i < 26; ++i)
        headers.byte(0);

    ZoneChunks instrumentZones;
    ByteWriter instruments;
    for (const Instrument& instrument : bank.instruments) {
        fixedName(instruments, instrument.name);
        // Taken before the zones are added, so it is the index of this instrument's first bag.
        instruments.littleEndian(instrumentZones.bagCount, 2);
        for (const Zone& z : instrument.zones)
            instrumentZones.zone(z, Generator::SampleId);
    }
    fixedName(instruments, "EOI");
    instruments.littleEndian(instrumentZones.bagCount, 2);
    instrumentZones.terminate();

    ZoneChunks presetZones;
    ByteWriter presets;
    for (const Preset& preset : bank.presets) {
        fixedName(presets, preset.name);
        presets.littleEndian(static_cast<std::uint16_t>(preset.program), 2);
        presets.littleEndian(static_cast<std::uint16_t>(preset.bank), 2);
        presets.littleEndian(presetZones.bagCount, 2);
        presets.littleEndian(0, 4); // library
        presets.littleEndian(0, 4); // genre
        presets.littleEndian(0, 4); // morphology
        for (const Zone& z : preset.zones)
            presetZones.zone(z, Generator::Instrument);
    }
    fixedName(presets, "EOP");
    // Stands for the program and bank numbers together, two bytes each.
    presets.littleEndian(0, 4);
    presets.littleEndian(presetZones.bagCount, 2);
    for (int i = 0; i < 3; ++i)
        presets.littleEndian(0, 4);
    presetZones.terminate();

    ByteWriter sampleData;
    chunk(sampleData, "smpl", points);
    // The format fixes the order of these nine chunks, and all must be present even when they hold
    // only a terminal record.
    ByteWriter hydra;
    chunk(hydra, "phdr", presets);
    chunk(hydra, "pbag", presetZones.bags);
    chunk(hydra, "pmod", presetZones.modulators);
    chunk(hydra, "pgen", presetZones.generators);
    chunk(hydra, "inst", instruments);
    chunk(hydra, "ibag", instrumentZones.bags);
    chunk(hydra, "imod", instrumentZones.modulators);
    chunk(hydra, "igen", instrumentZones.generators);
    chunk(hydra, "shdr", headers);

    ByteWriter body;
    body.text("sfbk");
    list(body, "INFO", info);
    list(body, "sdta", sampleData);
    list(body, "pdta", hydra);
    ByteWriter file;
    chunk(file, "RIFF", body);
    return file.data();
}

} // namespace soundgen::sf2
