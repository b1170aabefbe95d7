#include "app/Game.h"

namespace app {

Game::Game(const GameParts& parts)
    : m_clock(parts.time)
    , m_cues(parts.programFolder, parts.channels)
    , m_window(m_scene)
    , m_shell(m_window, parts.endProgram)
    , m_race({m_scene, m_clock, parts.random, m_shell, m_cues})
{
    using screen::Form1;
    QObject::connect(&m_window, &Form1::optionClicked, &m_window, [this](int runner) { m_race.optionClick(runner); });
    QObject::connect(&m_window, &Form1::command1Clicked, &m_window, [this] { m_race.command1Click(); });
    QObject::connect(&m_window, &Form1::command2Clicked, &m_window, [this] { m_race.command2Click(); });
    QObject::connect(&m_window, &Form1::closeRequested, &m_window, [this] { m_shell.end(); });
}

} // namespace app
