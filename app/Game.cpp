#include "app/Game.h"

namespace app {

Game::Game(const GameParts& parts)
    : m_clock(parts.time)
    , m_window(m_scene)
    , m_shell(m_window, parts.endProgram)
    , m_race({m_scene, m_clock, parts.random, m_shell, parts.cues})
{
    using screen::Form1;
    QObject::connect(&m_window, &Form1::optionClicked, &m_window, [this](int runner) { m_race.optionClick(runner); });
    QObject::connect(&m_window, &Form1::commandClicked, &m_window, [this](screen::Command command) {
        switch (command) {
        case screen::Command::Start:
            m_race.command1Click();
            break;
        case screen::Command::Quit:
            m_race.command2Click();
            break;
        }
    });
    QObject::connect(&m_window, &Form1::closeRequested, &m_window, [this] { m_shell.end(); });
}

} // namespace app
