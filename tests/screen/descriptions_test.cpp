// The runners' descriptions for a screen reader against the art recipe the pictures are
// painted from: coat, white markings, head gear and its colour must be what a sighted player
// sees.

#include "screen/Descriptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

namespace {

using namespace screen;

struct RecipeRunner {
    std::string coat;
    std::string gear;
    std::vector<std::string> marks;
    std::map<char, std::string> colours;
};

std::map<int, RecipeRunner> readRecipe()
{
    std::ifstream in(HORSERACE_ART_DIR "/recipe.txt");
    std::map<int, RecipeRunner> runners;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string keyword;
        int n = 0;
        RecipeRunner r;
        if (!(words >> keyword) || keyword != "runner" || !(words >> n >> r.coat >> r.gear))
            continue;
        for (std::string word; words >> word;) {
            if (word.size() == 8 && word[1] == '=')
                r.colours[word[0]] = word.substr(2);
            else
                r.marks.push_back(word);
        }
        runners[n] = r;
    }
    return runners;
}

// The colour word a painter would use for an rrggbb value.
std::string colourWord(const std::string& hex)
{
    const long value = std::stol(hex, nullptr, 16);
    const double r = ((value >> 16) & 0xFF) / 255.0;
    const double g = ((value >> 8) & 0xFF) / 255.0;
    const double b = (value & 0xFF) / 255.0;
    const double hi = std::max({r, g, b});
    const double lo = std::min({r, g, b});
    if (hi - lo < 0.2)
        return hi > 0.8 ? "白" : hi < 0.25 ? "黒" : "灰色";
    double hue = hi == r ? 60 * std::fmod((g - b) / (hi - lo), 6.0)
        : hi == g        ? 60 * ((b - r) / (hi - lo) + 2)
                         : 60 * ((r - g) / (hi - lo) + 4);
    if (hue < 0)
        hue += 360;
    const std::pair<double, const char*> hues[] = {{0, "赤"},   {30, "橙色"}, {50, "黄色"},  {120, "緑"}, {195, "水色"},
                                                   {215, "青"}, {270, "紫"},  {325, "桃色"}, {360, "赤"}};
    const auto nearest = std::min_element(std::begin(hues), std::end(hues), [hue](const auto& a, const auto& b) {
        return std::abs(a.first - hue) < std::abs(b.first - hue);
    });
    return nearest->second;
}

TEST(DescriptionsTest, ColourWordsNameTheirColours)
{
    EXPECT_EQ(colourWord("e8202c"), "赤");
    EXPECT_EQ(colourWord("2c8cff"), "青");
    EXPECT_EQ(colourWord("f4f4f4"), "白");
    EXPECT_EQ(colourWord("1c1c1c"), "黒");
    EXPECT_EQ(colourWord("14b4e6"), "水色");
}

TEST(DescriptionsTest, EveryRunnersLookIsTheOneItsPictureIsPaintedWith)
{
    const std::map<int, RecipeRunner> recipe = readRecipe();
    ASSERT_EQ(recipe.size(), static_cast<std::size_t>(kRunnerCount));
    const std::map<std::string, Coat> coats{{"bay", Coat::Bay},
                                            {"grey", Coat::Grey},
                                            {"chestnut", Coat::Chestnut},
                                            {"brown", Coat::Brown},
                                            {"black", Coat::Black}};
    const std::map<std::string, FaceMark> faces{
        {"star", FaceMark::Star}, {"blaze", FaceMark::Blaze}, {"snip", FaceMark::Snip}};
    for (int n = 1; n <= kRunnerCount; ++n) {
        const RecipeRunner& painted = recipe.at(n);
        const RunnerLook& told = kRunnerLooks[static_cast<std::size_t>(n - 1)];
        EXPECT_EQ(coats.at(painted.coat), told.coat) << "runner " << n;
        EXPECT_EQ(painted.gear == "hood" ? HeadGear::Hood : HeadGear::Bridle, told.gear) << "runner " << n;
        EXPECT_EQ(colourWord(painted.colours.at('G')), told.gearColour) << "runner " << n;
        FaceMark face = FaceMark::None;
        int socks = 0;
        for (const std::string& mark : painted.marks) {
            if (mark.ends_with("-sock"))
                ++socks;
            else
                face = faces.at(mark);
        }
        EXPECT_EQ(face, told.face) << "runner " << n;
        EXPECT_EQ(socks, told.whiteSocks) << "runner " << n;
    }
}

TEST(DescriptionsTest, ADescriptionGivesTheNumberCoatAndHeadGear)
{
    EXPECT_EQ(runnerName(1), "１番の馬");
    EXPECT_EQ(runnerDescription(1), "１番、鹿毛、流星、赤の頭絡。紺のゼッケンに黄色の番号。");
    EXPECT_EQ(runnerDescription(2), "２番、芦毛、青の頭絡。紺のゼッケンに黄色の番号。");
    EXPECT_EQ(runnerDescription(9), "９番、青毛、白い脚２本、白のメンコ。紺のゼッケンに黄色の番号。");
}

} // namespace
