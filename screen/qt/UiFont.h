#pragma once

// The fonts of the scene's captions and buttons.

#include "screen/Layout.h"

#include <QFont>
#include <QString>
#include <QStringList>

namespace screen {

// The Japanese gothic the layout was drawn with, then its free look-alike, then any
// Japanese sans the system has.
QStringList uiFamilies();

// Of uiFamilies, the first one installed, alone: the family Qt would take from the whole list.
// Given the list, Qt first asks fontconfig for the stand-ins of each missing family before
// it, and for the chosen family's fallbacks, both for every script the text uses, each a
// ranking of every installed font; a font of one family asks for its fallbacks only when a
// character is missing from it, and the game's captions and messages all are in each of
// those gothics. With none of them installed, the whole list, for fontconfig's stand-ins.
QStringList installedUiFamilies();

// The captions' font in these families, sized in the layout's logical pixels.
QFont uiFont(const Font& font, const QStringList& families = uiFamilies());

// Gives the application's default font and the title bar's these families, their sizes
// kept, before any widget is made.
void useUiFamiliesByDefault(const QStringList& families);

// A caption wider than its box is narrowed rather than cut; width is the box's, in logical
// pixels, and the room kept inside its border is this function's.
QFont fittedFont(QFont font, const QString& text, int width);

} // namespace screen
