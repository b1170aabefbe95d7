// The real program, started only to time its start-up: prints the time from exec
// (BENCH_EXEC_NS, CLOCK_REALTIME nanoseconds, set by the caller just before exec) to the
// window's first painted frame and to the ready hook (the sounds loaded), then ends.

#include "app/Run.h"
#include "screen/Form1.h"

#include <QCoreApplication>
#include <QEvent>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

void printSinceExec(const char* what)
{
    const char* exec = std::getenv("BENCH_EXEC_NS");
    if (!exec)
        return;
    const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    std::printf("%s %.3f\n", what, static_cast<double>(now.count() - std::atoll(exec)) / 1e6);
    std::fflush(stdout);
}

// runGame builds the window out of reach, but the window's first events pass the
// application's filters while it is still being constructed: early enough to connect to
// firstPainted ahead of the program's own handler, which loads the sounds before
// returning.
class FirstFrameWatch final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent*) override
    {
        if (auto* window = qobject_cast<screen::Form1*>(watched)) {
            connect(window, &screen::Form1::firstPainted, window, [] { printSinceExec("first-frame-ms"); });
            QCoreApplication::instance()->removeEventFilter(this);
        }
        return false;
    }
};

void watchFirstFrame()
{
    QCoreApplication::instance()->installEventFilter(new FirstFrameWatch(QCoreApplication::instance()));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(watchFirstFrame)

int main(int argc, char** argv)
{
    return app::runGame(argc, argv, {[](app::Game&) {
        printSinceExec("ready-ms");
        QCoreApplication::exit(0);
    }});
}
