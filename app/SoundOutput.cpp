#include "app/SoundOutput.h"

#include <QPushButton>
#include <QTimer>

namespace app {

SoundOutput::SoundOutput(sound::SoundPlayer& sound, screen::GameWindow& window, const race::Race& race)
    : m_sound(sound)
{
    QPushButton* start = window.button(screen::Button::Start);
    QObject::connect(start, &QPushButton::pressed, start, [this] { m_sound.standBy(); });
    // A click comes right after the release, in the same event; only after both is it known
    // whether the fanfare started.
    QObject::connect(start, &QPushButton::released, start, [this, start, &race] {
        QTimer::singleShot(0, start, [this, &race] {
            if (race.phase() == race::Phase::Choosing)
                m_sound.expectNoMore();
        });
    });
}

// After the verdict nothing can sound again.
void SoundOutput::finished()
{
    m_sound.expectNoMore();
}

} // namespace app
