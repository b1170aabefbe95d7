// The launch layout: the relations between elements that the game's look depends on.

#include "screen/Layout.h"
#include "screen/SceneModel.h"

#include <gtest/gtest.h>

namespace {

using namespace screen;

// Looks up an element's position in kLayout by name and, for elements that share a name, by index.
// The tests read that position as paint order, a later entry lying over an earlier one, and use
// the entry's coordinates to check how gate, runners, buttons and lines meet. The last tests go
// through SceneModel, which holds the positions and visibility that change and reports changes to
// an observer.
std::size_t at(std::string_view name, int index = -1)
{
    return indexOf(name, index);
}

TEST(LayoutTest, EveryElementAppearsOnce)
{
    for (std::size_t i = 0; i < kLayout.size(); ++i) {
        ASSERT_FALSE(kLayout[i].name.empty()) << "entry " << i;
        // Finding each entry at its own position also rules out duplicates: a lookup gives one
        // position, so of two entries with the same name and index at least one would fail.
        EXPECT_EQ(find(kLayout[i].name, kLayout[i].index), i) << kLayout[i].name << "(" << kLayout[i].index << ")";
    }
}

TEST(LayoutTest, FinishLineAndGateArePaintedOverTheRunnersButOneBarOnlyOverRunnerOne)
{
    const std::size_t lastRunner = at("Image9");
    EXPECT_LT(at("Image1"), at("Shape6", 4));
    EXPECT_LT(at("Shape6", 4), at("Image2"));
    EXPECT_GT(at("Line1"), lastRunner);
    // Bar 4 is left out because it lies between runners 1 and 2 in paint order, as checked above.
    for (int k : {0, 1, 2, 3, 5, 6, 7, 8, 9, 10})
        EXPECT_GT(at("Shape6", k), lastRunner) << "bar " << k;
    // Buttons lie above everything painted.
    for (std::size_t i = 0; i < kLayout.size(); ++i) {
        const bool widget = kLayout[i].kind == Kind::PushButton || kLayout[i].kind == Kind::OptionButton;
        // Equality tests both directions: no button comes before Command1, and nothing but buttons
        // comes from there on.
        EXPECT_EQ(widget, i >= at("Command1")) << kLayout[i].name;
    }
}

TEST(LayoutTest, GateBarsCrossTheTopAndBottomEdgeOfEveryStallAndCloseItInFrontOfTheNoses)
{
    for (int n = 1; n <= kRunnerCount; ++n) {
        const Element& picture = kLayout[imageElement(n)];
        int above = 0;
        int below = 0;
        for (int k = 0; k <= 10; ++k) {
            const Element& bar = kLayout[at("Shape6", k)];
            // Upright bars are skipped; only the level ones can close off a stall's top or bottom.
            if (bar.height > bar.width)
                continue;
            // Adds 1 when the picture's edge lies within the bar's half-open height: a bar at y
            // 100 with height 30 covers 100 up to, but not including, 130. A total of 2 fails as
            // well as 0.
            above += bar.y <= picture.y && picture.y < bar.y + bar.height;
            below += bar.y <= picture.y + picture.height && picture.y + picture.height < bar.y + bar.height;
        }
        EXPECT_EQ(above, 1) << "runner " << n;
        EXPECT_EQ(below, 1) << "runner " << n;
    }
    const Element& front = kLayout[at("Shape6", 9)];
    const Element& picture = kLayout[imageElement(1)];
    // Bar 9 must straddle the left edge of the picture, starting before it and ending beyond it.
    EXPECT_LT(front.x, picture.x);
    EXPECT_GT(front.x + front.width, picture.x);
    EXPECT_LE(front.y, laneTop(1));
    EXPECT_GE(front.y + front.height, laneTop(kRunnerCount) + picture.height);
}

TEST(LayoutTest, OptionButtonsStandJustLeftOfTheGateInTheirRunnersLanes)
{
    for (int n = 1; n <= kRunnerCount; ++n) {
        const Element& option = kLayout[optionElement(n)];
        const Element& picture = kLayout[imageElement(n)];
        EXPECT_EQ(option.y, picture.y);
        EXPECT_LE(option.x + option.width, kLayout[at("Shape6", 9)].x);
        EXPECT_EQ(option.runner, n);
        EXPECT_TRUE(option.visible);
    }
}

TEST(LayoutTest, TheStretchLineIsHiddenAndBothLinesSpanTheTrack)
{
    EXPECT_FALSE(kLayout[at("Line2")].visible);
    EXPECT_TRUE(kLayout[at("Line1")].visible);
    SceneModel scene;
    EXPECT_EQ(scene.lineX1(Line::Finish), 720.0f);
    EXPECT_EQ(scene.lineX1(Line::Stretch), 4320.0f);
    for (std::string_view line : {"Line1", "Line2"}) {
        const Element& e = kLayout[at(line)];
        EXPECT_LT(e.y, laneTop(1));
        EXPECT_GE(e.y + e.height, kLayout[at("Shape2")].y);
    }
}

TEST(SceneModelTest, ReportsEachRealChangeWithTheRectangleBeforeIt)
{
    SceneModel scene;
    std::vector<std::pair<std::size_t, TwipRect>> changes;
    scene.setObserver([&](std::size_t e, const TwipRect& before) { changes.emplace_back(e, before); });
    scene.setImageLeft(3, 11100.5f);
    scene.setImageLeft(3, 11100.5f);
    scene.setGateBarVisible(4, false);
    scene.setGateBarVisible(4, false);
    // Already visible, so this must not be reported. With the two repeated calls above, five calls
    // leave two changes.
    scene.setCommandVisible(Command::Start, true);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].first, imageElement(3));
    EXPECT_EQ(changes[0].second, (TwipRect{11160, 2400, 750, 585}));
    EXPECT_EQ(scene.imageLeft(3), 11100.5f);
    EXPECT_EQ(changes[1].first, at("Shape6", 4));
#ifndef NDEBUG
    // Runners are 1 to 9 and the gate bars come from the table; anything else is a fault of
    // the caller's.
    EXPECT_DEATH(scene.setImageLeft(10, 0), "runner");
    // The count itself is the first index past the last bar. These death tests need assertions,
    // which NDEBUG removes.
    EXPECT_DEATH(scene.setGateBarVisible(kGateBarCount, false), "index");
#endif
}

} // namespace
