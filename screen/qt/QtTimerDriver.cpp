#include "screen/qt/QtTimerDriver.h"

namespace screen {

QtTimerDriver::QtTimerDriver(TimerClock& clock, const TimeSource& time, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_time(time)
{
    m_shot.setSingleShot(true);
    m_shot.setTimerType(Qt::PreciseTimer);
    connect(&m_shot, &QTimer::timeout, this, &QtTimerDriver::fire);
}

void QtTimerDriver::start()
{
    arm();
}

void QtTimerDriver::arm()
{
    // Round up, so the shot never lands before the tick it is for.
    const Nanos wait = m_clock.nextTick() - m_time.now();
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(wait);
    m_shot.start(std::max<int>(0, static_cast<int>(ms.count())));
}

void QtTimerDriver::fire()
{
    // Arm the next tick before running this one: a handler may wait in a message box, whose
    // event loop must go on serving the other timers. A single shot started again is a new
    // registration, so it fires in that loop although this call has not returned.
    arm();
    m_clock.poll();
}

} // namespace screen
