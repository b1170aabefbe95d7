#include "screen/SceneModel.h"

#include <array>
#include <stdexcept>

namespace screen {

namespace {

// Table positions of the numbered families, worked out once at compile time. Entry 0 is
// unused so that runner n is entry n.
constexpr auto kImages = [] {
    std::array<std::size_t, kRunnerCount + 1> a{};
    for (int n = 1; n <= kRunnerCount; ++n)
        a[static_cast<std::size_t>(n)] = imageElement(n);
    return a;
}();
constexpr auto kOptions = [] {
    std::array<std::size_t, kRunnerCount + 1> a{};
    for (int n = 1; n <= kRunnerCount; ++n)
        a[static_cast<std::size_t>(n)] = optionElement(n);
    return a;
}();
constexpr std::array<std::size_t, 3> kCommands{0, indexOf("Command1"), indexOf("Command2")};
constexpr std::array<std::size_t, 3> kLines{0, indexOf("Line1"), indexOf("Line2")};
constexpr auto kGateBars = [] {
    std::array<std::size_t, 11> a{};
    for (int k = 0; k < 11; ++k)
        a[static_cast<std::size_t>(k)] = indexOf("Shape6", k);
    return a;
}();

template <std::size_t N>
std::size_t numbered(const std::array<std::size_t, N>& family, int number, int first)
{
    if (number < first || number >= static_cast<int>(N))
        throw std::out_of_range("element number out of range");
    return family[static_cast<std::size_t>(number)];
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
    return {m_state[element].left, static_cast<float>(e.y), static_cast<float>(e.width),
            static_cast<float>(e.height)};
}

float SceneModel::imageLeft(int runner) const
{
    return left(numbered(kImages, runner, 1));
}

void SceneModel::setImageLeft(int runner, float left)
{
    setLeft(numbered(kImages, runner, 1), left);
}

float SceneModel::lineX1(int line) const
{
    return left(numbered(kLines, line, 1));
}

void SceneModel::setCommandVisible(int command, bool visible)
{
    setVisible(numbered(kCommands, command, 1), visible);
}

void SceneModel::setOptionVisible(int runner, bool visible)
{
    setVisible(numbered(kOptions, runner, 1), visible);
}

void SceneModel::setGateBarVisible(int index, bool visible)
{
    setVisible(numbered(kGateBars, index, 0), visible);
}

void SceneModel::setLeft(std::size_t element, float left)
{
    const TwipRect before = rect(element);
    m_state[element].left = left;
    if (m_observer && before.x != left)
        m_observer(element, before);
}

void SceneModel::setVisible(std::size_t element, bool visible)
{
    const TwipRect before = rect(element);
    const bool changed = m_state[element].visible != visible;
    m_state[element].visible = visible;
    if (m_observer && changed)
        m_observer(element, before);
}

} // namespace screen
