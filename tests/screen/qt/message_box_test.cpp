// The message boxes on Qt: how one box hands the keyboard to the next, and when each goes.

#include "screen/Layout.h"
#include "screen/qt/QtShell.h"
#include "screen/qt/UiFont.h"
#include "support/QtSupport.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace testing_support;

[[maybe_unused]] const bool kQt = registerQtEnvironment();

// The font files the process has mapped: FreeType reads each font it opens through a
// mapping of its file.
std::set<std::string> mappedFontFiles()
{
    std::ifstream maps("/proc/self/maps");
    std::set<std::string> files;
    for (std::string line; std::getline(maps, line);) {
        const auto slash = line.find('/');
        if (slash == std::string::npos)
            continue;
        const std::string path = line.substr(slash);
        std::string extension = std::filesystem::path(path).extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (extension == ".ttf" || extension == ".otf" || extension == ".ttc" || extension == ".pfb")
            files.insert(path);
    }
    return files;
}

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

// A box draws in the captions' gothic, and Qt makes it at least as wide as its title measured
// in the title bar's font; with the game's default fonts neither opens a font file that the
// captions had not opened already. (Each test runs in a process of its own, so nothing else
// has opened one before.)
TEST(MessageBoxFonts, ABoxOpensNoFontFileTheCaptionsHadNot)
{
    screen::useUiFamiliesByDefault(screen::installedUiFamilies());
    QWidget window;
    auto* caption = new QLabel(QStringLiteral("スタート"), &window);
    caption->setFont(screen::uiFont(screen::Font{}, screen::installedUiFamilies()));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.grab();
    const std::set<std::string> captions = mappedFontFiles();
    ASSERT_FALSE(captions.empty()) << "the captions' font came from no mapped file";

    screen::QtShell shell(window, nullptr);
    MessageBoxAnswerer answerer;
    for (const char* text : {"一着は１番でした。", "予想的中！", "予想はずれ"})
        shell.messageBox(text);
    ASSERT_EQ(answerer.texts.size(), 3u);
    EXPECT_EQ(mappedFontFiles(), captions);
}

// The game's default fonts change no box's size: a box is sized by its text, in its own font,
// and at least by its title in the title bar's font, whose size they keep and whose kanji
// measure as wide in the captions' gothic as in the desktop's fallback. On a desktop of
// larger type the title decides the width of the shorter boxes.
struct DesktopType {
    const char* name;
    double points; // 0: the platform's own
};

class MessageBoxSize : public ::testing::TestWithParam<DesktopType> {};

TEST_P(MessageBoxSize, IsTheSameInTheGamesDefaultFonts)
{
    if (GetParam().points > 0) {
        QFont desktop = QGuiApplication::font();
        desktop.setPointSizeF(GetParam().points);
        QGuiApplication::setFont(desktop);
    }
    QWidget window;
    window.show();
    screen::QtShell shell(window, nullptr);
    // Width and height, which gtest prints.
    std::vector<std::pair<int, int>> sizes;
    KeyboardAnswerer answerer([&](QMessageBox& box) { sizes.emplace_back(box.width(), box.height()); });
    const std::vector<const char*> texts{"一着は１番でした。", "予想的中！", "予想はずれ"};
    for (const char* text : texts)
        shell.messageBox(text);
    screen::useUiFamiliesByDefault(screen::installedUiFamilies());
    for (const char* text : texts)
        shell.messageBox(text);

    ASSERT_EQ(sizes.size(), 2 * texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(sizes[texts.size() + i], sizes[i]) << texts[i];
}

INSTANTIATE_TEST_SUITE_P(Desktops, MessageBoxSize,
                         ::testing::Values(DesktopType{"PlatformDefault", 0}, DesktopType{"LargeType", 14}),
                         [](const ::testing::TestParamInfo<DesktopType>& info) { return info.param.name; });

} // namespace
