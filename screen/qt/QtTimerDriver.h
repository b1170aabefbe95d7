#pragma once

// Runs the timer clock on Qt's event loop: a precise single-shot timer is armed for the
// absolute time of the next system tick on which a timer falls due, so whole-millisecond
// rounding never accumulates into drift, and no shot is armed at all while every timer is
// off or idle. The clock says when a change may bring that tick nearer.

#include "services/TimerClock.h"

#include <QObject>
#include <QTimer>

namespace screen {

class QtTimerDriver final : public QObject {
    Q_OBJECT

public:
    QtTimerDriver(services::TimerClock& clock, const services::TimeSource& time, QObject* parent = nullptr);
    ~QtTimerDriver() override;

    void start();

private:
    void arm();
    void fire();

    services::TimerClock& m_clock;
    const services::TimeSource& m_time;
    // A child of the driver, so that tests on virtual time can find it and fire it.
    QTimer m_shot{this};
    bool m_started = false;
    // The system tick the shot is armed for.
    services::Nanos m_armedFor{};
};

} // namespace screen
