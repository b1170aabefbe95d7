#pragma once

// The game window to a screen reader, through Qt's accessibility layer: the window named and
// described, the painted scene (runners, gate, finish line, markers) as accessible children
// with their places, the track that takes the focus when the options go, a status line with
// how a race goes and then a notification that tells the moments of a race which otherwise
// only sound would tell, and the messages read as messages rather than warnings.

#include "screen/qt/QtText.h"

#include <QString>

#include <cstddef>
#include <string_view>
#include <utility>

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

// What a message says to a screen reader: its text, then what the game adds after it, as
// sentences.
QString spokenMessage(const QString& text, const QString& after);

// Tells a screen reader the moments of a race: the newest announcement is the text of the
// window's notification, which shows each time one is made. It stands in the window's status
// line, so that a reader says its text alone.
class Announcer {
public:
    explicit Announcer(GameWindow& window)
        : m_window(window)
    {
    }

    void announce(std::string_view text);

    const QString& text() const { return m_text; }

    // The next message the window opens is read with this after its own text; the message
    // on the screen stays as it is.
    void sayAfterNextMessage(std::string_view text) { m_afterNextMessage = toQString(text); }
    // What the message now opening is to say after its text; the next one says nothing more.
    QString takeAfterNextMessage() { return std::exchange(m_afterNextMessage, {}); }

private:
    GameWindow& m_window;
    QString m_text;
    QString m_afterNextMessage;
};

} // namespace screen
