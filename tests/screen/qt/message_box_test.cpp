// The message boxes on Qt: how one box hands the keyboard to the next, and when each goes.

#include "screen/qt/QtShell.h"
#include "support/QtSupport.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using namespace testing_support;

[[maybe_unused]] const bool kQt = registerQtEnvironment();

// Answers each box once it has the keyboard, as a player does, after `seen` has looked at it.
class KeyboardAnswerer {
public:
    explicit KeyboardAnswerer(std::function<void(QMessageBox&)> seen)
        : m_seen(std::move(seen))
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (!box || !box->isVisible() || QGuiApplication::focusWindow() != box->windowHandle())
                    continue;
                if (std::find(m_answered.begin(), m_answered.end(), box) != m_answered.end())
                    continue;
                m_answered.emplace_back(box);
                m_seen(*box);
                box->button(QMessageBox::Ok)->click();
                return;
            }
        });
        m_timer.start();
    }

private:
    std::function<void(QMessageBox&)> m_seen;
    std::vector<QPointer<QMessageBox>> m_answered;
    QTimer m_timer;
};

// The winner's box and the verdict come one straight after the other; Orca reads the second
// in full only when it comes to it from the first one's OK, so the first stays up until the
// second has the keyboard, and exists until the second is answered. The last goes once the
// program is back in its event loop.
TEST(MessageBoxes, EachStaysUntilTheNextHasTheKeyboardAndTheLastGoesWhenNoneFollows)
{
    QWidget window;
    window.show();
    screen::QtShell shell(window, nullptr);

    QPointer<QMessageBox> first;
    bool firstShownUnderSecond = false;
    bool firstHiddenWhenSecondAnswered = false;
    KeyboardAnswerer answerer([&](QMessageBox& box) {
        if (box.text() == QStringLiteral("一着は１番でした。")) {
            first = &box;
        } else {
            firstHiddenWhenSecondAnswered = first && first->isHidden();
        }
    });
    // Whether the first box was still on the screen as the second came up.
    class ShowWatcher : public QObject {
    public:
        std::function<void(QMessageBox&)> shown;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Show)
                if (auto* box = qobject_cast<QMessageBox*>(watched))
                    shown(*box);
            return false;
        }
    } watcher;
    watcher.shown = [&](QMessageBox& box) {
        if (box.text() == QStringLiteral("予想はずれ"))
            firstShownUnderSecond = first && first->isVisible();
    };
    qApp->installEventFilter(&watcher);

    shell.messageBox("一着は１番でした。");
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible()) << "the first box left before the program could open the next";
    shell.messageBox("予想はずれ");
    qApp->removeEventFilter(&watcher);

    EXPECT_TRUE(firstShownUnderSecond) << "the first box left before the second came up";
    EXPECT_TRUE(firstHiddenWhenSecondAnswered) << "the first box stayed once the second had the keyboard";
    EXPECT_FALSE(first) << "the first box outlived the answer to the second";
    QMessageBox* second = shownMessageBox();
    ASSERT_NE(second, nullptr) << "the last box left before the program was back in its event loop";
    QPointer<QMessageBox> last = second;
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(last) << "the last box stayed with no box to follow";
}

} // namespace
