// A monkey plays the game: random clicks and keys (Tab, arrows, Space, Return, Escape,
// digits) in every phase, message boxes included, over many races on virtual time. Nothing
// may crash, no cue may start twice, no second race may start, and every race that was
// started announces a winner.

#include "app/Game.h"
#include "support/Fakes.h"
#include "support/QtSupport.h"

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

#include <random>

namespace {

using namespace std::chrono_literals;
using namespace testing_support;

[[maybe_unused]] const bool kQt = registerQtEnvironment();

constexpr Qt::Key kKeys[]
    = {Qt::Key_Tab,    Qt::Key_Backtab, Qt::Key_Up, Qt::Key_Down, Qt::Key_Left, Qt::Key_Right, Qt::Key_Space,
       Qt::Key_Return, Qt::Key_Escape,  Qt::Key_1,  Qt::Key_3,    Qt::Key_5,    Qt::Key_9};

class Monkey {
public:
    explicit Monkey(unsigned seed)
        : m_random(seed)
    {
    }

    // One random act on whatever is on screen: the message box if one is shown, else the
    // window; a click at a random place or a key to whatever has the focus.
    void act(screen::GameWindow& window)
    {
        QWidget* target = shownMessageBox();
        if (!target)
            target = &window;
        if (pick(3) == 0) {
            const QPoint at(pick(target->width()), pick(target->height()));
            QWidget* under = target->childAt(at);
            QWidget* receiver = under ? under : target;
            QTest::mouseClick(receiver, Qt::LeftButton, {}, receiver->mapFrom(target, at));
        } else {
            QWidget* focus = QApplication::focusWidget();
            if (!focus || focus->window() != target)
                focus = target;
            QTest::keyClick(focus, kKeys[pick(std::size(kKeys))]);
        }
    }

    int pick(std::size_t n) { return static_cast<int>(std::uniform_int_distribution<std::size_t>(0, n - 1)(m_random)); }

private:
    std::mt19937 m_random;
};

class MonkeyTest : public ::testing::TestWithParam<unsigned> {};

TEST_P(MonkeyTest, RandomInputInEveryPhaseNeverBreaksTheRace)
{
    VirtualTime time;
    services::ClockSeededRandom random([&] { return static_cast<std::uint64_t>(time.now().count()); }, GetParam());
    RecordingPlayer cues;
    int ended = 0;
    app::Game game({time, random, cues, [&] { ++ended; }});
    screen::GameWindow& window = game.window();
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    Monkey monkey(GetParam());
    std::vector<std::string> messages;
    bool started = false;
    bool startCameBack = false;
    const services::Nanos limit = time.now() + 90s;
    QEventLoop loop;
    // The clock runs inside message boxes too, as it does in the game, so the monkey goes on
    // playing while one is open. A timer is not fired again while its own handler waits in
    // a box, so each step arms a fresh single shot for the next before it acts.
    bool done = false;
    std::function<void()> step = [&] {
        if (done)
            return;
        QTimer::singleShot(0, &window, step);
        time.advance(1ms);
        game.clock().poll();
        if (auto* box = shownMessageBox(); box && !box->property("seen").toBool()) {
            box->setProperty("seen", true);
            messages.push_back(box->text().toStdString());
        }
        started = started || game.race().phase() != race::Phase::Choosing;
        startCameBack = startCameBack || (started && window.button(screen::Button::Start)->isVisible());
        if (monkey.pick(40) == 0)
            monkey.act(window);
        // A monkey that never finds Start or Quit gets a hand.
        if (!started && time.now() > limit - 60s)
            window.button(screen::Button::Start)->click();
        if (window.button(screen::Button::Quit)->isVisible() && !shownMessageBox() && time.now() > limit - 20s)
            window.button(screen::Button::Quit)->click();
        if ((ended && !shownMessageBox()) || time.now() > limit) {
            done = true;
            loop.quit();
        }
    };
    QTimer::singleShot(0, &window, step);
    loop.exec();

    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(startCameBack);
    for (sound::Cue cue : sound::kAllCues)
        EXPECT_EQ(cues.plays(cue), 1) << sound::setup(cue).name;
    ASSERT_GE(messages.size(), 2u);
    ASSERT_EQ(messages.size() % 2, 0u);
    for (std::size_t i = 0; i < messages.size(); i += 2) {
        EXPECT_EQ(messages[i].rfind("一着は", 0), 0u) << messages[i];
        EXPECT_TRUE(messages[i + 1] == "予想的中！" || messages[i + 1] == "予想はずれ") << messages[i + 1];
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, MonkeyTest, ::testing::Range(1u, 41u));

} // namespace
