#pragma once

// The game window to a screen reader, through Qt's accessibility layer: the window named and
// described, the painted scene (runners, gate, finish line, markers) as accessible children
// with their places, and a notification that tells the moments of a race which otherwise only
// sound would tell.

#include <QString>

#include <cstddef>
#include <string_view>

namespace screen {

class GameWindow;

// Makes Qt build the game window's accessible interface; once per process is enough.
void installAccessibility();

// Names and describes the window and its buttons for a screen reader.
void describeForAccessibility(GameWindow& window);

// Tells a screen reader the moments of a race: the newest announcement is the text of the
// window's notification child, which shows each time one is made.
class Announcer {
public:
    explicit Announcer(GameWindow& window)
        : m_window(window)
    {
    }

    void announce(std::string_view text);

    const QString& text() const { return m_text; }

private:
    GameWindow& m_window;
    QString m_text;
};

} // namespace screen
