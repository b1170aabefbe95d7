#include "screen/QtTimerDriver.h"

#include <QTimer>

namespace screen {

QtTimerDriver::QtTimerDriver(TimerClock& clock, const TimeSource& time, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_time(time)
{
}

void QtTimerDriver::start()
{
    arm();
}

void QtTimerDriver::arm()
{
    if (m_armed)
        return;
    m_armed = true;
    // Round up, so the shot never lands before the tick it is for.
    const Nanos wait = m_clock.nextTick() - m_time.now();
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(wait);
    QTimer::singleShot(std::max<int>(0, static_cast<int>(ms.count())), Qt::PreciseTimer, this, &QtTimerDriver::fire);
}

void QtTimerDriver::fire()
{
    m_armed = false;
    // Arm the next tick before running this one: a handler may wait in a message box, whose
    // event loop must go on serving the other timers.
    arm();
    m_clock.poll();
}

} // namespace screen
