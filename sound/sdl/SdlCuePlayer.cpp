#include "sound/sdl/SdlCuePlayer.h"

#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sound {

namespace {

// A stop fades the cue out over this long: at once to a listener, and without the click of
// a wave cut off mid-swing. SDL_mixer's own fades change the volume only once per mixed
// buffer, so the channels fade frame by frame in an effect of ours.
constexpr double kStopFadeSeconds = 0.015;
// The channel is halted once the fade has surely been mixed; until then it plays silence.
constexpr int kHaltAfterMs = 40;

// Mixer effect: scales the channel's 16-bit frames along a raised-cosine fall, then to zero.
void fadeOut(int, void* stream, int length, void* data)
{
    auto& fade = *static_cast<SdlCuePlayer::Fade*>(data);
    auto* samples = static_cast<Sint16*>(stream);
    const int count = length / static_cast<int>(sizeof(Sint16));
    for (int i = 0; i < count; i += fade.channels) {
        const double gain
            = fade.frame >= fade.frames ? 0.0 : 0.5 + 0.5 * std::cos(std::numbers::pi * fade.frame / fade.frames);
        for (int c = 0; c < fade.channels && i + c < count; ++c)
            samples[i + c] = static_cast<Sint16>(std::lround(samples[i + c] * gain));
        ++fade.frame;
    }
}

void fadeDone(int, void* data)
{
    static_cast<SdlCuePlayer::Fade*>(data)->active = false;
}

} // namespace

SdlCuePlayer::SdlCuePlayer(const PlayerSetup& setup)
    : m_output(setup.report, setup.toMainThread, {setup.streamName})
    , m_sounds(m_output, setup.report)
    , m_programFolder(setup.programFolder)
{
}

void SdlCuePlayer::prepare()
{
    for (Cue cue : kAllCues)
        open(cue);
    // Nothing sounds before the first play.
    m_output.rest();
}

void SdlCuePlayer::standBy()
{
    m_output.standBy();
    // A sound that could not be decoded as the player prepared (its output lost then) is
    // decoded now, before the click that plays it.
    for (Cue cue : kAllCues)
        open(cue);
}

void SdlCuePlayer::expectNoMore()
{
    m_output.expectMore(false);
    m_output.rest();
}

const LoadedSound* SdlCuePlayer::open(Cue cue)
{
    return m_sounds.load(setup(cue).device, cueFile(m_programFolder, cue));
}

void SdlCuePlayer::play(Cue cue)
{
    // Opened first, so that a sound not decoded yet is decoded on the output itself rather
    // than on a silent driver opened for it alone.
    if (!m_output.lost())
        m_output.open();
    const LoadedSound* sound = open(cue);
    m_opened[static_cast<std::size_t>(cue)] = sound;
    if (!sound)
        return;
    if (setup(cue).device == Device::Midi)
        m_output.playMusic(sound->music.get(), setup(cue).volume);
    else
        m_output.playChunk(mixerChannel(cue), sound->chunk.get(), setup(cue).volume, bool(sound->mapping));
    m_output.expectMore(true);
    m_output.wake();
}

void SdlCuePlayer::stop(Cue cue)
{
    // With the output closed nothing sounds; once the output has closed for good, what a play
    // opened is gone with it, and a handler that runs on as the program ends may still stop
    // cues.
    if (setup(cue).device == Device::Midi)
        m_output.forgetMusic();
    else
        m_output.forget(mixerChannel(cue));
    if (!m_opened[static_cast<std::size_t>(cue)] || !m_output.outputOpen())
        return;
    if (setup(cue).device == Device::Midi) {
        // The fanfare is never stopped during a race; a stop of the music fades in
        // SDL_mixer's steps, which is within a buffer or two.
        m_output.fadeOutMusic(static_cast<int>(kStopFadeSeconds * 1000));
        return;
    }
    const int channel = mixerChannel(cue);
    Fade& fade = m_fades[static_cast<std::size_t>(cue)];
    // The cue may end by itself on the audio thread at any moment; an effect registered on
    // a channel that has just fallen idle would stay there, to silence the cue's next play
    // and to outlive this player. So the audio thread waits while the fade is set up.
    m_output.withOutputHeld([&] {
        // A second stop of a fading cue (a dead heat stops the cues once per winner) lets the
        // first fade run on.
        if (!Mix_Playing(channel) || fade.active)
            return;
        int frequency = 0;
        Uint16 format = 0;
        Mix_QuerySpec(&frequency, &format, &fade.channels);
        fade.frames = std::max(1, static_cast<int>(kStopFadeSeconds * frequency));
        fade.frame = 0;
        fade.active = true;
        if (format != AUDIO_S16SYS || !Mix_RegisterEffect(channel, fadeOut, fadeDone, &fade)) {
            fade.active = false;
            Mix_HaltChannel(channel);
            m_output.rest();
            return;
        }
        // Once the channel halts, the mixer hears of it and lets the output rest if nothing
        // else sounds.
        Mix_ExpireChannel(channel, kHaltAfterMs);
    });
}

bool SdlCuePlayer::sounding(Cue cue)
{
    return m_output.mix([&] {
        return setup(cue).device == Device::Midi ? m_output.musicPlaying() : Mix_Playing(mixerChannel(cue)) != 0;
    });
}

void SdlCuePlayer::close()
{
    m_output.close();
    m_opened = {};
    m_sounds.clear();
}

} // namespace sound
