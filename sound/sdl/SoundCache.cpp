#include "sound/sdl/SoundCache.h"

#include "sound/sdl/FileChecks.h"
#include "sound/sdl/MappedFile.h"
#include "sound/sdl/OutputFormat.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <climits>
#include <cstdint>
#include <optional>
#include <string_view>

namespace sound {

namespace {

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
}

SoundCache::~SoundCache()
{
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
    // The synthesiser has no instruments but the soundfont's.
    const std::string font = device == Device::Midi ? soundFontBeside(path) : std::string();
    if (!problem && device == Device::Midi) {
        if (const auto fontProblem = fileProblem(font)) {
            report(font, *fontProblem + "; the music stays silent");
            return nullptr;
        }
    }
    const std::optional<WavTruncation> truncation
        = !problem && device == Device::Wave ? wavTruncation(path) : std::nullopt;
    if (!problem && device == Device::Midi) {
        std::string why;
        sound.music = MidiSynth::load(path, font, why);
        if (!sound.music)
            problem = why;
    } else if (!problem) {
        playFromMapping(path, sound);
        if (!sound.chunk)
            sound.chunk = truncation ? loadTruncatedWav(path, *truncation) : ChunkPtr(Mix_LoadWAV(path.c_str()));
        if (!sound.chunk)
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
    for (const auto& [path, sound] : m_sounds) {
        if (sound.music)
            m_output.dropMusic(sound.music.get());
    }
    m_output.mix([this] { m_sounds.clear(); });
}

} // namespace sound
