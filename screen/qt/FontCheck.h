#pragma once

// Finds out at start whether the captions can be read at all: without a font that has their
// Japanese characters every caption is a row of boxes, and the player should be told why.

#include <QFont>

#include <optional>
#include <string>

namespace screen {

// The Debian package whose font matches the one the layout was drawn with.
constexpr const char* kJapaneseFontPackage = "fonts-ipafont-gothic";

// Whether the wanted font, or else any installed font for Japanese, has every character of
// the layout's captions.
bool captionsHaveAFont(const QFont& wanted);

// Whether fontconfig gives Qt any font at all to draw with, the wanted one or another.
bool anyFontInstalled(const QFont& wanted);

// The line for stderr when no font has them, naming the font the game wanted and the package
// that provides one (or, with no font installed at all, saying so); nothing when the captions
// can be read.
std::optional<std::string> missingFontLine(const QFont& wanted);

} // namespace screen
