#pragma once

// Tells a screen reader the moments of a race: the newest announcement is the text of the
// window's notification, which shows each time one is made. It stands in the window's status
// line, so that a reader says its text alone.

#include "screen/qt/QtText.h"

#include <QString>

#include <string_view>
#include <utility>

class QWidget;

namespace screen {

class Announcer {
public:
    // The window is the game window whose accessible interface holds the notification.
    explicit Announcer(QWidget& window)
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
    QWidget& m_window;
    QString m_text;
    QString m_afterNextMessage;
};

} // namespace screen
