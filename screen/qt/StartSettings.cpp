#include "screen/qt/StartSettings.h"

#include <QGuiApplication>

namespace screen {

void applyStartSettings()
{
    // The scene takes the desktop's own scale, fractions included: rounded up, a 150 %
    // desktop would get a scene a third larger than asked for, whose Start button falls below
    // a 1080-line screen; rounded down, a scene two thirds the size. The painter keeps the
    // pixel art sharp between whole scales.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    // On X11 Qt's shared-memory back buffer makes a round trip to the server before each
    // paint over what it sent the frame before, and every racing frame paints where a
    // runner was: one more wakeup of the main thread and of Qt's X reader a frame. A private
    // back buffer is copied to the server instead, at the cost of one more window-sized
    // buffer in the process (5 MB maximized at 1280x1024). Whoever has set the variable
    // keeps their choice.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
}

} // namespace screen
