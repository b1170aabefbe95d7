// The fanfare MIDI file: its structure, its length by the tempo map, its General MIDI
// scoring, and that the game's MIDI path actually plays it.
#include "MusicPreview.h"
#include "SoundFileReaders.h"
#include "sound/Cues.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

// The name comes from the game's own table, so the test follows the file the game would ask for.
const std::string FanfarePath = std::string(HORSERACE_SE_DIR) + "/"
    + std::filesystem::path(sound::cueFile("", sound::Cue::Fanfare)).filename().string();

// General MIDI programs counted from 0, as the file stores them; printed lists that count from 1
// show the trumpet as 57.
constexpr int kTrumpet = 56;
constexpr int kTrombone = 57;
constexpr int kFrenchHorn = 60;
constexpr int kTimpani = 47;
// Also counted from 0: this is the tenth channel, which General MIDI reserves for percussion.
constexpr int kDrumChannel = 9;

class FanfareFile : public testing::Test {
protected:
    void SetUp() override
    {
        m_midi = readMidi(FanfarePath);
        // A fatal failure in SetUp skips the test body, so the tests below can rely on a
        // completely read file.
        ASSERT_EQ(m_midi.error, "");
    }

    bool usesProgram(int program) const
    {
        return std::find(m_midi.programs.begin(), m_midi.programs.end(), program) != m_midi.programs.end();
    }

    MidiData m_midi;
};

TEST_F(FanfareFile, IsFormatOneWithATrackChunkPerDeclaredTrack)
{
    EXPECT_EQ(m_midi.format, 1);
    EXPECT_GE(m_midi.declaredTracks, 2) << "a tempo track and at least one instrument track";
    // readMidi stores both counts without comparing them, so a mismatch shows up only here.
    EXPECT_EQ(m_midi.trackChunks, m_midi.declaredTracks);
    EXPECT_GT(m_midi.ticksPerBeat, 0);
}

TEST_F(FanfareFile, TempoMapLivesInTheFirstTrack)
{
    ASSERT_FALSE(m_midi.tempos.empty());
    // The list is sorted by tick, so its front is the earliest tempo whichever track it came from.
    EXPECT_EQ(m_midi.tempos.front().first, 0u) << "the opening tempo must be set at tick 0";
    for (const MidiNote& note : m_midi.notes)
        EXPECT_NE(note.track, 0) << "notes belong in the instrument tracks";
}

TEST_F(FanfareFile, EndsBetweenFiveAndEightSeconds)
{
    const double seconds = m_midi.secondsAt(m_midi.endTick);
    EXPECT_GE(seconds, 5.0);
    EXPECT_LE(seconds, 8.0);
}

TEST_F(FanfareFile, ReleasesEveryNote)
{
    EXPECT_TRUE(m_midi.hangingNotes.empty()) << m_midi.hangingNotes.size() << " notes left sounding";
}

TEST_F(FanfareFile, IsScoredForTrumpetsHornsTrombonesAndDrums)
{
    EXPECT_TRUE(usesProgram(kTrumpet));
    EXPECT_TRUE(usesProgram(kFrenchHorn));
    EXPECT_TRUE(usesProgram(kTrombone));
    const bool drums = std::any_of(m_midi.notes.begin(), m_midi.notes.end(),
                                   [](const MidiNote& n) { return n.channel == kDrumChannel; });
    // Timpani can be a melodic program or part of the drum channel, so either one satisfies the
    // scoring.
    EXPECT_TRUE(usesProgram(kTimpani) || drums);
}

TEST(FanfarePlayback, RendersAudibleSoundThroughSdlMixer)
{
    constexpr double kSeconds = 2.0;
    const std::filesystem::path raw
        = std::filesystem::temp_directory_path() / ("horserace_fanfare_" + std::to_string(getpid()) + ".raw");
    const soundgen::MusicRender render = soundgen::renderMusic(FanfarePath, raw.string(), kSeconds, 128);
    // Removed before the assertions, so a failed render leaves no file behind.
    std::filesystem::remove(raw);
    ASSERT_EQ(render.error, "");
    // The disk driver writes in real time, so a little less than asked may have arrived.
    ASSERT_GE(render.samples.size(), static_cast<std::size_t>(2 * 44100 * kSeconds * 0.75));
    // At least 2 * 44100 * 2.0 * 0.75 = 132300 samples are present by now, so the mean below never
    // divides by zero. The sum is a double because squares reach 2^30 and would soon overflow an
    // int.
    double sum = 0.0;
    for (std::int16_t sample : render.samples)
        sum += static_cast<double>(sample) * sample;
    // Scaled to full range, so the 0.01 threshold is a level of about 328 out of 32768: well above
    // silence, yet undemanding about loudness.
    const double rms = std::sqrt(sum / render.samples.size()) / 32768.0;
    EXPECT_GT(rms, 0.01) << "RMS " << rms;
}

} // namespace
