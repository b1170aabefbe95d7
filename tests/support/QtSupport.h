#pragma once

// For tests of the game in its Qt window on the offscreen platform: one application for the
// whole test binary, message boxes found and answered, virtual time run with the event loop
// turning.

#include "support/VirtualTime.h"

#include <QAccessible>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

class QMessageBox;

namespace testing_support {

// Call once, at static initialisation, in each test binary that shows widgets.
bool registerQtEnvironment();

// The message box on screen, if there is one: the one with the keyboard where an answered
// box is still up under the next.
QMessageBox* shownMessageBox();

// Answers every message box with OK as soon as it is shown, once each, noting its caption
// and text, and what it is to a screen reader: its role and what it says.
class MessageBoxAnswerer {
public:
    MessageBoxAnswerer();

    std::vector<std::string> texts;
    std::vector<std::string> titles;
    std::vector<QAccessible::Role> roles;
    std::vector<std::string> spoken;
    // The family each box's text and its OK button were drawn in, two for every box.
    std::vector<std::string> fontFamilies;

private:
    std::vector<QPointer<QMessageBox>> m_answered;
    QTimer m_timer;
};

// Runs virtual time as runClock does, letting Qt handle its events at every step.
void runWithEvents(
    VirtualTime& time, services::TimerClock& clock, services::Nanos until,
    const std::function<bool()>& stop = [] { return false; });

} // namespace testing_support
