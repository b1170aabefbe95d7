// The floor for the racing game's CPU and wakeups: a maximized window on the field's green
// in which the nine runner pictures gallop leftwards on the 64 Hz tick, each frame
// repainting only where a picture was and now is, as the game does; nothing else. It is
// started the way the game starts its window, and runs for the given seconds; the caller
// samples its threads meanwhile.
//
//   horserace_pixmap_probe [seconds=10]

#include "screen/Layout.h"
#include "screen/qt/DevicePixels.h"
#include "screen/qt/PictureResources.h"
#include "screen/qt/QtText.h"
#include "screen/qt/QtTimerDriver.h"
#include "screen/qt/StartSettings.h"
#include "services/TimerClock.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <array>
#include <chrono>
#include <cstdlib>

namespace {

constexpr std::size_t kRunners = screen::kRunnerCount;

class Gallop final : public QWidget {
public:
    Gallop()
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        for (std::size_t n = 0; n < kRunners; ++n) {
            m_pictures[n] = QPixmap::fromImage(screen::runnerImage(static_cast<int>(n) + 1));
            m_places[n] = start(n);
        }
    }

    // One tick: each runner moves left by one to three pixels, in a pattern of its own,
    // and starts again at the gate once past the finish.
    void step()
    {
        ++m_tick;
        for (std::size_t n = 0; n < kRunners; ++n) {
            const QRect was(m_places[n], m_pictures[n].size());
            m_places[n].rx() -= 1 + static_cast<int>((m_tick * (n + 3) / 4) % 3);
            if (m_places[n].x() < screen::kLayout[screen::lineElement(screen::Line::Finish)].x / screen::kTwipsPerPixel)
                m_places[n] = start(n);
            update(was.united(QRect(m_places[n], m_pictures[n].size())));
        }
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter p(this);
        for (const QRect& r : event->region())
            p.fillRect(r, screen::toQColor(screen::kFieldGreen));
        for (std::size_t n = 0; n < kRunners; ++n) {
            if (event->region().intersects(QRect(m_places[n], m_pictures[n].size())))
                p.drawPixmap(m_places[n], m_pictures[n]);
        }
    }

private:
    static QPoint start(std::size_t n)
    {
        const screen::Element& e = screen::kLayout[screen::runnerElement(static_cast<int>(n) + 1)];
        return {e.x / screen::kTwipsPerPixel, e.y / screen::kTwipsPerPixel};
    }

    std::array<QPixmap, kRunners> m_pictures;
    std::array<QPoint, kRunners> m_places;
    unsigned m_tick = 0;
};

} // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    screen::applyStartSettings();
    QApplication application(argc, argv);
    screen::tuneDisplayConnection();
    Gallop window;
    if (QScreen* s = window.screen())
        window.setGeometry(s->availableGeometry());
    window.showMaximized();

    services::SteadyTime time;
    services::TimerClock clock(time);
    clock.setInterval(services::TimerId::Movement, 1);
    clock.setHandler(services::TimerId::Movement, [&window] { window.step(); });
    clock.setEnabled(services::TimerId::Movement, true);
    screen::QtTimerDriver driver(clock, time);
    driver.start();
    QTimer::singleShot(std::chrono::seconds(seconds), &application, &QCoreApplication::quit);
    return QApplication::exec();
}
