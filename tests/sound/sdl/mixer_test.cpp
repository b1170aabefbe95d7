// The SDL2_mixer player on SDL's silent dummy output: files that cannot be played are
// reported once and leave the game running; cues sound side by side; stopping what never
// played does nothing; with no driver that can open, each is tried and named once.

#include "sound/sdl/AudioOutput.h"
#include "sound/sdl/SdlCuePlayer.h"
#include "sound/sdl/SoundCache.h"
#include "support/Fakes.h"
#include "support/NoAudioDriver.h"
#include "support/ResidentSize.h"
#include "support/WavFile.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <vector>

namespace {

namespace fs = std::filesystem;

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testing_support::ReportedLines;

struct BadFile {
    const char* name;
    sound::Cue cue;
    const char* reason;
    void (*make)(const fs::path&);

    friend void PrintTo(const BadFile& f, std::ostream* os) { *os << f.name; }
};

void writeBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// A damaged file kept in tests/sound/sdl/damaged.
fs::path damagedFile(const char* name)
{
    return fs::path(HORSERACE_DAMAGED_DIR) / name;
}

std::string randomBytes(std::size_t n)
{
    std::mt19937 gen(1);
    std::string s(n, '\0');
    for (char& c : s)
        c = static_cast<char>(gen());
    return s;
}

// A mono 16-bit WAV file of `present` bytes of silence whose header promises `promised`.
std::string wav(std::uint32_t present, std::uint32_t promised)
{
    return testing_support::monoWav(promised, std::string(present, '\0'));
}

// Two seconds of sound: long enough to be still sounding when a test looks.
std::string wholeWav()
{
    return wav(176400, 176400);
}

// A second of sound under a header that promises four.
std::string truncatedWav()
{
    return wav(88200, 352800);
}

// A format 1 file of two tracks, each a tempo or a note and the end of the track.
std::string twoTrackMidi()
{
    using namespace std::string_literals;
    const std::string tempo = "\x00\xFF\x51\x03\x07\xA1\x20\x00\xFF\x2F\x00"s;
    const std::string note = "\x00\x90\x3C\x64\x60\x80\x3C\x40\x00\xFF\x2F\x00"s;
    auto track = [](const std::string& events) {
        return "MTrk"s + '\0' + '\0' + '\0' + static_cast<char>(events.size()) + events;
    };
    return "MThd\0\0\0\x06\0\x01\0\x02\x01\xE0"s + track(tempo) + track(note);
}

class MixerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { setenv("SDL_AUDIODRIVER", "dummy", 1); }

    // A program folder of the test's own, with an SE folder in it.
    fs::path folder = fs::temp_directory_path() / ("horserace-mixer-" + std::to_string(::getpid()));
    ReportedLines reported;

    void SetUp() override { fs::create_directories(folder / "SE"); }
    void TearDown() override { fs::remove_all(folder); }

    fs::path fileOf(sound::Cue cue) const { return sound::cueFile(folder.string(), cue); }
    static bool sounding(sound::Cue cue) { return Mix_Playing(sound::mixerChannel(cue)) != 0; }
    // A stop fades the cue out over 15 ms before its channel falls silent; the dummy output
    // mixes in real time, so allow it a few buffers.
    static bool silencedSoon(sound::Cue cue)
    {
        for (int waited = 0; waited < 500 && sounding(cue); waited += 5)
            SDL_Delay(5);
        return !sounding(cue);
    }
};

class BadFileTest : public MixerTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(BadFileTest, AFileThatCannotBePlayedIsReportedOnceAndStaysSilent)
{
    const BadFile& bad = GetParam();
    GetParam().make(fileOf(bad.cue));
    sound::SdlCuePlayer player({folder.string(), reported.report()});

    for (int i = 0; i < 2; ++i) {
        player.play(bad.cue);
        player.stop(bad.cue);
    }

