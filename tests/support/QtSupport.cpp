/*
 * Keeps one QApplication alive while a test binary's tests run, and gets tests past message boxes
 * that would otherwise wait for a click. A repeating timer looks for a shown box, notes what it
 * holds and presses OK. That works only while events are being handled, by a box's own loop or by
 * the processEvents call that runWithEvents makes between clock steps.
 */
#include "support/QtSupport.h"

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>

namespace testing_support {

namespace {

// Created before the first test and gone again before the program's static objects are.
class QtEnvironment final : public ::testing::Environment {
public:
    void SetUp() override { m_app = std::make_unique<QApplication>(m_argc, m_argv.data()); }
    void TearDown() override { m_app.reset(); }

private:
    // QApplication keeps references to argc and argv, so these are members, declared before m_app
    // to outlive it.
    int m_argc = 1;
    char m_name[10] = "qt_test";
    std::array<char*, 2> m_argv{m_name, nullptr};
    std::unique_ptr<QApplication> m_app;
};

} // namespace

bool registerQtEnvironment()
{
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);
    return true;
}

QMessageBox* shownMessageBox()
{
    if (auto* active = qobject_cast<QMessageBox*>(QApplication::activeWindow()); active && active->isVisible())
        return active;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            return box;
    }
    return nullptr;
}

MessageBoxAnswerer::MessageBoxAnswerer()
{
    m_timer.setInterval(5);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        QMessageBox* box = shownMessageBox();
        // A QPointer turns null when its box is destroyed, so a new box at a reused address still
        // counts as unanswered.
        if (!box || std::find(m_answered.begin(), m_answered.end(), box) != m_answered.end())
            return;
        m_answered.emplace_back(box);
        texts.push_back(box->text().toStdString());
        titles.push_back(box->windowTitle().toStdString());
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(box);
        roles.push_back(read ? read->role() : QAccessible::NoRole);
        spoken.push_back(read ? read->text(QAccessible::Description).toStdString() : std::string());
        for (const QWidget* part : {static_cast<QWidget*>(box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))),
                                    static_cast<QWidget*>(box->button(QMessageBox::Ok))})
            fontFamilies.push_back(part ? QFontInfo(part->font()).family().toStdString() : std::string("(none)"));
        // Comes last, since the click closes the box that the lines above read.
        box->button(QMessageBox::Ok)->click();
    });
    m_timer.start();
}

void runWithEvents(VirtualTime& time, services::TimerClock& clock, services::Nanos until,
                   const std::function<bool()>& stop)
{
    // Events are handled before each step, not after the last: with `until` 2.5 ms away there are
    // three steps and three rounds of events.
    runClock(time, clock, until, [&] {
        QCoreApplication::processEvents();
        return stop();
    });
}

} // namespace testing_support
