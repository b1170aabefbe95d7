// The yardsticks for the game's start-up time and memory: a bare maximized Qt window
// (horserace_bare_window), and the same window holding the game's two push buttons,
// captioned in Japanese in the game's font, where the layout puts them
// (horserace_text_window), started with the game's own display settings: the least a
// window of Japanese text costs the game. Each
// reports its first frame the way the game's window does, with a 0 ms single shot after the
// first paint event, and prints the time since exec (BENCH_EXEC_NS, CLOCK_REALTIME
// nanoseconds, set by the caller just before exec) and the main thread's CPU time so far.
// Then it ends at once, as the game's start-up probe does, so that a count of instructions
// to the end of the run (callgrind) stops at the first frame in both; or with --stay it stays
// open until it is closed or killed.
//
//   BENCH_EXEC_NS=... horserace_bare_window|horserace_text_window [--stay]

#ifdef HORSERACE_TEXT_WINDOW
#include "screen/Layout.h"
#include "screen/qt/DevicePixels.h"
#include "screen/qt/QtText.h"
#include "screen/qt/StartSettings.h"
#include "screen/qt/UiFont.h"
#endif

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

class BareWindow final : public QWidget {
public:
    explicit BareWindow(bool stay)
        : m_stay(stay)
    {
#ifdef HORSERACE_TEXT_WINDOW
        for (screen::Button which : {screen::Button::Start, screen::Button::Quit}) {
            const std::size_t i = screen::buttonElement(which);
            const screen::Element& e = screen::kLayout[i];
            auto* button = new QPushButton(screen::toQString(e.caption), this);
            button->setFont(screen::uiFont(e.font));
            button->setGeometry(
                screen::toPixels(screen::TwipRect{static_cast<float>(e.x), static_cast<float>(e.y),
                                                  static_cast<float>(e.width), static_cast<float>(e.height)}));
        }
#endif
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
            std::printf("first-frame-ms %.3f\nfirst-frame-cpu-ms %.3f\n",
                        static_cast<double>(now.count() - std::atoll(exec)) / 1e6, threadCpuMs());
        } else {
            std::printf("first-frame\n");
        }
        std::fflush(stdout);
        if (!m_stay)
            std::_Exit(0);
    }

    bool m_stay;
    bool m_painted = false;
};

} // namespace

int main(int argc, char** argv)
{
#ifdef HORSERACE_TEXT_WINDOW
    screen::applyStartSettings();
#endif
    QApplication application(argc, argv);
#ifdef HORSERACE_TEXT_WINDOW
    screen::tuneDisplayConnection();
#endif
    BareWindow window(argc > 1 && std::strcmp(argv[1], "--stay") == 0);
    // Without a window manager maximizing sets only the state; the game's window is given
    // the screen's available area as well, and so is this one.
    if (QScreen* s = window.screen())
        window.setGeometry(s->availableGeometry());
    window.showMaximized();
    return QApplication::exec();
}
