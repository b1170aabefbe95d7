#pragma once

// Runs the timer clock on Qt's event loop: a precise single-shot timer is armed for each
// system tick's absolute time, so whole-millisecond rounding never accumulates into drift.

#include "screen/TimerClock.h"

#include <QObject>
#include <QTimer>

namespace screen {

class QtTimerDriver final : public QObject {
    Q_OBJECT

public:
    QtTimerDriver(TimerClock& clock, const TimeSource& time, QObject* parent = nullptr);

    void start();

private:
    void arm();
    void fire();

    TimerClock& m_clock;
    const TimeSource& m_time;
    QTimer m_shot;
};

} // namespace screen
