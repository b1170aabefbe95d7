#include "screen/qt/StartSettings.h"

#include <QGuiApplication>

#if QT_CONFIG(xcb)
#include <sys/socket.h>
#include <xcb/xcb.h>
#endif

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
    // buffer in the process. Whoever has set the variable keeps their choice.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
}

void tuneDisplayConnection()
{
#if QT_CONFIG(xcb)
    // The private back buffer sends each frame's changed pixels down the X connection, and
    // the kernel counts them at about twice their size against the socket's send buffer,
    // whose default a racing frame can fill. Once it is full the main thread waits for the
    // server to read, a second wakeup every frame; a larger buffer holds a frame. The kernel
    // keeps to its own ceiling (net.core.wmem_max) and holds only what is in flight.
    constexpr int kFrameSendBuffer = 1 << 20;
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return;
    const int fd = xcb_get_file_descriptor(x11->connection());
    int size = 0;
    socklen_t length = sizeof size;
    if (getsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, &length) == 0 && size < kFrameSendBuffer)
        setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &kFrameSendBuffer, sizeof kFrameSendBuffer);
#endif
}

} // namespace screen
