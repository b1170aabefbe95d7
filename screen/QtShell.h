#pragma once

// The message box and End on Qt.

#include "screen/Shell.h"

#include <functional>

class QWidget;

namespace screen {

class QtShell final : public Shell {
public:
    // beforeEnd runs first when the program ends, to silence the sound at once.
    QtShell(QWidget& window, std::function<void()> beforeEnd);

    void messageBox(std::string_view text) override;
    // Leaves every event loop, a message box's too; the program returns from main.
    void end() override;

private:
    QWidget& m_window;
    std::function<void()> m_beforeEnd;
    bool m_ended = false;
};

} // namespace screen
