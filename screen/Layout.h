#pragma once

// The track scene as it stands at launch: every element of the window, back to front, with
// its position and size in twips, its colours, caption and font. Both the painter and the
// tests read this one table; nothing about the scene's geometry lives anywhere else.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace screen {

// One logical pixel is 15 twips (1/1440 inch at 96 dpi).
constexpr int kTwipsPerPixel = 15;
constexpr int kRunnerCount = 9;

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend constexpr bool operator==(Rgb, Rgb) = default;
};

// Colours are given as the form designer writes them: &H00BBGGRR&.
constexpr Rgb fromBgr(std::uint32_t bgr)
{
    return {static_cast<std::uint8_t>(bgr & 0xFF), static_cast<std::uint8_t>((bgr >> 8) & 0xFF),
            static_cast<std::uint8_t>((bgr >> 16) & 0xFF)};
}

constexpr Rgb kFieldGreen = fromBgr(0x0000FF00);
constexpr Rgb kFinishRed = fromBgr(0x000000FF);
constexpr Rgb kGateGrey = fromBgr(0x00C0C0C0);
// The system window and window-text colours of the standard scheme.
constexpr Rgb kWindowColour{255, 255, 255};
constexpr Rgb kWindowTextColour{0, 0, 0};

enum class Kind { Picture, Rectangle, Line, Label, PushButton, OptionButton };

// What each element is to the race. Members of a family carry their index: the runner
// number for runners and their option buttons, the bar or post number for the gate's bars
// and the rails' posts.
enum class Item {
    Runner,
    GateBar,
    FinishLine,
    UpperRail,
    LowerRail,
    RailPost,
    StretchLine,
    GoalPost,
    StretchMarker,
    StretchPost,
    GoalSign,
    StartButton,
    QuitButton,
    RunnerOption,
};

struct ElementId {
    Item item = Item::UpperRail;
    int index = 0;
    friend constexpr bool operator==(ElementId, ElementId) = default;
};

constexpr std::array<Item, 14> kAllItems{Item::Runner,        Item::GateBar,     Item::FinishLine,  Item::UpperRail,
                                         Item::LowerRail,     Item::RailPost,    Item::StretchLine, Item::GoalPost,
                                         Item::StretchMarker, Item::StretchPost, Item::GoalSign,    Item::StartButton,
                                         Item::QuitButton,    Item::RunnerOption};

// An item's name in messages and in the test scripts' terms ("gate-bar 3", "option 5").
constexpr std::string_view itemName(Item item)
{
    switch (item) {
    case Item::Runner:
        return "runner";
    case Item::GateBar:
        return "gate-bar";
    case Item::FinishLine:
        return "finish-line";
    case Item::UpperRail:
        return "upper-rail";
    case Item::LowerRail:
        return "lower-rail";
    case Item::RailPost:
        return "rail-post";
    case Item::StretchLine:
        return "stretch-line";
    case Item::GoalPost:
        return "goal-post";
    case Item::StretchMarker:
        return "stretch-marker";
    case Item::StretchPost:
        return "stretch-post";
    case Item::GoalSign:
        return "goal-sign";
    case Item::StartButton:
        return "start";
    case Item::QuitButton:
        return "quit";
    case Item::RunnerOption:
        return "option";
    }
    return {};
}

struct Font {
    double points = 9.0;
    bool bold = false;
};

struct Element {
    ElementId id;
    Kind kind = Kind::Rectangle;
    // Top-left corner and size in twips. A line runs from (x, y) to (x + width, y + height).
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    Rgb fill = kWindowColour;
    Rgb fore = kWindowTextColour;
    bool visible = true;
    std::string_view caption = {};
    Font font = {};
    // Position in the tab order, or -1 for elements that never take the focus.
    int tabIndex = -1;

    // Runner number for pictures and option buttons, 0 otherwise.
    constexpr int runner() const { return id.item == Item::Runner || id.item == Item::RunnerOption ? id.index : 0; }
};

