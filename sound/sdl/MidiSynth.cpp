#include "sound/sdl/MidiSynth.h"

#include "sound/sdl/FileChecks.h"

#include <SDL_mixer.h>
#include <dlfcn.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace sound {

namespace {

// FluidSynth loads a soundfont in OpenMP threads, one per core, whose waiting spins every
// core at full speed for as long as the load takes; one thread loads this soundfont as
// fast at a third of the CPU time. The OpenMP runtime is already in the process (Qt's hash
// library brings it), so its environment setting would come too late: ask it directly.
void limitOpenMp()
{
    using SetNumThreads = void (*)(int);
    if (auto set = reinterpret_cast<SetNumThreads>(dlsym(RTLD_DEFAULT, "omp_set_num_threads")))
        set(1);
}

// The synthesiser's gain at SDL_mixer's full volume, which SDL_mixer's music sets as the
// volume changes: 1.2 in SDL_mixer 2.6, 1.0 from 2.8 on (FluidSynth's own default is 0.2).
float fullGain()
{
    const SDL_version* mixer = Mix_Linked_Version();
    return mixer->major == 2 && mixer->minor < 8 ? 1.2f : 1.0f;
}

// SDL_mixer's fades change the volume once a buffer, in steps of this many whole
// milliseconds.
constexpr int kMsPerFadeStep = static_cast<int>(kChunkFrames * 1000.0f / kSampleRate);

} // namespace

std::unique_ptr<MidiSynth> MidiSynth::load(const std::string& midiPath, const std::string& soundFont,
                                           std::string& problem)
{
    const FileBytes file = readWholeFile(midiPath, static_cast<std::uint64_t>(INT_MAX));
    if (file.problem) {
        problem = *file.problem;
        return nullptr;
    }
    std::unique_ptr<MidiSynth> music(new MidiSynth);
    music->m_settings = new_fluid_settings();
    if (!music->m_settings) {
        problem = "FluidSynth cannot make a synthesiser's settings";
        return nullptr;
    }
    fluid_settings_setnum(music->m_settings, "synth.sample-rate", kSampleRate);
    fluid_settings_setint(music->m_settings, "synth.polyphony", kPolyphony);
    music->m_synth = new_fluid_synth(music->m_settings);
    if (!music->m_synth) {
        problem = "FluidSynth cannot make a synthesiser";
        return nullptr;
    }
    limitOpenMp();
    if (fluid_synth_sfload(music->m_synth, soundFont.c_str(), 1) == FLUID_FAILED) {
        problem = "FluidSynth cannot read its soundfont " + soundFont;
        return nullptr;
    }
    music->m_player = new_fluid_player(music->m_synth);
    if (!music->m_player || fluid_player_add_mem(music->m_player, file.bytes.data(), file.bytes.size()) != FLUID_OK) {
        problem = "FluidSynth cannot take the file";
        return nullptr;
    }
    return music;
}

MidiSynth::~MidiSynth()
{
    if (m_player)
        delete_fluid_player(m_player);
    if (m_synth)
        delete_fluid_synth(m_synth);
    if (m_settings)
        delete_fluid_settings(m_settings);
}

void MidiSynth::setGain(int volume)
{
    fluid_synth_set_gain(m_synth, static_cast<float>(volume) * fullGain() / MIX_MAX_VOLUME);
}

void MidiSynth::start(int volume)
{
    std::lock_guard lock(m_mutex);
    if (m_playing)
        stopLocked();
    m_volume = std::clamp(volume, 0, MIX_MAX_VOLUME);
    setGain(m_volume);
    fluid_player_set_loop(m_player, 1);
    if (m_played)
        fluid_player_seek(m_player, 0);
    fluid_player_play(m_player);
    m_played = true;
    m_playing = true;
    m_framesPlayed = 0;
}

void MidiSynth::fadeOut(int ms)
{
    std::lock_guard lock(m_mutex);
    if (!m_playing)
        return;
    if (ms <= 0) {
        stopLocked();
        if (m_ended)
            m_ended();
        return;
    }
    // As SDL_mixer, a fade already under way goes on from as far as it has come.
    const int steps = (ms + kMsPerFadeStep - 1) / kMsPerFadeStep;
    m_fadeStep = m_fadeStep ? *m_fadeStep * steps / m_fadeSteps : 0;
    m_fadeSteps = steps;
}

void MidiSynth::halt()
{
    std::lock_guard lock(m_mutex);
    if (m_playing)
        stopLocked();
}

void MidiSynth::stopLocked()
{
    fluid_player_stop(m_player);
    m_playing = false;
    m_fadeStep.reset();
    m_blockUsed = m_blockFrames = 0;
}

bool MidiSynth::playing() const
{
    std::lock_guard lock(m_mutex);
    return m_playing;
}

void MidiSynth::onEnd(std::function<void()> ended)
{
    std::lock_guard lock(m_mutex);
    m_ended = std::move(ended);
}

int MidiSynth::voicesInUse() const
{
    std::lock_guard lock(m_mutex);
    return fluid_synth_get_active_voice_count(m_synth);
}

void MidiSynth::mix(void* synth, std::uint8_t* stream, int length)
{
    static_cast<MidiSynth*>(synth)->render(reinterpret_cast<std::int16_t*>(stream),
                                           length / static_cast<int>(kFrameBytes));
}

void MidiSynth::render(std::int16_t* stream, int frames)
{
    std::lock_guard lock(m_mutex);
    if (renderLocked(stream, frames) && m_ended)
        m_ended();
}

void MidiSynth::windOn(std::uint64_t frames)
{
    std::lock_guard lock(m_mutex);
    std::array<std::int16_t, kChannels * kChunkFrames> unheard{};
    while (m_playing && m_framesPlayed < frames)
        renderLocked(unheard.data(), static_cast<int>(std::min<std::uint64_t>(kChunkFrames, frames - m_framesPlayed)));
}

// As SDL_mixer's music mixer: a step of the fade, if one is under way, then the buffer,
// rendered a block of the output's buffer at a time, and the end once the player has played
// the file through.
bool MidiSynth::renderLocked(std::int16_t* stream, int frames)
{
    if (!m_playing)
        return false;
    if (m_fadeStep) {
        if ((*m_fadeStep)++ < m_fadeSteps) {
            setGain(m_volume * (m_fadeSteps - *m_fadeStep) / m_fadeSteps);
        } else {
            stopLocked();
            return true;
        }
    }
    for (int done = 0; done < frames;) {
        if (m_blockUsed == m_blockFrames) {
            fluid_synth_write_s16(m_synth, kChunkFrames, m_block.data(), 0, kChannels, m_block.data(), 1, kChannels);
            m_blockUsed = 0;
            m_blockFrames = kChunkFrames;
        }
        const int take = std::min(frames - done, m_blockFrames - m_blockUsed);
        std::memcpy(stream + done * kChannels, m_block.data() + m_blockUsed * kChannels, take * kFrameBytes);
        m_blockUsed += take;
        done += take;
    }
    m_framesPlayed += static_cast<std::uint64_t>(frames);
    if (fluid_player_get_status(m_player) != FLUID_PLAYER_PLAYING) {
        stopLocked();
        return true;
    }
    return false;
}

} // namespace sound
