/*
 * Constructs the game's parts and turns the window's signals into calls on the race or the shell.
 */
#include "app/Game.h"

namespace app {

// Members are built in the order the class declares them, and later ones take earlier ones as
// arguments.
Game::Game(const GameParts& parts)
    : m_clock(parts.time)
    , m_window(m_scene)
    , m_shell(m_window, parts.endProgram)
    , m_announcer(m_window.announcer())
    , m_race({m_scene, m_clock, parts.random, m_shell, parts.cues})
{
    // The screen reader hears each moment before whatever the program adds later.
    m_race.addListener(m_announcer);
    using screen::GameWindow;
    // The lambdas capture this, so the Game must stay at one address while the window lives.
    QObject::connect(&m_window, &GameWindow::optionClicked, &m_window, [this](int runner) { m_race.choose(runner); });
    QObject::connect(&m_window, &GameWindow::buttonClicked, &m_window, [this](screen::Button button) {
        switch (button) {
        case screen::Button::Start:
            m_race.pressStart();
            break;
        case screen::Button::Quit:
            m_race.pressQuit();
            break;
        }
    });
    // Closing goes straight to the shell, bypassing the race's handlers, unlike Quit.
    QObject::connect(&m_window, &GameWindow::closeRequested, &m_window, [this] { m_shell.end(); });
}

} // namespace app