// The runners' lanes: runner n's picture and option button stand at this y.
constexpr int laneTop(int runner)
{
    return 1200 + 600 * (runner - 1);
}

constexpr int kClientWidth = 11880;
constexpr int kClientHeight = 8085;
// The window's caption, as the player has always seen it.
constexpr std::string_view kWindowCaption = "Form1";
// The caption of the message boxes.
constexpr std::string_view kApplicationTitle = "競馬予想";

// A runner's picture: the art is drawn to fit this box.
constexpr int kRunnerPictureWidth = 750;
constexpr int kRunnerPictureHeight = 585;

namespace detail {

constexpr Element picture(int runner)
{
    Element e{{Item::Runner, runner}, Kind::Picture, 11160, laneTop(runner), kRunnerPictureWidth, kRunnerPictureHeight};
    e.fill = kFieldGreen;
    return e;
}

constexpr Element option(int runner)
{
    constexpr std::string_view captions[] = {"１番", "２番", "３番", "４番", "５番", "６番", "７番", "８番", "９番"};
    Element e{{Item::RunnerOption, runner}, Kind::OptionButton, 10200, laneTop(runner), 735, 495};
    e.fill = kFieldGreen;
    e.caption = captions[runner - 1];
    e.tabIndex = runner;
    return e;
}

constexpr Element rectangle(ElementId id, int x, int y, int w, int h, Rgb fill = kWindowColour)
{
    Element e{id, Kind::Rectangle, x, y, w, h};
    e.fill = fill;
    return e;
}

// The gate bars' places, by bar number. Bars 0 to 8 and 10 bound the stalls; bar 9 closes
// them in front of the runners' noses.
struct GateBar {
    int y;
    int width;
    int height;
};
constexpr std::array<GateBar, 11> kGateBars{{{1080, 855, 135},
                                             {5280, 855, 135},
                                             {4080, 855, 135},
                                             {2880, 855, 135},
                                             {1680, 855, 135},
                                             {2280, 855, 135},
                                             {5880, 855, 135},
                                             {3480, 855, 135},
                                             {4680, 855, 135},
                                             {1200, 135, 5415},
                                             {6480, 855, 135}}};
constexpr int kGateX = 11040;

constexpr Element gateBar(int index)
{
    const GateBar bar = kGateBars[static_cast<std::size_t>(index)];
    return rectangle({Item::GateBar, index}, kGateX, bar.y, bar.width, bar.height, kGateGrey);
}

constexpr int kPostsPerRail = 16;

constexpr Element post(int index)
{
    const int k = index % kPostsPerRail;
    const int y = index < kPostsPerRail ? 840 : 6840;
    return rectangle({Item::RailPost, index}, 600 + 720 * k, y, 135, 255);
}

constexpr Element line(Item item, int x, bool visible)
{
    Element e{{item}, Kind::Line, x, 1080, 0, 6600 - 1080};
    e.fore = kFinishRed;
    e.visible = visible;
    return e;
}

constexpr Element label(Item item, int x, int width, std::string_view caption, double points, int tabIndex)
{
    Element e{{item}, Kind::Label, x, 120, width, 375};
    e.fore = kFinishRed;
    e.caption = caption;
    e.font = {points, true};
    e.tabIndex = tabIndex;
    return e;
}

constexpr Element button(Item item, std::string_view caption, bool visible, int tabIndex)
{
    Element e{{item}, Kind::PushButton, 5640, 7560, 1095, 375};
    e.caption = caption;
    e.visible = visible;
    e.tabIndex = tabIndex;
    return e;
}

constexpr auto buildLayout()
{
    constexpr std::size_t count = kRunnerCount // pictures
        + kGateBars.size() + 2 /* lines */ + 2 /* rails */ + 2 * kPostsPerRail + 2 /* post squares */
        + 2 /* labels */ + 2 /* push buttons */ + kRunnerCount /* option buttons */;
    std::array<Element, count> t{};
    std::size_t i = 0;
    t[i++] = picture(1);
    // This one bar lies behind the later runners and in front of runner 1 only.
    t[i++] = gateBar(4);
    for (int n = 2; n <= kRunnerCount; ++n)
        t[i++] = picture(n);
    t[i++] = line(Item::FinishLine, 720, true);
    t[i++] = rectangle({Item::UpperRail}, 0, 600, 11895, 255);
    t[i++] = rectangle({Item::LowerRail}, 0, 6600, 11895, 255);
    for (int k = 0; k < 2 * kPostsPerRail; ++k)
        t[i++] = post(k);
    // The stretch line is never painted; the pace rule reads its position.
    t[i++] = line(Item::StretchLine, 4320, false);
    for (int k : {0, 1, 2, 3, 5, 6, 7, 8, 9, 10})
        t[i++] = gateBar(k);
    t[i++] = rectangle({Item::GoalPost}, 600, 480, 135, 135);
    t[i++] = label(Item::StretchMarker, 4080, 375, "２", 18.0, 11);
    t[i++] = rectangle({Item::StretchPost}, 4200, 480, 135, 135);
    t[i++] = label(Item::GoalSign, 240, 855, "GOAL", 15.75, 12);
    // The buttons lie above every painted element.
    t[i++] = button(Item::StartButton, "スタート", true, 0);
    t[i++] = button(Item::QuitButton, "終了", false, 10);
    for (int n = 1; n <= kRunnerCount; ++n)
        t[i++] = option(n);
    if (i != t.size())
        throw "the layout's size does not match its elements";
    return t;
}

} // namespace detail

