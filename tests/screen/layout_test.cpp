// The launch layout: the relations between elements that the game's look depends on.

#include "screen/Layout.h"
#include "screen/SceneModel.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace screen;

// The index may be left out for items that appear only once, such as the finish line.
std::size_t at(Item item, int index = 0)
{
    return elementOf({item, index});
}

std::string nameOf(std::size_t i)
{
    return std::string(itemName(kLayout[i].id.item)) + " " + std::to_string(kLayout[i].id.index);
}

// Looking up each entry's id must lead back to that same entry. If two entries shared an id, the
// lookup could return only one of them and the other would fail.
TEST(LayoutTest, EveryElementAppearsOnce)
{
    for (std::size_t i = 0; i < kLayout.size(); ++i) {
        ASSERT_FALSE(itemName(kLayout[i].id.item).empty()) << "entry " << i;
        EXPECT_EQ(find(kLayout[i].id), i) << nameOf(i);
    }
}

// An element's place in the table is its place in the painting order, and later entries cover
// earlier ones. Bar 4 stands between runners 1 and 2, so it covers the first and is covered by the
// second; moving a table entry changes what hides what.
TEST(LayoutTest, FinishLineAndGateArePaintedOverTheRunnersButOneBarOnlyOverRunnerOne)
{
    const std::size_t lastRunner = at(Item::Runner, 9);
    EXPECT_LT(at(Item::Runner, 1), at(Item::GateBar, 4));
    EXPECT_LT(at(Item::GateBar, 4), at(Item::Runner, 2));
    EXPECT_GT(at(Item::FinishLine), lastRunner);
    for (int k : {0, 1, 2, 3, 5, 6, 7, 8, 9, 10})
        EXPECT_GT(at(Item::GateBar, k), lastRunner) << "bar " << k;
    // Buttons lie above everything painted.
    for (std::size_t i = 0; i < kLayout.size(); ++i) {
        const bool widget = kLayout[i].kind == Kind::PushButton || kLayout[i].kind == Kind::OptionButton;
        // Compared both ways: from the Start button on there are only buttons, and none comes
        // before it.
        EXPECT_EQ(widget, i >= at(Item::StartButton)) << nameOf(i);
    }
}

TEST(LayoutTest, GateBarsCrossTheTopAndBottomEdgeOfEveryStallAndCloseItInFrontOfTheNoses)
{
    for (int n = 1; n <= kRunnerCount; ++n) {
        const Element& picture = kLayout[runnerElement(n)];
        int above = 0;
        int below = 0;
        for (int k = 0; k <= 10; ++k) {
            const Element& bar = kLayout[at(Item::GateBar, k)];
            // Upright bars are taller than wide and are skipped; only the level ones can cross a
            // picture's top or bottom edge.
            if (bar.height > bar.width)
                continue;
            // Each comparison adds 0 or 1. A bar covers its own top but not its bottom, so an edge
            // where two bars meet is counted once.
            above += bar.y <= picture.y && picture.y < bar.y + bar.height;
            below += bar.y <= picture.y + picture.height && picture.y + picture.height < bar.y + bar.height;
        }
        EXPECT_EQ(above, 1) << "runner " << n;
        EXPECT_EQ(below, 1) << "runner " << n;
    }
    const Element& front = kLayout[at(Item::GateBar, 9)];
    const Element& picture = kLayout[runnerElement(1)];
    // Bar 9 begins left of the pictures and ends inside them, so it covers the noses, and it
    // reaches from the first lane's top to the bottom of the last picture.
    EXPECT_LT(front.x, picture.x);
    EXPECT_GT(front.x + front.width, picture.x);
    EXPECT_LE(front.y, laneTop(1));
    EXPECT_GE(front.y + front.height, laneTop(kRunnerCount) + picture.height);
}

TEST(LayoutTest, OptionButtonsStandJustLeftOfTheGateInTheirRunnersLanes)
{
    for (int n = 1; n <= kRunnerCount; ++n) {
        const Element& option = kLayout[optionElement(n)];
        const Element& picture = kLayout[runnerElement(n)];
        EXPECT_EQ(option.y, picture.y);
        // The option may touch the bar but not overlap it.
        EXPECT_LE(option.x + option.width, kLayout[at(Item::GateBar, 9)].x);
        EXPECT_EQ(option.runner(), n);
        EXPECT_TRUE(option.visible);
    }
}

TEST(LayoutTest, TheStretchLineIsHiddenAndBothLinesSpanTheTrack)
{
    EXPECT_FALSE(kLayout[at(Item::StretchLine)].visible);
    EXPECT_TRUE(kLayout[at(Item::FinishLine)].visible);
    SceneModel scene;
    // The race rules compare runner positions with these two values, so moving a line in the table
    // also moves the finish or the start of the cheer.
    EXPECT_EQ(scene.lineX(Line::Finish), 720.0f);
    EXPECT_EQ(scene.lineX(Line::Stretch), 4320.0f);
    for (Item line : {Item::FinishLine, Item::StretchLine}) {
        const Element& e = kLayout[at(line)];
        EXPECT_LT(e.y, laneTop(1));
        EXPECT_GE(e.y + e.height, kLayout[at(Item::LowerRail)].y);
    }
}

TEST(SceneModelTest, ReportsEachRealChangeWithTheRectangleBeforeIt)
{
    SceneModel scene;
    std::vector<std::pair<std::size_t, TwipRect>> changes;
    scene.setObserver([&](std::size_t e, const TwipRect& before) { changes.emplace_back(e, before); });
    scene.setRunnerLeft(3, 11100.5f);
    // The same position again is no change and must stay silent, like hiding a hidden bar or
    // showing the Start button that already shows. Of the five calls only two are reported.
    scene.setRunnerLeft(3, 11100.5f);
    scene.setGateBarVisible(4, false);
    scene.setGateBarVisible(4, false);
    scene.setButtonVisible(Button::Start, true);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].first, runnerElement(3));
    // The observer gets the old rectangle, with x still 11160, while the scene already answers
    // with the new position of 11100.5.
    EXPECT_EQ(changes[0].second, (TwipRect{11160, 2400, 750, 585}));
    EXPECT_EQ(scene.runnerLeft(3), 11100.5f);
    EXPECT_EQ(changes[1].first, at(Item::GateBar, 4));
#ifndef NDEBUG
    // Runners are 1 to 9 and the gate bars come from the table; anything else is a fault of
    // the caller's.
    EXPECT_DEATH(scene.setRunnerLeft(10, 0), "runner");
    // The count is one past the last bar, the nearest index that is out of range. These checks are
    // asserts, which exist only in builds without NDEBUG.
    EXPECT_DEATH(scene.setGateBarVisible(kGateBarCount, false), "index");
#endif
}

} // namespace
