#pragma once

// The fonts of the scene's captions and buttons.

#include "screen/Layout.h"

#include <QFont>
#include <QString>

namespace screen {

// The Japanese gothic the layout was drawn with, then its free look-alike, then any
// Japanese sans the system has, sized in the layout's logical pixels.
QFont uiFont(const Font& font);

// Gives the application's default font and the title bar's the families of uiFont, their
// sizes kept, before any widget is made.
void useUiFamiliesByDefault();

// A caption wider than its box is narrowed rather than cut; width is the box's, in logical
// pixels, and the room kept inside its border is this function's.
QFont fittedFont(QFont font, const QString& text, int width);

} // namespace screen