// Back to front.
inline constexpr auto kLayout = detail::buildLayout();

// The table position of an element, or nullopt if the layout has none with that id.
constexpr std::optional<std::size_t> find(ElementId id)
{
    for (std::size_t i = 0; i < kLayout.size(); ++i) {
        if (kLayout[i].id == id)
            return i;
    }
    return std::nullopt;
}

// The table position of an element the layout is known to hold; a wrong id in a constant
// expression fails the build.
constexpr std::size_t elementOf(ElementId id)
{
    const auto i = find(id);
    if (!i)
        throw "no such element in the layout";
    return *i;
}

// The scene's named things, by what they are to the race.
enum class Button { Start, Quit };
enum class Line { Finish, Stretch };
constexpr int kGateBarCount = static_cast<int>(detail::kGateBars.size());
constexpr int kRailPostCount = 2 * detail::kPostsPerRail;

constexpr std::size_t runnerElement(int runner)
{
    return elementOf({Item::Runner, runner});
}
constexpr std::size_t optionElement(int runner)
{
    return elementOf({Item::RunnerOption, runner});
}
constexpr std::size_t buttonElement(Button button)
{
    return elementOf({button == Button::Start ? Item::StartButton : Item::QuitButton});
}
constexpr std::size_t lineElement(Line line)
{
    return elementOf({line == Line::Finish ? Item::FinishLine : Item::StretchLine});
}
constexpr std::size_t gateBarElement(int index)
{
    return elementOf({Item::GateBar, index});
}

// The tab order runs from Start through the options in lane order to Quit, then the labels.
static_assert(
    [] {
        int expected = 0;
        if (kLayout[buttonElement(Button::Start)].tabIndex != expected++)
            return false;
        for (int n = 1; n <= kRunnerCount; ++n) {
            if (kLayout[optionElement(n)].tabIndex != expected++)
                return false;
        }
        return kLayout[buttonElement(Button::Quit)].tabIndex == expected
            && kLayout[elementOf({Item::StretchMarker})].tabIndex == expected + 1
            && kLayout[elementOf({Item::GoalSign})].tabIndex == expected + 2;
    }(),
    "tab order");

} // namespace screen
