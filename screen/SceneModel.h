#pragma once

// What of the track scene changes during a run: the runners' positions (single-precision
// twips, as the rules compute them) and which elements are shown. Everything else stays as
// the launch layout has it. Each change is reported to one observer, which the window uses
// to repaint just the rectangles that changed.

#include "screen/Layout.h"

#include <functional>
#include <vector>

namespace screen {

struct TwipRect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    friend bool operator==(const TwipRect&, const TwipRect&) = default;
};

class SceneModel {
public:
    // Called after an element changed, with the rectangle it covered before the change.
    using Observer = std::function<void(std::size_t element, const TwipRect& before)>;

    SceneModel();

    void setObserver(Observer observer) { m_observer = std::move(observer); }

    float left(std::size_t element) const { return m_state[element].left; }
    bool visible(std::size_t element) const { return m_state[element].visible; }
    TwipRect rect(std::size_t element) const;

    float runnerLeft(int runner) const;
    void setRunnerLeft(int runner, float left);

    // The x of a line's first point; lines never move.
    float lineX(Line line) const;

    void setButtonVisible(Button button, bool visible);
    void setOptionVisible(int runner, bool visible);
    // Gate bar 0 to kGateBarCount - 1.
    void setGateBarVisible(int index, bool visible);

private:
    struct State {
        float left = 0;
        bool visible = true;
    };

    void setLeft(std::size_t element, float left);
    void setVisible(std::size_t element, bool visible);

    std::vector<State> m_state;
    Observer m_observer;
};

} // namespace screen
