// The program as main() runs it, on the offscreen platform and SDL's silent output: the
// sound module and the audio libraries it brings stay out of the process until the window's
// first frame is painted, and come in once it is.

#include "app/Game.h"
#include "app/Run.h"
#include "screen/qt/GameWindow.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

// The files mapped into this process, one line each.
std::string mappedFiles()
{
    std::ifstream maps("/proc/self/maps");
    std::ostringstream text;
    text << maps.rdbuf();
    return text.str();
}

struct Loaded {
    bool module = false;
    bool mixer = false;
};

Loaded loadedNow()
{
    const std::string maps = mappedFiles();
    return {maps.find("/libhorserace_sound.so") != std::string::npos, maps.find("/libSDL2_mixer") != std::string::npos};
}

TEST(StartupTest, TheSoundModuleIsOpenedOnlyOnceTheFirstFrameIsPainted)
{
    Loaded atCreation;
    Loaded atFirstFrame;
    Loaded whenReady;
    bool shownAtFirstFrame = false;
    int firstFrames = 0;
    int readies = 0;

    const auto created = [&](app::Game& game) {
        atCreation = loadedNow();
        // Connected before the program's own handler, so it runs first: this is the process
        // as the first frame leaves it, before anything the frame lets start.
        QObject::connect(&game.window(), &screen::GameWindow::firstPainted, &game.window(), [&] {
            ++firstFrames;
            shownAtFirstFrame = game.window().isVisible();
            atFirstFrame = loadedNow();
        });
    };
    const auto ready = [&](app::Game&) {
        ++readies;
        whenReady = loadedNow();
        QCoreApplication::exit(0);
    };

    char name[] = "startup_test";
    char* argv[] = {name, nullptr};
    EXPECT_EQ(app::runGame(1, argv, {created, ready}), 0);

    EXPECT_FALSE(atCreation.module);
    EXPECT_FALSE(atCreation.mixer);
    ASSERT_EQ(firstFrames, 1);
    EXPECT_TRUE(shownAtFirstFrame);
    EXPECT_FALSE(atFirstFrame.module) << "the sound module was opened before the first frame";
    EXPECT_FALSE(atFirstFrame.mixer) << "SDL2_mixer was loaded before the first frame";
    ASSERT_EQ(readies, 1);
    EXPECT_TRUE(whenReady.module) << "the sound module was never opened";
    EXPECT_TRUE(whenReady.mixer) << "the sound module did not bring SDL2_mixer";
}

} // namespace
