#include "app/Run.h"

#include "app/Game.h"
#include "app/SoundOutput.h"
#include "screen/qt/FontCheck.h"
#include "screen/qt/ProgramFolder.h"
#include "screen/qt/QtTimerDriver.h"
#include "screen/qt/StartSettings.h"
#include "screen/qt/UiFont.h"
#include "services/Random.h"
#include "sound/player/ModulePlayer.h"
#include "sound/player/StreamEnvironment.h"

#include <QApplication>
#include <QPushButton>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace app {

namespace {

// Without a display Qt prints a few warnings about its platform plugin and then aborts with
// a core dump. While the application starts, its platform warnings are held back, and a
// fatal error becomes one line naming the first problem and a plain exit status.
struct HeldMessage {
    QtMsgType type;
    const char* category; // Qt's category names live for the whole run
    QString text;
};
QtMessageHandler g_defaultHandler = nullptr;
std::vector<HeldMessage> g_held;

void startupMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtFatalMsg) {
        QString why = (g_held.empty() ? text : g_held.front().text).section(QLatin1Char('\n'), 0, 0).trimmed();
        if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            why += QStringLiteral(" (DISPLAY is not set)");
        std::fprintf(stderr, "horserace: cannot open the game window: %s\n", qPrintable(why));
        std::_Exit(EXIT_FAILURE);
    }
    if (context.category && QByteArrayView(context.category).startsWith("qt.qpa")) {
        g_held.push_back({type, context.category, text});
        return;
    }
    g_defaultHandler(type, context, text);
}

// The application started after all: its warnings are shown as they would have been.
void releaseStartupMessages()
{
    qInstallMessageHandler(g_defaultHandler);
    for (const HeldMessage& m : g_held)
        g_defaultHandler(m.type, QMessageLogContext(nullptr, 0, nullptr, m.category), m.text);
    g_held.clear();
}

// The game on the running application, until it ends; everything it made is gone when this
// returns, the sound device closed first.
int play(const RunHooks& hooks)
{
    services::SteadyTime time;
    services::ClockSeededRandom random;
    const std::string folder = screen::programFolder();
    const auto toMainThread = [](std::function<void()> call) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(call), Qt::QueuedConnection);
    };
    sound::ModulePlayer sound(folder + "/" + sound::kSoundModuleName,
                              {folder, sound::reportOnStderr, toMainThread, std::string(screen::kApplicationTitle)});

    // Silence first, then leave every event loop, a message box's too; main returns.
    const auto endProgram = [&sound] {
        sound.close();
        QCoreApplication::exit(0);
    };
    Game game({time, random, sound, endProgram});
    SoundOutput output(sound, game.window(), game.race());
    game.race().addListener(output);
    if (hooks.created)
        hooks.created(game);

    // Loading the sound module, opening the audio device and decoding the soundfont would
    // hold up the first frame; they wait for it, and are ready long before the player can
    // press Start.
    QObject::connect(&game.window(), &screen::GameWindow::firstPainted, &game.window(), [&] {
        sound.prepare();
        if (hooks.ready)
            hooks.ready(game);
        // The game runs on with boxes for captions, but says why; the frame need not wait
        // for that.
        if (const auto line = screen::missingFontLine(game.window().button(screen::Button::Start)->font()))
            std::fprintf(stderr, "%s\n", line->c_str());
    });

    screen::QtTimerDriver driver(game.clock(), time);
    driver.start();
    game.window().showMaximizedOnScreen();
    return QApplication::exec();
}

} // namespace

int runGame(int argc, char** argv, const RunHooks& hooks)
{
    // The icon is the one of the desktop entry the window is matched to, below.
    sound::setStreamEnvironment(HORSERACE_APP_ID);
    screen::applyStartSettings();
    g_defaultHandler = qInstallMessageHandler(&startupMessageHandler);
    QApplication application(argc, argv);
    screen::tuneDisplayConnection();
    releaseStartupMessages();
    QApplication::setApplicationName(QStringLiteral("horserace"));
    // Lets the desktop match the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(HORSERACE_APP_ID));
    screen::useUiFamiliesByDefault(screen::installedUiFamilies());

    const int status = play(hooks);
    // Qt 6.4's Wayland client can hang for good while it takes its connection down: when the
    // main thread has just prepared a read for the event thread and that thread is told to
    // stop before it wakes, it leaves without cancelling the read, and the frame queue's
    // thread then waits in wl_display_read_events for ever. The game has nothing left to
    // save or close (the window and the sound device are gone), so on Wayland the process
    // leaves here and the compositor cleans up after the closed socket.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}

} // namespace app
