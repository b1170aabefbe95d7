// The fanfare's soundfont as the synthesiser reads it: FluidSynth loads it without a word
// of complaint, and every note the fanfare plays finds an instrument and sounds.
#include "SoundFileReaders.h"
#include "sound/Cues.h"

#include <SDL.h>
#include <fluidsynth.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

// The fanfare as the build wrote it, and the soundfont beside it.
const std::string FanfarePath = std::string(HORSERACE_SE_DIR) + "/"
    + std::filesystem::path(sound::cueFile("", sound::Cue::Fanfare)).filename().string();
constexpr int kDrumChannel = 9;
constexpr double kRate = 44100.0;

// FluidSynth's warnings and errors, which it would otherwise print on stderr.
void keepMessage(int level, const char* message, void* data)
{
    static_cast<std::vector<std::string>*>(data)->push_back(std::to_string(level) + ": " + message);
}

class SoundFontTest : public testing::Test {
protected:
    void SetUp() override
    {
        // As in the game, where SDL_mixer makes the synthesiser's settings only once SDL's
        // audio is up: FluidSynth 2.5 and later, built on SDL3 (SDL2 then being sdl2-compat
        // over the same SDL3), warn from new_fluid_settings that their SDL3 driver is unusable
        // while it is down; 2.2 to 2.4 on SDL2 say nothing either way. The silent driver
        // needs no sound server.
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN})
            fluid_set_log_function(level, keepMessage, &m_messages);
        m_settings = new_fluid_settings();
        fluid_settings_setnum(m_settings, "synth.sample-rate", kRate);
        fluid_settings_setint(m_settings, "synth.reverb.active", 0);
        fluid_settings_setint(m_settings, "synth.chorus.active", 0);
        m_synth = new_fluid_synth(m_settings);
        m_font = fluid_synth_sfload(m_synth, sound::soundFontBeside(FanfarePath).c_str(), 1);
    }

    void TearDown() override
    {
        delete_fluid_synth(m_synth);
        delete_fluid_settings(m_settings);
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN})
            fluid_set_log_function(level, fluid_default_log_function, nullptr);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    // The peak of a note played alone for a fifth of a second, as the fanfare's channel and
    // program would play it; -1 when the synthesiser refuses the note.
    double notePeak(const MidiNote& note)
    {
        fluid_synth_system_reset(m_synth);
        if (note.program >= 0 && fluid_synth_program_change(m_synth, note.channel, note.program) != FLUID_OK)
            return -1.0;
        if (fluid_synth_noteon(m_synth, note.channel, note.key, note.velocity) != FLUID_OK)
            return -1.0;
        std::vector<float> left(static_cast<std::size_t>(kRate / 5));
        std::vector<float> right(left.size());
        fluid_synth_write_float(m_synth, static_cast<int>(left.size()), left.data(), 0, 1, right.data(), 0, 1);
        fluid_synth_noteoff(m_synth, note.channel, note.key);
        double peak = 0.0;
        for (std::size_t i = 0; i < left.size(); ++i)
            peak = std::max({peak, std::abs(static_cast<double>(left[i])), std::abs(static_cast<double>(right[i]))});
        return peak;
    }

    std::vector<std::string> m_messages;
    fluid_settings_t* m_settings = nullptr;
    fluid_synth_t* m_synth = nullptr;
    int m_font = FLUID_FAILED;
};

TEST_F(SoundFontTest, LoadsWithoutAWarningAndGivesEveryChannelAPreset)
{
    ASSERT_NE(m_font, FLUID_FAILED);
    for (int channel = 0; channel < fluid_synth_count_midi_channels(m_synth); ++channel)
        EXPECT_NE(fluid_synth_get_channel_preset(m_synth, channel), nullptr) << "channel " << channel;
    EXPECT_TRUE(m_messages.empty()) << m_messages.front();
}

TEST_F(SoundFontTest, EveryNoteOfTheFanfareSounds)
{
    ASSERT_NE(m_font, FLUID_FAILED);
    const MidiData midi = readMidi(FanfarePath);
    ASSERT_EQ(midi.error, "");
    ASSERT_FALSE(midi.notes.empty());
    // Each distinct note once: the fanfare repeats many.
    std::map<std::tuple<int, int, int, int>, MidiNote> distinct;
    for (const MidiNote& note : midi.notes)
        distinct.emplace(std::make_tuple(note.channel, note.program, note.key, note.velocity), note);
    for (const auto& [key, note] : distinct) {
        EXPECT_TRUE(note.program >= 0 || note.channel == kDrumChannel)
            << "channel " << note.channel << " plays without a program";
        // -50 dBFS: below the softest stroke of the fanfare's rolls, far above the silence
        // of a missing instrument or sample.
        EXPECT_GT(notePeak(note), 0.003) << "channel " << note.channel << " program " << note.program << " key "
                                         << note.key << " velocity " << note.velocity;
    }
    EXPECT_TRUE(m_messages.empty()) << m_messages.front();
}

} // namespace
