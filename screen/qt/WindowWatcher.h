#pragma once

// Keeps what the window tells a reader in step with the game: the window is described while
// Start shows, so that the description is heard as the game opens and not each time the window
// comes back from a message; and each message box the window opens is handed what the
// announcer has for it, once it is made and before it shows.

#include <QObject>

class QWidget;

namespace screen {

class Announcer;
class GameWindow;

class WindowWatcher final : public QObject {
public:
    // Owned by the window.
    explicit WindowWatcher(GameWindow& window);

protected:
    // Also called while the window is being destroyed, when it is a GameWindow no more: only
    // its QWidget and the Start button are asked for anything then.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void describe(bool startShows);

    QWidget& m_frame;
    QWidget* m_start;
    Announcer& m_announcer;
};

} // namespace screen
