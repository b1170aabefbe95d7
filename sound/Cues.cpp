/*
 * Builds file paths by string work alone, without looking at the disk.
 */
#include "sound/Cues.h"

#include <algorithm>
#include <filesystem>

namespace sound {

std::string resolveFileText(std::string_view programFolder, std::string_view fileText)
{
    std::string path(programFolder);
    path += fileText;
    // Starts past the folder, so a backslash that belongs to a folder name survives.
    std::replace(path.begin() + static_cast<std::ptrdiff_t>(programFolder.size()), path.end(), '\\',
                 static_cast<char>(std::filesystem::path::preferred_separator));
    return path;
}

std::string soundFontBeside(const std::string& midiPath)
{
    // "\SE\fanfare.sf2" gives "fanfare.sf2".
    const std::string_view name = kSoundFontFileText.substr(kSoundFontFileText.rfind('\\') + 1);
    return (std::filesystem::path(midiPath).parent_path() / name).string();
}

} // namespace sound
