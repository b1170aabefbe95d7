#pragma once

// The game window to a screen reader, through Qt's accessibility layer: the window named and
// described, the painted scene (runners, gate, finish line, markers) as accessible children
// with their places, the track that takes the focus when the options go, a status line with
// how a race goes and then a notification that tells the moments of a race which otherwise
// only sound would tell, and the messages read as messages rather than warnings.

namespace screen {

class GameWindow;

// Makes Qt build the game window's accessible interface; once per process is enough.
void installAccessibility();

// Names and describes the window and its buttons for a screen reader, and gives the window
// the track that holds the focus when no button can.
void describeForAccessibility(GameWindow& window);

// Deletes the accessible items that speak for the window's scene and status line, children
// before parents. They read the window as a GameWindow, so the window calls this as it starts
// to go, before Qt deletes the interfaces of its QWidget and its child widgets.
void releaseAccessibility(GameWindow& window);

} // namespace screen
