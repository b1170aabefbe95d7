#pragma once

// The message box and End on Qt.

#include "services/Shell.h"

#include <functional>

class QWidget;

namespace screen {

class QtShell final : public services::Shell {
public:
    // endProgram silences the sound and leaves the event loops; tests pass their own.
    QtShell(QWidget& window, std::function<void()> endProgram);

    // Waits in the box's own event loop until OK. The box stays above the window and takes
    // the keyboard, but does not block the window: its close box must go on ending the
    // program while a message is shown.
    void messageBox(std::string_view text) override;
    void end() override;

private:
    QWidget& m_window;
    std::function<void()> m_endProgram;
    bool m_ended = false;
};

} // namespace screen
