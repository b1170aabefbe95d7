// The checks of a sound file before it is loaded, and the one reader of WAV headers that the
// checks and the loader share: each problem named by its real cause, and every layout read
// the same from a file as from memory.

#include "sound/sdl/FileChecks.h"
#include "support/ChildOutput.h"
#include "support/WavFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace sound {

// For the layouts gtest prints when they differ.
void PrintTo(const WavSound& s, std::ostream* os)
{
    *os << "{lengthAt " << s.lengthAt << ", offset " << s.offset << ", promised " << s.promised << ", present "
        << s.present << "}";
}

void PrintTo(const WavFormat& f, std::ostream* os)
{
    *os << "{" << f.encoding << ", " << f.channels << " channels, " << f.rate << " Hz, " << f.bits << " bits}";
}

} // namespace sound

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

void writeBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string put32(std::uint32_t v)
{
    std::string s;
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

std::string chunk(const std::string& id, const std::string& body)
{
    return id + put32(static_cast<std::uint32_t>(body.size())) + body;
}

std::string riff(const std::string& chunks)
{
    return "RIFF" + put32(static_cast<std::uint32_t>(4 + chunks.size())) + "WAVE" + chunks;
}

// A format chunk's body: PCM, stereo, 44.1 kHz, 16 bits.
std::string stereoFormat()
{
    return testing_support::pcmWav(2, 0, "").substr(20, 16);
}

class FolderTest : public ::testing::Test {
protected:
    fs::path folder;

    void SetUp() override
    {
        std::string name = (fs::temp_directory_path() / "horserace-checks-XXXXXX").string();
        ASSERT_NE(::mkdtemp(name.data()), nullptr);
        folder = name;
        // Readable to the unprivileged user the permission cases run as.
        fs::permissions(folder,
                        fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read
                            | fs::perms::others_exec);
        fs::create_directory(folder / "SE");
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::permissions(folder / "SE", fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(folder, ignored);
    }
};

struct PathCase {
    const char* name;
    void (*make)(const fs::path& folder);
    // The file checked, in the folder.
    const char* file;
    // What the checks before a WAV cue's load say, in the order the loader asks them.
    std::optional<std::string> problem;

    friend void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }
};

// The loader's checks of a WAV cue: the file first, then its header.
std::optional<std::string> wavCueProblem(const std::string& path)
{
    if (auto problem = sound::fileProblem(path))
        return problem;
    return sound::wavProblem(path, 44100);
}

// What the checks say of `path`, asked as a user that the file's mode binds; "\x01" stands
// for nothing said.
std::string askedUnprivileged(const std::string& path)
{
    return testing_support::askedUnprivileged(path,
                                              [](const std::string& p) { return wavCueProblem(p).value_or("\x01"); });
}

class PathProblemTest : public FolderTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(PathProblemTest, EachProblemNamesItsCause)
{
    GetParam().make(folder);
    const std::string path = (folder / GetParam().file).string();
    EXPECT_EQ(askedUnprivileged(path), GetParam().problem.value_or("\x01"));
}

const std::string kWholeWav = testing_support::pcmWav(2, 8, std::string(8, '\0'));

// A mono 16-bit WAV of these samples at `rate`.
std::string wavAtRate(std::uint32_t rate, const std::string& samples)
{
    std::string wav = testing_support::monoWav(static_cast<std::uint32_t>(samples.size()), samples);
    for (int i = 0; i < 4; ++i) {
        wav[24 + i] = static_cast<char>(rate >> (8 * i));
        wav[28 + i] = static_cast<char>((2 * rate) >> (8 * i));
    }
    return wav;
}

INSTANTIATE_TEST_SUITE_P(
    Paths, PathProblemTest,
    ::testing::Values(
        PathCase{"whole", [](const fs::path& f) { writeBytes(f / "SE/gate.wav", kWholeWav); }, "SE/gate.wav",
                 std::nullopt},
        PathCase{"missing", [](const fs::path&) {}, "SE/gate.wav", "no such file"},
        PathCase{"folder_missing", [](const fs::path& f) { fs::remove(f / "SE"); }, "SE/gate.wav", "no such file"},
        PathCase{"folder_is_a_file",
                 [](const fs::path& f) {
                     fs::remove(f / "SE");
                     writeBytes(f / "SE", kWholeWav);
                 },
                 "SE/gate.wav", "not found: a folder on its path is a file"},
        PathCase{"file_mode_000",
                 [](const fs::path& f) {
                     writeBytes(f / "SE/gate.wav", kWholeWav);
                     fs::permissions(f / "SE/gate.wav", fs::perms::none);
                 },
                 "SE/gate.wav", "not readable: permission denied"},
        PathCase{"folder_mode_000",
                 [](const fs::path& f) {
                     writeBytes(f / "SE/gate.wav", kWholeWav);
                     fs::permissions(f / "SE", fs::perms::none);
                 },
                 "SE/gate.wav", "not readable: no permission to look into its folder"},
        // Listed but not searchable: its names can be read, its files not reached.
        PathCase{"folder_without_search",
                 [](const fs::path& f) {
                     writeBytes(f / "SE/gate.wav", kWholeWav);
                     fs::permissions(f / "SE", fs::perms::owner_read | fs::perms::others_read);
                 },
                 "SE/gate.wav", "not readable: no permission to look into its folder"},
        PathCase{"a_folder", [](const fs::path& f) { fs::create_directory(f / "SE/gate.wav"); }, "SE/gate.wav",
                 "not a regular file"},
        // Opening a pipe to read would wait for a writer for ever.
        PathCase{"a_pipe", [](const fs::path& f) { ::mkfifo((f / "SE/gate.wav").c_str(), 0644); }, "SE/gate.wav",
                 "not a regular file"},
        PathCase{"empty", [](const fs::path& f) { writeBytes(f / "SE/gate.wav", ""); }, "SE/gate.wav", "empty file"},
        PathCase{"not_a_wav", [](const fs::path& f) { writeBytes(f / "SE/gate.wav", "RIFX\0\0\0\0WAVE"s); },
                 "SE/gate.wav", "not a WAV file"},
        // A damaged rate: 64 KiB at 1 Hz would be some 11 GB at 44100 Hz (SDL's int wraps
        // round); at 8000 Hz, as a cue may well be, under a megabyte.
        PathCase{"a_rate_of_1_hz",
                 [](const fs::path& f) { writeBytes(f / "SE/gate.wav", wavAtRate(1, std::string(65536, '\0'))); },
                 "SE/gate.wav", "damaged: its 1 Hz sound would take over 256 MB at the output's 44100 Hz"},
        PathCase{"a_rate_of_8000_hz",
                 [](const fs::path& f) { writeBytes(f / "SE/gate.wav", wavAtRate(8000, std::string(65536, '\0'))); },
                 "SE/gate.wav", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct LayoutCase {
    const char* name;
    std::string bytes;
    // Nothing for a file that is not RIFF WAVE.
    bool wave;
    std::optional<sound::WavFormat> format;
    bool formatDamaged;
    std::optional<sound::WavSound> sound;

    friend void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }
};

class WavLayoutTest : public FolderTest, public ::testing::WithParamInterface<LayoutCase> {};

void expectLayout(const std::optional<sound::WavLayout>& layout, const LayoutCase& c)
{
    ASSERT_EQ(layout.has_value(), c.wave);
    if (!layout)
        return;
    EXPECT_EQ(layout->format, c.format);
    EXPECT_EQ(layout->formatDamaged, c.formatDamaged);
    EXPECT_EQ(layout->sound, c.sound);
}

// The mapping a cue plays from is read in memory, the checks read the file: both agree.
TEST_P(WavLayoutTest, TheHeaderReadsTheSameFromMemoryAndFromTheFile)
{
    const LayoutCase& c = GetParam();
    {
        SCOPED_TRACE("in memory");
        expectLayout(sound::readWavLayout(c.bytes), c);
    }
    const fs::path file = folder / "SE/cue.wav";
    writeBytes(file, c.bytes);
    const std::string path = file.string();
    EXPECT_EQ(sound::wavProblem(path, 44100), c.wave ? std::nullopt : std::optional<std::string>("not a WAV file"));
    const auto truncation = sound::wavTruncation(path);
    const bool cut = c.sound && c.sound->promised > c.sound->present;
    ASSERT_EQ(truncation.has_value(), cut);
    if (cut) {
        EXPECT_EQ(truncation->lengthAt, c.sound->lengthAt);
        EXPECT_EQ(truncation->present, c.sound->present);
        EXPECT_EQ(truncation->promised, c.sound->promised);
    }
}

const sound::WavFormat kStereo{1, 2, 44100, 16};

INSTANTIATE_TEST_SUITE_P(
    Headers, WavLayoutTest,
    ::testing::Values(
        LayoutCase{"whole", riff(chunk("fmt ", stereoFormat()) + chunk("data", "abcd")), true, kStereo, false,
                   sound::WavSound{40, 44, 4, 4}},
        LayoutCase{"truncated", riff(chunk("fmt ", stereoFormat()) + "data" + put32(100) + "abcd"), true, kStereo,
                   false, sound::WavSound{40, 44, 100, 4}},
        // An odd chunk is padded to an even length; the data chunk comes after the pad byte.
        LayoutCase{"odd_chunk_first",
                   riff(chunk("LIST", "abc") + "\0"s + chunk("fmt ", stereoFormat()) + chunk("data", "ab")), true,
                   kStereo, false, sound::WavSound{52, 56, 2, 2}},
        LayoutCase{"short_format", riff(chunk("fmt ", std::string(8, '\1')) + chunk("data", "ab")), true, std::nullopt,
                   true, sound::WavSound{32, 36, 2, 2}},
        LayoutCase{"format_cut_by_the_end", riff("fmt "s + put32(16) + "\1\0\2\0"s), true, std::nullopt, true,
                   std::nullopt},
        // A chunk 4 GiB less 8 long: added up in 32 bits it would leave the walk where it was.
        LayoutCase{"chunk_length_wraps", riff("JUNK"s + put32(0xFFFFFFF8u) + chunk("data", "ab")), true, std::nullopt,
                   false, std::nullopt},
        LayoutCase{"no_data_chunk", riff(chunk("fmt ", stereoFormat())), true, kStereo, false, std::nullopt},
        LayoutCase{"data_header_cut", riff(chunk("fmt ", stereoFormat()) + "dat"), true, kStereo, false, std::nullopt},
        LayoutCase{"riff_but_not_wave", "RIFF"s + put32(4) + "AVI ", false, std::nullopt, false, std::nullopt},
        LayoutCase{"too_short", "RIFF", false, std::nullopt, false, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct WholeFileCase {
    const char* name;
    std::string bytes;
    std::uint64_t limit;
    std::optional<std::string> problem;

    friend void PrintTo(const WholeFileCase& c, std::ostream* os) { *os << c.name; }
};

class WholeFileTest : public FolderTest, public ::testing::WithParamInterface<WholeFileCase> {};

TEST_P(WholeFileTest, AFileIsReadWholeOnlyWithinItsLimit)
{
    const fs::path file = folder / "SE/cue.wav";
    writeBytes(file, GetParam().bytes);
    const sound::FileBytes read = sound::readWholeFile(file.string(), GetParam().limit);
    EXPECT_EQ(read.problem, GetParam().problem);
    EXPECT_EQ(read.bytes, GetParam().problem ? "" : GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(Sizes, WholeFileTest,
                         ::testing::Values(WholeFileCase{"within", "0123456789", 10, std::nullopt},
                                           WholeFileCase{"empty", "", 10, std::nullopt},
                                           WholeFileCase{"over", "0123456789A", 10,
                                                         "too large to read whole: 11 bytes"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FolderTest, AFileGoneBeforeItIsReadWholeIsNamedSo)
{
    EXPECT_EQ(sound::readWholeFile((folder / "SE/gone.wav").string(), 10).problem, "no such file");
}

} // namespace
