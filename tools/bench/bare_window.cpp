// A bare maximized Qt window, the yardstick for the game's start-up time and memory. It
// reports its first frame the way the game's window does, with a 0 ms single shot after the
// first paint event, and prints the time since exec (BENCH_EXEC_NS, CLOCK_REALTIME
// nanoseconds, set by the caller just before exec). Then it ends, or with --stay it stays
// open until it is closed or killed.
//
//   BENCH_EXEC_NS=... horserace_bare_window [--stay]

#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

class BareWindow final : public QWidget {
public:
    explicit BareWindow(bool stay)
        : m_stay(stay)
    {
    }

protected:
    bool event(QEvent* event) override
    {
        const bool handled = QWidget::event(event);
        if (event->type() == QEvent::Paint && !m_painted) {
            m_painted = true;
            QTimer::singleShot(0, this, [this] { firstPainted(); });
        }
        return handled;
    }

private:
    void firstPainted()
    {
        if (const char* exec = std::getenv("BENCH_EXEC_NS")) {
            const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                std::chrono::system_clock::now().time_since_epoch());
            std::printf("first-frame-ms %.3f\n", static_cast<double>(now.count() - std::atoll(exec)) / 1e6);
        } else {
            std::printf("first-frame\n");
        }
        std::fflush(stdout);
        if (!m_stay)
            QCoreApplication::exit(0);
    }

    bool m_stay;
    bool m_painted = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    BareWindow window(argc > 1 && std::strcmp(argv[1], "--stay") == 0);
    // Without a window manager maximizing sets only the state; the game's window is given
    // the screen's available area as well, and so is this one.
    if (QScreen* s = window.screen())
        window.setGeometry(s->availableGeometry());
    window.showMaximized();
    return QApplication::exec();
}
