#include "app/Run.h"

#include "app/Game.h"
#include "screen/ProgramFolder.h"
#include "screen/QtTimerDriver.h"
#include "screen/Random.h"
#include "sound/Mixer.h"
#include "sound/SdlMixerControl.h"

#include <QApplication>

#include <memory>

namespace app {

int runGame(int argc, char** argv, const RunHooks& hooks)
{
    // Whole device pixel ratios only, so the pixel art is scaled by whole factors.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Round);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("horserace"));

    screen::SteadyTime time;
    screen::ClockSeededRandom random;
    sound::Mixer mixer;
    std::array<std::unique_ptr<sound::SdlMixerControl>, sound::kCueCount> controls;
    std::array<sound::MultimediaControl*, sound::kCueCount> channels{};
    for (std::size_t i = 0; i < controls.size(); ++i) {
        // MMControl n plays on mixer channel n - 1, which no other control uses.
        controls[i] = std::make_unique<sound::SdlMixerControl>(mixer, static_cast<int>(i), sound::kCues[i].volume);
        channels[i] = controls[i].get();
    }

    Game game({time, random, channels, screen::programFolder(), [&mixer] { mixer.close(); }});

    // Opening the audio device and decoding the soundfont would hold up the first frame;
    // they wait for it, and are ready long before the player can press Start.
    QObject::connect(&game.window(), &screen::Form1::firstPainted, &game.window(), [&] {
        for (std::size_t i = 0; i < controls.size(); ++i) {
            const auto cue = static_cast<sound::Cue>(i);
            controls[i]->preload(sound::setup(cue).deviceType, game.cues().fileName(cue));
        }
        if (hooks.ready)
            hooks.ready(game);
    });

    screen::QtTimerDriver driver(game.clock(), time);
    driver.start();
    game.window().showMaximizedOnScreen();
    return QApplication::exec();
}

} // namespace app
