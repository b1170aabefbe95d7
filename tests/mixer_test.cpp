// The SDL2_mixer channels on SDL's silent dummy output: files that cannot be played are
// reported once and leave the game running; stopping what never played does nothing.

#include "sound/Mixer.h"
#include "sound/SdlMixerControl.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

namespace {

namespace fs = std::filesystem;

// Drives SdlMixerControl and Mixer with files written into a scratch folder and compares what they
// print on stderr with the exact text expected. Each case names a file, the device that should
// play it, the reason to be reported and a function that makes the file, or makes nothing when it
// should be missing. The helpers build noise, a WAV file and a MIDI file in memory, and tests cut
// or write these as needed. Capturing starts before the first call that may report, since a report
// is expected once only.
struct BadFile {
    const char* name;
    const char* deviceType;
    const char* reason;
    void (*make)(const fs::path&);
};

// The temporary stream closes at the end of the statement, so the file is complete before the
// mixer opens it. Binary mode keeps the bytes as given.
void writeBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string randomBytes(std::size_t n)
{
    // The fixed seed gives the same bytes on every run, so the reason reported for them can't
    // vary.
    std::mt19937 gen(1);
    std::string s(n, '\0');
    for (char& c : s)
        c = static_cast<char>(gen());
    return s;
}

// A WAV header that promises far more data than follows.
std::string truncatedWav()
{
    std::string s = "RIFF";
    auto put32 = [&](std::uint32_t v) {
        // Lowest byte first, as WAV requires: 44100, or 0xAC44, becomes 44 AC 00 00.
        for (int i = 0; i < 4; ++i)
            s += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    auto put16 = [&](std::uint16_t v) {
        s += static_cast<char>(v & 0xFF);
        s += static_cast<char>(v >> 8);
    };
    // The RIFF size counts all that follows it: 4 bytes of WAVE, 24 of the format chunk, 8 of the
    // data header, then the sound.
    put32(36 + 88200);
    s += "WAVEfmt ";
    put32(16);
    put16(1);
    put16(1);
    put32(44100);
    put32(88200);
    put16(2);
    put16(16);
    s += "data";
    // Promises one second of 16-bit mono, 44100 times 2 bytes, of which only 100 bytes follow.
    put32(88200);
    s += std::string(100, '\0');
    return s;
}

// A format 1 file of two tracks, each a tempo or a note and the end of the track.
std::string twoTrackMidi()
{
    using namespace std::string_literals;
    // The s suffix keeps the zero bytes; built from a plain literal, the string would end at the
    // first one.
    const std::string tempo = "\x00\xFF\x51\x03\x07\xA1\x20\x00\xFF\x2F\x00"s;
    const std::string note = "\x00\x90\x3C\x64\x60\x80\x3C\x40\x00\xFF\x2F\x00"s;
    auto track = [](const std::string& events) {
        // A track's length takes four bytes, highest first. Only the last is filled in, so the
        // events may not exceed 255 bytes.
        return "MTrk"s + '\0' + '\0' + '\0' + static_cast<char>(events.size()) + events;
    };
    return "MThd\0\0\0\x06\0\x01\0\x02\x01\xE0"s + track(tempo) + track(note);
}

class MixerTest : public ::testing::TestWithParam<BadFile> {
protected:
    // Runs before the first fixture is built, so the driver is chosen before any mixer here can
    // open the output.
    static void SetUpTestSuite() { setenv("SDL_AUDIODRIVER", "dummy", 1); }

    fs::path folder = fs::temp_directory_path() / ("horserace-mixer-" + std::to_string(::getpid()));
    // New for each test, so no report made in one test can silence another. It outlives the
    // controls, which are local to the test bodies.
    sound::Mixer mixer;

    void SetUp() override { fs::create_directories(folder); }
    void TearDown() override { fs::remove_all(folder); }
};

TEST_P(MixerTest, AFileThatCannotBePlayedIsReportedOnceAndStaysSilent)
{
    const BadFile& bad = GetParam();
    const fs::path path = folder / bad.name;
    bad.make(path);
    sound::SdlMixerControl control(mixer, 1, 32);

    testing::internal::CaptureStderr();
    control.preload(bad.deviceType, path.string());
    // The second round would repeat the report if the mixer didn't remember it; comparing the
    // whole captured text below catches that.
    for (int i = 0; i < 2; ++i) {
        control.setDeviceType(bad.deviceType);
        control.setFileName(path.string());
        control.command("Open");
        control.command("play");
        control.command("stop");
    }
    const std::string err = testing::internal::GetCapturedStderr();

    const std::string line = "horserace: " + path.string() + ": " + bad.reason + "\n";
    EXPECT_EQ(err, line);
}

// The whole MIDI file has 53 bytes. Without the last 3, the second track has 9 of its 12 bytes, so
// one track is complete; the first 16 bytes hold the 14-byte header and half a track's tag, so
// none is.
INSTANTIATE_TEST_SUITE_P(
    Files, MixerTest,
    ::testing::Values(
        BadFile{"missing.wav", "waveaudio", "no such file", [](const fs::path&) {}},
        BadFile{"empty.wav", "waveaudio", "empty file", [](const fs::path& p) { writeBytes(p, ""); }},
        BadFile{"folder.wav", "waveaudio", "not a regular file", [](const fs::path& p) { fs::create_directory(p); }},
        BadFile{"noise.wav", "waveaudio", "Unrecognized audio format",
                [](const fs::path& p) { writeBytes(p, randomBytes(4096)); }},
        BadFile{"missing.mid", "Sequencer", "no such file", [](const fs::path&) {}},
        BadFile{"noise.mid", "Sequencer", "not a standard MIDI file",
                [](const fs::path& p) { writeBytes(p, randomBytes(4096)); }},
        BadFile{"short.mid", "Sequencer", "too short to be a MIDI file",
                [](const fs::path& p) { writeBytes(p, "MThd"); }},
        BadFile{"cut.mid", "Sequencer", "truncated: 1 of 2 tracks complete",
                [](const fs::path& p) { writeBytes(p, twoTrackMidi().substr(0, twoTrackMidi().size() - 3)); }},
        BadFile{"headless.mid", "Sequencer", "truncated: 0 of 2 tracks complete",
                [](const fs::path& p) { writeBytes(p, twoTrackMidi().substr(0, 16)); }}),
    [](const auto& info) {
        std::string n = info.param.name;
        // Test names may not contain a dot: empty.wav becomes empty_wav.
        std::replace(n.begin(), n.end(), '.', '_');
        return n;
    });

TEST_F(MixerTest, ATruncatedWaveIsReportedOnceAndStillPlays)
{
    const fs::path path = folder / "truncated.wav";
    writeBytes(path, truncatedWav());
    sound::SdlMixerControl control(mixer, 2, 32);
    testing::internal::CaptureStderr();
    control.setDeviceType("waveaudio");
    control.setFileName(path.string());
    control.command("open");
    // The commands are spelt in mixed case here and must work all the same.
    control.command("PLAY");
    control.command("Stop");
    control.command("open");
    control.command("play");
    control.command("stop");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "horserace: " + path.string() + ": truncated: 100 of 88200 bytes of sound; playing what there is\n");
    // The damage is reported but the file isn't refused: loading still gives a sound.
    EXPECT_TRUE(mixer.load(sound::Device::WaveAudio, path.string()));
}

TEST_F(MixerTest, AWholeMidiFilePassesTheChecks)
{
    const fs::path path = folder / "whole.mid";
    writeBytes(path, twoTrackMidi());
    testing::internal::CaptureStderr();
    EXPECT_TRUE(mixer.load(sound::Device::Sequencer, path.string()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// The game ends while a handler still runs (the close box during a dead heat's first
// message): the handler goes on to stop cues on a mixer that has closed.
TEST_F(MixerTest, CommandsAfterTheMixerClosedDoNothing)
{
    const fs::path path = folder / "short.wav";
    writeBytes(path, truncatedWav());
    sound::SdlMixerControl control(mixer, 2, 32);
    control.setDeviceType("waveaudio");
    control.setFileName(path.string());
    testing::internal::CaptureStderr();
    control.command("Open");
    control.command("play");
    mixer.close();
    // From here on each command meets a closed mixer, and Open must not open it again, as the
    // isOpen check below shows.
    control.command("stop");
    control.command("play");
    control.command("Open");
    control.command("play");
    // Ends the capture and drops the text, since the truncated file may be reported and that isn't
    // what is tested here.
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(mixer.isOpen());
    EXPECT_EQ(mixer.load(sound::Device::WaveAudio, path.string()), nullptr);
}

TEST_F(MixerTest, StopOnAChannelThatNeverPlayedDoesNothing)
{
    // No device type or file name is set, so stop has nothing at all to work on.
    sound::SdlMixerControl control(mixer, 3, 32);
    testing::internal::CaptureStderr();
    control.command("stop");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

} // namespace
