#include "sound/Cues.h"

#include <algorithm>
#include <filesystem>

namespace sound {

std::string resolveFileText(std::string_view programFolder, std::string_view fileText)
{
    std::string path(programFolder);
    path += fileText;
    std::replace(path.begin() + static_cast<std::ptrdiff_t>(programFolder.size()), path.end(), '\\',
                 static_cast<char>(std::filesystem::path::preferred_separator));
    return path;
}

CuePlayer::CuePlayer(std::string programFolder, const std::array<MultimediaControl*, kCueCount>& channels)
    : m_programFolder(std::move(programFolder))
    , m_channels(channels)
{
}

void CuePlayer::play(Cue cue)
{
    MultimediaControl& c = channel(cue);
    c.setDeviceType(setup(cue).deviceType);
    c.setFileName(fileName(cue));
    c.setWait(false);
    c.setShareable(false);
    c.command("Open");
    c.command("play");
}

std::string CuePlayer::fileName(Cue cue) const
{
    return resolveFileText(m_programFolder, setup(cue).fileText);
}

void CuePlayer::stop(Cue cue)
{
    channel(cue).command("stop");
}

} // namespace sound
