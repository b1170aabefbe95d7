// What a screen reader is told in words: the runners' descriptions, as generated from the art
// recipe (coat, white markings, head gear and its colour, what a sighted player sees), and the
// pick said after a verdict.

#include "screen/Descriptions.h"

#include <gtest/gtest.h>

#include <string_view>
#include <utility>

namespace {

using namespace screen;

TEST(DescriptionsTest, ADescriptionGivesTheNumberCoatMarkingsAndHeadGear)
{
    EXPECT_EQ(runnerName(1), "１番の馬");
    // Each kind of recipe line: a face mark, none, two socks and a mark, a hood with one sock,
    // socks alone.
    EXPECT_EQ(runnerDescription(1), "１番、鹿毛、流星、赤の頭絡。紺のゼッケンに黄色の番号。");
    EXPECT_EQ(runnerDescription(2), "２番、芦毛、青の頭絡。紺のゼッケンに黄色の番号。");
    EXPECT_EQ(runnerDescription(3), "３番、栗毛、鼻白、白い脚２本、白の頭絡。紺のゼッケンに黄色の番号。");
    EXPECT_EQ(runnerDescription(5), "５番、黒鹿毛、鼻白、白い脚１本、桃色のメンコ。紺のゼッケンに黄色の番号。");
    EXPECT_EQ(runnerDescription(9), "９番、青毛、白い脚２本、白のメンコ。紺のゼッケンに黄色の番号。");
}

TEST(DescriptionsTest, ThePickIsSaidByItsRunnersNumberOrAsNone)
{
    const std::pair<int, std::string_view> cases[] = {
        {1, "予想は１番でした。"},
        {3, "予想は３番でした。"},
        {9, "予想は９番でした。"},
        {0, "予想はありませんでした。"},
    };
    for (const auto& [picked, said] : cases)
        EXPECT_EQ(pickStatement(picked), said) << "picked " << picked;
}

} // namespace
