#pragma once

// The message box and End on Qt.

#include "services/Shell.h"

#include <QPointer>

#include <functional>

class QWidget;

namespace screen {

class HeldMessageBox;

class QtShell final : public services::Shell {
public:
    // endProgram silences the sound and leaves the event loops; tests pass their own.
    QtShell(QWidget& window, std::function<void()> endProgram);

    // Waits in the box's own event loop until OK. The box stays above the window and takes
    // the keyboard, but does not block the window: its close box must go on ending the
    // program while a message is shown.
    //
    // An answered box stays on the screen until the next one has the keyboard, and is
    // deleted once the next one is answered; one that no box follows goes when the program
    // is back in its event loop, or at once when the program is ending. A screen reader then
    // comes to each box from the OK it last read: Orca, that forgets its focus when the
    // window that held it closes (51) or finds it gone (48), would read the next window's
    // name alone, without the verdict that follows the winner.
    void messageBox(std::string_view text) override;
    void end() override;

private:
    QWidget& m_window;
    std::function<void()> m_endProgram;
    bool m_ended = false;
    QPointer<HeldMessageBox> m_answered;
    QPointer<HeldMessageBox> m_showing;
};

} // namespace screen
