#pragma once

// The game window to a screen reader, through Qt's accessibility layer: the window named and
// described, the painted scene (runners, gate, finish line, markers) as accessible children
// with their places, and a notification that tells the moments of a race which otherwise only
// sound would tell.

#include <QString>

#include <cstddef>
#include <string_view>

namespace screen {

class Form1;

// Makes Qt build the game window's accessible interface; once per process is enough.
void installAccessibility();

// Names and describes the window and its buttons for a screen reader.
void describeForAccessibility(Form1& window);

// Turns changes of the scene into announcements: Start, the gate's opening, the end of the
// race. The newest one is the text of the window's notification child.
class Announcer {
public:
    explicit Announcer(Form1& window)
        : m_window(window)
    {
    }

    // After element's visibility or place changed.
    void elementChanged(std::size_t element, bool visible);

    const QString& text() const { return m_text; }

private:
    void announce(std::string_view text);

    Form1& m_window;
    QString m_text;
    bool m_gateOpened = false;
};

} // namespace screen