    EXPECT_THAT(reported.lines, ElementsAre(fileOf(bad.cue).string() + ": " + bad.reason));
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadFileTest,
    ::testing::Values(
        BadFile{"missing_wav", sound::Cue::Gate, "no such file", [](const fs::path&) {}},
        BadFile{"empty_wav", sound::Cue::Gate, "empty file", [](const fs::path& p) { writeBytes(p, ""); }},
        // The folder its path names is a file: the sound is not missing from a folder.
        BadFile{"se_is_a_file_wav", sound::Cue::Gate, "not found: a folder on its path is a file",
                [](const fs::path& p) {
                    fs::remove(p.parent_path());
                    writeBytes(p.parent_path(), wholeWav());
                }},
        BadFile{"se_is_a_file_mid", sound::Cue::Fanfare, "not found: a folder on its path is a file",
                [](const fs::path& p) {
                    fs::remove(p.parent_path());
                    writeBytes(p.parent_path(), twoTrackMidi());
                }},
        BadFile{"folder_wav", sound::Cue::Gate, "not a regular file",
                [](const fs::path& p) { fs::create_directory(p); }},
        BadFile{"noise_wav", sound::Cue::Gate, "not a WAV file",
                [](const fs::path& p) { writeBytes(p, randomBytes(4096)); }},
        // Found by the WAV fuzz target: a chunk of 4 GiB less 8 bytes, whose length the
        // truncation check once added up in 32 bits, to stay where it was for ever.
        BadFile{"chunk_length_wraps", sound::Cue::Gate, "Missing fmt chunk in WAVE file",
                [](const fs::path& p) { fs::copy_file(damagedFile("chunk-length-wraps.wav"), p); }},
        // Found by the WAV fuzz target: a MIDI file one of whose delta times is damaged into
        // half an hour. SDL2_mixer would decode it whole into memory as the cue's sound.
        BadFile{"long_midi_as_wav", sound::Cue::Hoofbeats, "not a WAV file",
                [](const fs::path& p) { fs::copy_file(damagedFile("long-midi-as-wav.wav"), p); }},
        BadFile{"missing_mid", sound::Cue::Fanfare, "no such file", [](const fs::path&) {}},
        BadFile{"noise_mid", sound::Cue::Fanfare, "not a standard MIDI file",
                [](const fs::path& p) { writeBytes(p, randomBytes(4096)); }},
        BadFile{"short_mid", sound::Cue::Fanfare, "too short to be a MIDI file",
                [](const fs::path& p) { writeBytes(p, "MThd"); }},
        BadFile{"cut_mid", sound::Cue::Fanfare, "truncated: 1 of 2 tracks complete",
                [](const fs::path& p) { writeBytes(p, twoTrackMidi().substr(0, twoTrackMidi().size() - 3)); }},
        BadFile{"headless_mid", sound::Cue::Fanfare, "truncated: 0 of 2 tracks complete",
                [](const fs::path& p) { writeBytes(p, twoTrackMidi().substr(0, 16)); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Damaged WAV files that still hold sound: each is reported once and plays what there is,
// stops when stopped, and plays again.
class TruncatedWaveTest : public MixerTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(TruncatedWaveTest, ATruncatedWaveIsReportedOnceAndStillPlays)
{
    const BadFile& cut = GetParam();
    cut.make(fileOf(cut.cue));
    sound::SdlCuePlayer player({folder.string(), reported.report()});
    player.play(cut.cue);
    EXPECT_TRUE(sounding(cut.cue));
    player.stop(cut.cue);
    EXPECT_TRUE(silencedSoon(cut.cue));
    player.play(cut.cue);
    EXPECT_TRUE(sounding(cut.cue));
    EXPECT_THAT(reported.lines, ElementsAre(fileOf(cut.cue).string() + ": " + cut.reason));
}

INSTANTIATE_TEST_SUITE_P(
    Files, TruncatedWaveTest,
    ::testing::Values(BadFile{"second_of_four", sound::Cue::Cheer,
                              "truncated: 88200 of 352800 bytes of sound; playing what there is",
                              [](const fs::path& p) { writeBytes(p, truncatedWav()); }},
                      // Found by the WAV fuzz target: a tenth of a second of the hoofbeats. Stopped as it
                      // ended by itself, it left its fade on the idle channel, where the fade outlived the
                      // player (the fuzz run replays the file under ASan, which sees that).
                      BadFile{"stopped_as_it_ends", sound::Cue::Gate,
                              "truncated: 19529 of 2293200 bytes of sound; playing what there is",
                              [](const fs::path& p) { fs::copy_file(damagedFile("stopped-as-it-ends.wav"), p); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Runs `what` with the process's address space limited to what it has now and `headroom`
// more, so that an allocation far beyond what the work needs fails instead of passing
// unseen on an overcommitting system.
void withAddressSpaceHeadroom(std::uint64_t headroom, const std::function<void()>& what)
{
    std::ifstream status("/proc/self/status");
    std::uint64_t kilobytes = 0;
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmSize:", 0) == 0)
            kilobytes = std::stoull(line.substr(7));
    }
    ASSERT_GT(kilobytes, 0u) << "no VmSize in /proc/self/status";
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &before), 0);
    rlimit limited = before;
    limited.rlim_cur = std::min<rlim_t>(before.rlim_max, kilobytes * 1024 + headroom);
    ASSERT_EQ(setrlimit(RLIMIT_AS, &limited), 0);
    what();
    setrlimit(RLIMIT_AS, &before);
}

// Found by the WAV fuzz target: 46 KB of sound under a header that promises 4 GB. SDL would
// allocate all 4 GB before reading what there is; the mixer has it read what there is. As
// found, the file is in the output's own format and plays from its mapping; as a mono file
// SDL decodes it.
TEST_F(MixerTest, AWaveWhoseHeaderPromisesGigabytesPlaysWhatThereIs)
{
    std::ifstream in(damagedFile("gigabytes-promised.wav"), std::ios::binary);
    const std::string asFound{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::string mono = asFound;
    mono.replace(22, 2, std::string("\x01\x00", 2)); // channels
    mono.replace(28, 4, std::string("\x88\x58\x01\x00", 4)); // bytes a second
    mono.replace(32, 2, std::string("\x02\x00", 2)); // bytes a frame
    const struct {
        sound::Cue cue;
        std::string bytes;
        // Stereo 16-bit frames mixed: the whole frames of the 46613 bytes there are.
        Uint32 mixedBytes;
    } files[] = {{sound::Cue::Gate, asFound, 46612}, {sound::Cue::Hoofbeats, mono, 93224}};

    sound::AudioOutput output(reported.report());
    sound::SoundCache sounds(output, reported.report());
    ASSERT_TRUE(output.open());
    std::vector<std::string> expected;
    for (const auto& file : files) {
        writeBytes(fileOf(file.cue), file.bytes);
        const sound::LoadedSound* sound = nullptr;
        withAddressSpaceHeadroom(std::uint64_t{1} << 30,
                                 [&] { sound = sounds.load(sound::Device::Wave, fileOf(file.cue).string()); });
        ASSERT_TRUE(sound && sound->chunk) << sound::setup(file.cue).name;
        EXPECT_EQ(sound->chunk->alen, file.mixedBytes) << sound::setup(file.cue).name;
        expected.push_back(fileOf(file.cue).string()
                           + ": truncated: 46613 of 4278401760 bytes of sound; playing what there is");
    }
    EXPECT_THAT(reported.lines, ElementsAreArray(expected));
}

TEST_F(MixerTest, AWholeMidiFilePassesTheChecks)
{
    writeBytes(fileOf(sound::Cue::Fanfare), twoTrackMidi());
    fs::copy_file(sound::soundFontFile(HORSERACE_RUNTIME_DIR), sound::soundFontFile(folder.string()));
    sound::AudioOutput output(reported.report());
    sound::SoundCache sounds(output, reported.report());
    EXPECT_TRUE(sounds.load(sound::Device::Midi, fileOf(sound::Cue::Fanfare).string()));
    EXPECT_TRUE(reported.lines.empty());
}

// Nothing of the synthesiser's reaches the player's terminal. FluidSynth 2.5 and later, built
// on SDL3, warn there when SDL_mixer makes their settings before SDL's audio is up.
TEST_F(MixerTest, TheFanfareLoadsAndPlaysWithoutAWordOnStderr)
{
    writeBytes(fileOf(sound::Cue::Fanfare), twoTrackMidi());
    fs::copy_file(sound::soundFontFile(HORSERACE_RUNTIME_DIR), sound::soundFontFile(folder.string()));
    testing::internal::CaptureStderr();
    {
        sound::SdlCuePlayer player({folder.string(), reported.report()});
        player.play(sound::Cue::Fanfare);
        EXPECT_TRUE(player.sounding(sound::Cue::Fanfare));
        // Its one note mixed, on the dummy output's real-time clock.
        SDL_Delay(300);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(reported.lines.empty());
}

// Without its soundfont the synthesiser has no instrument to play the fanfare on.
TEST_F(MixerTest, AMissingSoundFontIsReportedOnceAndTheMusicStaysSilent)
{
    writeBytes(fileOf(sound::Cue::Fanfare), twoTrackMidi());
    sound::SdlCuePlayer player({folder.string(), reported.report()});
    for (int i = 0; i < 2; ++i) {
        player.play(sound::Cue::Fanfare);
        EXPECT_FALSE(player.sounding(sound::Cue::Fanfare));
    }
    EXPECT_THAT(reported.lines,
                ElementsAre(sound::soundFontFile(folder.string()) + ": no such file; the music stays silent"));
}

struct WaveFormat {
    const char* name;
    std::uint16_t channels;
    // The header promises twice what the file holds.
    bool cut;
    bool fromTheFile;

    friend void PrintTo(const WaveFormat& f, std::ostream* os) { *os << f.name; }
};

class WaveFormatTest : public MixerTest, public ::testing::WithParamInterface<WaveFormat> {};

// A wave in the output's own format plays from the file itself, so only what is played is
// ever read; one the mixer must convert is decoded into a copy. Either way it sounds.
TEST_P(WaveFormatTest, AWaveInTheOutputsOwnFormatPlaysFromTheFileItself)
{
    const std::string samples = randomBytes(2 * 44100 * GetParam().channels);
    const auto present = static_cast<std::uint32_t>(samples.size());
    writeBytes(fileOf(sound::Cue::Gate),
               testing_support::pcmWav(GetParam().channels, GetParam().cut ? 2 * present : present, samples));
    sound::AudioOutput output(reported.report());
    sound::SoundCache sounds(output, reported.report());
    const sound::LoadedSound* loaded = sounds.load(sound::Device::Wave, fileOf(sound::Cue::Gate).string());
    ASSERT_TRUE(loaded && loaded->chunk);
    EXPECT_EQ(static_cast<bool>(loaded->mapping), GetParam().fromTheFile);
    EXPECT_EQ(loaded->chunk->allocated == 0, GetParam().fromTheFile);
    if (GetParam().fromTheFile)
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(loaded->chunk->abuf), loaded->chunk->alen), samples);
    else
        EXPECT_EQ(loaded->chunk->alen, 2 * samples.size()) << "converted to stereo";
    EXPECT_EQ(Mix_PlayChannel(sound::mixerChannel(sound::Cue::Gate), loaded->chunk.get(), 0),
              sound::mixerChannel(sound::Cue::Gate));
    EXPECT_TRUE(sounding(sound::Cue::Gate));
    if (GetParam().cut)
        EXPECT_THAT(reported.lines,
                    ElementsAre(fileOf(sound::Cue::Gate).string() + ": truncated: " + std::to_string(present) + " of "
                                + std::to_string(2 * present) + " bytes of sound; playing what there is"));
    else
        EXPECT_TRUE(reported.lines.empty());
}

INSTANTIATE_TEST_SUITE_P(Formats, WaveFormatTest,
                         ::testing::Values(WaveFormat{"stereo", 2, false, true},
                                           WaveFormat{"cut_stereo", 2, true, true},
                                           WaveFormat{"mono", 1, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A cue's file rewritten in place while the game runs, cut short under the mapping it plays
// from: what is left plays as it was, the part that has gone as silence, and the game goes
// on, where reading it would have ended the game with SIGBUS.
TEST_F(MixerTest, AWaveCutShortInPlaceWhileItPlaysFallsSilentWhereItsSoundWent)
{
    const std::string samples = randomBytes(2 * 2 * 44100);
    const std::string wav = testing_support::pcmWav(2, static_cast<std::uint32_t>(samples.size()), samples);
    writeBytes(fileOf(sound::Cue::Hoofbeats), wav);
    sound::SdlCuePlayer player({folder.string(), reported.report()});
    player.play(sound::Cue::Hoofbeats);
    ASSERT_TRUE(sounding(sound::Cue::Hoofbeats));
    const std::size_t kept = 3 * 4096 + 100;
    fs::resize_file(fileOf(sound::Cue::Hoofbeats), kept);
    // The cue plays on; the mixer reads it through its mapping, as this does.
    Mix_Chunk* chunk = Mix_GetChunk(sound::mixerChannel(sound::Cue::Hoofbeats));
    ASSERT_NE(chunk, nullptr);
    const std::string played(reinterpret_cast<const char*>(chunk->abuf), chunk->alen);
    const std::size_t header = wav.size() - samples.size();
    EXPECT_EQ(played.substr(0, kept - header), samples.substr(0, kept - header)) << "what is left of the file";
    EXPECT_EQ(played.find_first_not_of('\0', kept - header), std::string::npos) << "the part cut off";
    EXPECT_TRUE(sounding(sound::Cue::Hoofbeats));
    player.close();
    EXPECT_TRUE(reported.lines.empty());
}

// A wave playing from its file lets go of the pages it has played as it goes, which stay
// resident otherwise until the file is unmapped; what it let go still reads as the file has
// it. Through SDL's disk driver as fast as it mixes (SDL 2 reads SDL_DISKAUDIODELAY, SDL 3
// under sdl2-compat SDL_AUDIO_DISK_TIMESCALE), into a file: SDL 2.32 refuses /dev/null.
TEST_F(MixerTest, AWaveFromItsFileLetsGoOfWhatItHasPlayed)
{
    const std::string samples = randomBytes(4 * 4 * 44100);
    writeBytes(fileOf(sound::Cue::Hoofbeats),
               testing_support::pcmWav(2, static_cast<std::uint32_t>(samples.size()), samples));
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", (folder / "mixed.raw").c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    setenv("SDL_AUDIO_DISK_TIMESCALE", "0", 1);
    {
        sound::AudioOutput output(reported.report());
        sound::SoundCache sounds(output, reported.report());
        const sound::LoadedSound* loaded = sounds.load(sound::Device::Wave, fileOf(sound::Cue::Hoofbeats).string());
        ASSERT_TRUE(loaded && loaded->mapping);
        const sound::MappedFile& file = loaded->mapping;
        output.playChunk(sound::mixerChannel(sound::Cue::Hoofbeats), loaded->chunk.get(), 112, true);
        output.wake();
        for (int waited = 0; waited < 5000 && sounding(sound::Cue::Hoofbeats); waited += 5)
            SDL_Delay(5);
        ASSERT_FALSE(sounding(sound::Cue::Hoofbeats));
        // At most the last stretch not yet let go, and what the kernel maps around a read.
        EXPECT_LT(testing_support::residentKb(file.data(), file.size()), 256u) << "of " << file.size() / 1024 << " KB";
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(loaded->chunk->abuf), loaded->chunk->alen), samples);
        output.close();
    }
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    EXPECT_THAT(reported.lines, ElementsAre());
}

// The gate bangs while the hoofbeats start, and the cheer joins them: each on a channel of
// its own, none cutting another, and a stop silencing its own cue alone.
TEST_F(MixerTest, TheWaveCuesSoundTogetherAndStopOneByOne)
{
    const sound::Cue waves[] = {sound::Cue::Gate, sound::Cue::Hoofbeats, sound::Cue::Cheer};
    for (sound::Cue cue : waves)
        writeBytes(fileOf(cue), wholeWav());
    sound::SdlCuePlayer player({folder.string(), reported.report()});
    for (sound::Cue cue : waves)
        player.play(cue);
    for (sound::Cue cue : waves)
        EXPECT_TRUE(sounding(cue)) << sound::setup(cue).name;

    player.stop(sound::Cue::Hoofbeats);
    EXPECT_TRUE(silencedSoon(sound::Cue::Hoofbeats));
    EXPECT_TRUE(sounding(sound::Cue::Gate));
    EXPECT_TRUE(sounding(sound::Cue::Cheer));
}

// The game ends while a handler still runs (the close box during a dead heat's first
// message): the handler goes on to stop cues on a mixer that has closed.
TEST_F(MixerTest, CallsAfterThePlayerClosedDoNothing)
{
    writeBytes(fileOf(sound::Cue::Hoofbeats), wholeWav());
    sound::SdlCuePlayer player({folder.string(), reported.report()});
    player.play(sound::Cue::Hoofbeats);
    player.close();
    reported.lines.clear();
    player.stop(sound::Cue::Hoofbeats);
    player.play(sound::Cue::Hoofbeats);
    player.stop(sound::Cue::Hoofbeats);
    EXPECT_TRUE(reported.lines.empty());
    EXPECT_EQ(Mix_QuerySpec(nullptr, nullptr, nullptr), 0) << "the output stays closed";
}

// With the output open and another cue sounding, stopping a cue that never played leaves
// everything as it was.
TEST_F(MixerTest, StopOnACueThatNeverPlayedDoesNothing)
{
    writeBytes(fileOf(sound::Cue::Gate), wholeWav());
    sound::SdlCuePlayer player({folder.string(), reported.report()});
    player.play(sound::Cue::Gate);
    ASSERT_TRUE(sounding(sound::Cue::Gate));
    player.stop(sound::Cue::Cheer);
    player.stop(sound::Cue::Fanfare);
    EXPECT_TRUE(sounding(sound::Cue::Gate));
    EXPECT_TRUE(reported.lines.empty());
}

// The bytes of the last buffer the output mixed, seen by an effect on the whole mix.
std::atomic<int> g_mixedBytes{0};

void noteMixedBuffer(int, void*, int length, void*)
{
    g_mixedBytes = length;
}

// A cue is heard at the latest a buffer after it starts: the output's buffer holds little
// more than one of the game's 64 Hz frames, so the gate's bang comes with the gate's
// opening on the screen and a stop is heard at once.
TEST_F(MixerTest, TheOutputMixesInBuffersOfAtMost25Milliseconds)
{
    writeBytes(fileOf(sound::Cue::Gate), wholeWav());
    sound::SdlCuePlayer player({folder.string(), reported.report()});
    player.play(sound::Cue::Gate);
    g_mixedBytes = 0;
    ASSERT_NE(Mix_RegisterEffect(MIX_CHANNEL_POST, &noteMixedBuffer, nullptr, nullptr), 0) << Mix_GetError();
    for (int waited = 0; waited < 2000 && g_mixedBytes == 0; waited += 5)
        SDL_Delay(5);
    Mix_UnregisterEffect(MIX_CHANNEL_POST, &noteMixedBuffer);
    ASSERT_GT(g_mixedBytes, 0) << "the output mixed nothing while the gate sounded";

    int frequency = 0;
    Uint16 format = 0;
    int channels = 0;
    ASSERT_NE(Mix_QuerySpec(&frequency, &format, &channels), 0);
    const int frames = g_mixedBytes / (channels * SDL_AUDIO_BITSIZE(format) / 8);
    EXPECT_LE(1000.0 * frames / frequency, 25.0) << frames << " frames at " << frequency << " Hz";
    player.close();
}

// SDL's default driver fails (here the one SDL_AUDIODRIVER names); PulseAudio, PipeWire and
// ALSA are tried in turn, and one line says what each said before the game plays silently.
// Opening the output again for the next cue says nothing more.
TEST_F(MixerTest, WithNoDriverThatOpensEachIsTriedAndOneLineSaysWhatEachSaid)
{
    testing_support::withNoAudioDriver();
    writeBytes(fileOf(sound::Cue::Gate), wholeWav());
    sound::SdlCuePlayer player({folder.string(), reported.report()});
    player.play(sound::Cue::Gate);
    EXPECT_TRUE(sounding(sound::Cue::Gate)) << "the silent output plays";
    player.expectNoMore();
    player.stop(sound::Cue::Gate);
    player.play(sound::Cue::Gate);
    EXPECT_STREQ(SDL_GetCurrentAudioDriver(), "dummy");
    EXPECT_THAT(
        reported.lines,
        ElementsAre(::testing::MatchesRegex("no audio device: tried nosuchdriver \\(Audio target 'nosuchdriver' not "
                                            "available\\), pulseaudio \\(.+\\), pipewire \\(.+\\), alsa "
                                            "\\(.+\\); playing silently")));
    player.close();
}

} // namespace
