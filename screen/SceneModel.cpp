/*
 * Holds the mutable state of the scene, one entry per layout element in layout order, so a single
 * table position indexes both kLayout and m_state. Setters addressed by runner, button or bar
 * translate that number into a position and end in setLeft or setVisible, which store the new
 * value before telling the observer.
 */
#include "screen/SceneModel.h"

#include <array>
#include <cassert>

namespace screen {

namespace {

// Table positions of the numbered families, worked out once at compile time. Entry 0 of the
// runner families is unused so that runner n is entry n.
constexpr auto kRunners = [] {
    std::array<std::size_t, kRunnerCount + 1> a{};
    for (int n = 1; n <= kRunnerCount; ++n)
        a[static_cast<std::size_t>(n)] = runnerElement(n);
    return a;
}();
constexpr auto kOptions = [] {
    std::array<std::size_t, kRunnerCount + 1> a{};
    for (int n = 1; n <= kRunnerCount; ++n)
        a[static_cast<std::size_t>(n)] = optionElement(n);
    return a;
}();
constexpr auto kGateBarElements = [] {
    std::array<std::size_t, kGateBarCount> a{};
    for (int k = 0; k < kGateBarCount; ++k)
        a[static_cast<std::size_t>(k)] = gateBarElement(k);
    return a;
}();

std::size_t ofRunner(const std::array<std::size_t, kRunnerCount + 1>& family, int runner)
{
    // Entry 0 holds 0, which is also the position of runner 1's picture, so a runner of 0 would
    // reach a real element instead of failing.
    assert(runner >= 1 && runner <= kRunnerCount);
    return family[static_cast<std::size_t>(runner)];
}

} // namespace

SceneModel::SceneModel()
{
    m_state.reserve(kLayout.size());
    for (const Element& e : kLayout)
        m_state.push_back({static_cast<float>(e.x), e.visible});
}

TwipRect SceneModel::rect(std::size_t element) const
{
    const Element& e = kLayout[element];
    // Only the left edge comes from the state; the other three values stay as laid out.
    return {m_state[element].left, static_cast<float>(e.y), static_cast<float>(e.width), static_cast<float>(e.height)};
}

float SceneModel::runnerLeft(int runner) const
{
    return left(ofRunner(kRunners, runner));
}

void SceneModel::setRunnerLeft(int runner, float left)
{
    setLeft(ofRunner(kRunners, runner), left);
}

float SceneModel::lineX(Line line) const
{
    // The hidden stretch line still answers 4320, because position and visibility are stored
    // apart.
    return left(lineElement(line));
}

void SceneModel::setButtonVisible(Button button, bool visible)
{
    setVisible(buttonElement(button), visible);
}

void SceneModel::setOptionVisible(int runner, bool visible)
{
    setVisible(ofRunner(kOptions, runner), visible);
}

void SceneModel::setGateBarVisible(int index, bool visible)
{
    assert(index >= 0 && index < kGateBarCount);
    setVisible(kGateBarElements[static_cast<std::size_t>(index)], visible);
}

void SceneModel::setLeft(std::size_t element, float left)
{
    // Taken before the store, since afterwards the old place is lost and the observer could not
    // repaint it.
    const TwipRect before = rect(element);
    m_state[element].left = left;
    if (m_observer && before.x != left)
        m_observer(element, before);
}

void SceneModel::setVisible(std::size_t element, bool visible)
{
    const TwipRect before = rect(element);
    // Showing what is already shown stays silent. Hiding gate bar 9 reports x 11040, y 1200, 135
    // by 5415.
    const bool changed = m_state[element].visible != visible;
    m_state[element].visible = visible;
    if (m_observer && changed)
        m_observer(element, before);
}

} // namespace screen
