#include "sound/sdl/SoundCache.h"

#include "sound/sdl/FileChecks.h"
#include "sound/sdl/MappedFile.h"
#include "sound/sdl/OutputFormat.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>

#include <climits>
#include <cstdint>
#include <optional>
#include <string_view>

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

struct SoundData {
    std::size_t offset;
    std::size_t length;
};

// Where the samples of a PCM WAV file lie, if the output can mix them as they are: 16-bit,
// with the output's rate and channels; a truncated file has what is there.
std::optional<SoundData> mixableAsIs(std::string_view b)
{
    int frequency = 0;
    Uint16 format = 0;
    int channels = 0;
    if (!Mix_QuerySpec(&frequency, &format, &channels) || format != AUDIO_S16LSB)
        return std::nullopt;
    const auto layout = readWavLayout(b);
    if (!layout || layout->formatDamaged || !layout->format || !layout->sound)
        return std::nullopt;
    const WavFormat& f = *layout->format;
    if (f.encoding != 1 || f.channels != static_cast<std::uint32_t>(channels)
        || f.rate != static_cast<std::uint32_t>(frequency) || f.bits != 16)
        return std::nullopt;
    const std::size_t frame = 2 * static_cast<std::size_t>(channels);
    auto present = static_cast<std::size_t>(layout->sound->playable());
    present -= present % frame;
    return SoundData{static_cast<std::size_t>(layout->sound->offset), present};
}

// The file mapped and its samples made a chunk that plays from the mapping, if the output
// can mix them as they are; otherwise nothing, and the sound is left as it was. The mapping
// is private and writable so that nothing the mixer might do reaches the file.
void playFromMapping(const std::string& path, LoadedSound& sound)
{
    FileMapping mapped = mapFile(path);
    if (!mapped.file)
        return;
    const auto data = mixableAsIs(mapped.file->bytes());
    if (!data || data->length == 0 || data->length > UINT32_MAX)
        return;
    ChunkPtr chunk(Mix_QuickLoad_RAW(mapped.file->data() + data->offset, static_cast<Uint32>(data->length)));
    if (!chunk)
        return;
    // The mapping is freed after the chunk that plays from it.
    sound.mapping = std::move(*mapped.file);
    sound.chunk = std::move(chunk);
}

// The WAV file from memory, its data chunk's length set to the sound there is: SDL would
// allocate the whole length promised, gigabytes where a damaged header says so.
ChunkPtr loadTruncatedWav(const std::string& path, const WavTruncation& truncation)
{
    FileBytes file = readWholeFile(path, static_cast<std::uint64_t>(INT_MAX));
    if (file.problem) {
        Mix_SetError("%s", file.problem->c_str());
        return nullptr;
    }
    std::string& bytes = file.bytes;
    if (bytes.size() < truncation.lengthAt + 4) {
        Mix_SetError("changed while it was read");
        return nullptr;
    }
    for (std::size_t i = 0; i < 4; ++i)
        bytes[truncation.lengthAt + i] = static_cast<char>(truncation.present >> (8 * i));
    return ChunkPtr(Mix_LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1));
}

} // namespace

SoundCache::SoundCache(AudioOutput& output, Report report)
    : m_output(output)
    , m_report(std::move(report))
{
    m_output.beforeDriverQuits([this] { freeMusic(); });
}

SoundCache::~SoundCache()
{
    m_output.beforeDriverQuits({});
    clear();
}

const LoadedSound* SoundCache::load(Device device, const std::string& path)
{
    if (const auto tried = loaded(path))
        return *tried;
    if (!m_output.readyToDecode())
        return nullptr;
    return m_output.mix([&] { return decode(device, path); });
}

std::optional<const LoadedSound*> SoundCache::loaded(const std::string& path) const
{
    const auto found = m_sounds.find(path);
    if (found == m_sounds.end())
        return std::nullopt;
    return found->second.chunk || found->second.music ? &found->second : nullptr;
}

const LoadedSound* SoundCache::decode(Device device, const std::string& path)
{
    LoadedSound& sound = m_sounds[path];
    std::optional<std::string> problem = fileProblem(path);
    if (!problem)
        problem = device == Device::Midi ? midiProblem(path) : wavProblem(path, kSampleRate);
    if (!problem && device == Device::Midi)
        problem = m_output.midiProblem();
    if (!problem && device == Device::Midi) {
        // The synthesiser has no instruments but the soundfont's, and every MIDI load reads
        // it afresh.
        const std::string font = soundFontBeside(path);
        if (const auto fontProblem = fileProblem(font)) {
            report(font, *fontProblem + "; the music stays silent");
            return nullptr;
        }
        Mix_SetSoundFonts(font.c_str());
        limitOpenMp();
    }
    const std::optional<WavTruncation> truncation
        = !problem && device == Device::Wave ? wavTruncation(path) : std::nullopt;
    if (!problem) {
        if (device == Device::Midi) {
            sound.music.reset(Mix_LoadMUS(path.c_str()));
        } else {
            playFromMapping(path, sound);
            if (!sound.chunk)
                sound.chunk = truncation ? loadTruncatedWav(path, *truncation) : ChunkPtr(Mix_LoadWAV(path.c_str()));
        }
        if (!sound.music && !sound.chunk)
            problem = Mix_GetError();
    }
    if (problem) {
        report(path, *problem);
        return nullptr;
    }
    if (truncation)
        report(path, truncation->words());
    return &sound;
}

void SoundCache::clear()
{
    m_output.mix([this] { m_sounds.clear(); });
}

void SoundCache::freeMusic()
{
    std::erase_if(m_sounds, [](const auto& sound) { return sound.second.music != nullptr; });
}

} // namespace sound
