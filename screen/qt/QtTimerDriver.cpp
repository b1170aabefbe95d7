#include "screen/qt/QtTimerDriver.h"

namespace screen {

QtTimerDriver::QtTimerDriver(services::TimerClock& clock, const services::TimeSource& time, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_time(time)
{
    m_shot.setSingleShot(true);
    m_shot.setTimerType(Qt::PreciseTimer);
    connect(&m_shot, &QTimer::timeout, this, &QtTimerDriver::fire);
    m_clock.setRescheduled([this] { arm(); });
}

QtTimerDriver::~QtTimerDriver()
{
    m_clock.setRescheduled({});
}

void QtTimerDriver::start()
{
    m_started = true;
    arm();
}

void QtTimerDriver::arm()
{
    if (!m_started)
        return;
    const std::optional<services::Nanos> due = m_clock.nextDue();
    if (!due) {
        m_shot.stop();
        return;
    }
    if (m_shot.isActive() && *due == m_armedFor)
        return;
    m_armedFor = *due;
    // Round up, so the shot never lands before the tick it is for.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(*due - m_time.now());
    m_shot.start(std::max<int>(0, static_cast<int>(ms.count())));
}

void QtTimerDriver::fire()
{
    // Arm the next tick before running this one: a handler may wait in a message box, whose
    // event loop must go on serving the other timers. A single shot started again is a new
    // registration, so it fires in that loop although this call has not returned. What the
    // handlers change arms it again, and so does the end of the tick.
    arm();
    m_clock.poll();
    arm();
}

} // namespace screen
