#pragma once

// The game's texts are UTF-8 string views; Qt wants QString.

#include <QString>

#include <string_view>

namespace screen {

inline QString toQString(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace screen
