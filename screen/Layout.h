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

struct Font {
    double points = 9.0;
    bool bold = false;
};

// Names are the element names of the form; members of an indexed array share a name and
// carry their index.
struct Element {
    std::string_view name;
    int index = -1;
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
    // Runner number for pictures and option buttons, 0 otherwise.
    int runner = 0;
    // Position in the tab order, or -1 for elements that never take the focus.
    int tabIndex = -1;
};

// The runners' lanes: runner n's picture and option button stand at this y.
constexpr int laneTop(int runner)
{
    return 1200 + 600 * (runner - 1);
}

constexpr int kClientWidth = 11880;
constexpr int kClientHeight = 8085;
constexpr std::string_view kWindowCaption = "Form1";
// The caption of the message boxes.
constexpr std::string_view kApplicationTitle = "競馬予想";

namespace detail {

constexpr std::string_view kImageNames[]
    = {"Image1", "Image2", "Image3", "Image4", "Image5", "Image6", "Image7", "Image8", "Image9"};
constexpr std::string_view kOptionNames[]
    = {"Option1", "Option2", "Option3", "Option4", "Option5", "Option6", "Option7", "Option8", "Option9"};

constexpr Element picture(int runner)
{
    Element e{kImageNames[runner - 1], -1, Kind::Picture, 11160, laneTop(runner), 750, 585};
    e.fill = kFieldGreen;
    e.runner = runner;
    return e;
}

constexpr Element option(int runner)
{
    constexpr std::string_view captions[] = {"１番", "２番", "３番", "４番", "５番", "６番", "７番", "８番", "９番"};
    Element e{kOptionNames[runner - 1], -1, Kind::OptionButton, 10200, laneTop(runner), 735, 495};
    e.fill = kFieldGreen;
    e.caption = captions[runner - 1];
    e.runner = runner;
    e.tabIndex = runner;
    return e;
}

constexpr Element rectangle(std::string_view name, int index, int x, int y, int w, int h, Rgb fill = kWindowColour)
{
    Element e{name, index, Kind::Rectangle, x, y, w, h};
    e.fill = fill;
    return e;
}

// The gate bars' positions, by index of the Shape6 array.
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
    return rectangle("Shape6", index, kGateX, bar.y, bar.width, bar.height, kGateGrey);
}

constexpr int kPostsPerRail = 16;

constexpr Element post(int index)
{
    const int k = index % kPostsPerRail;
    const int y = index < kPostsPerRail ? 840 : 6840;
    return rectangle("Shape3", index, 600 + 720 * k, y, 135, 255);
}

constexpr Element line(std::string_view name, int x, bool visible)
{
    Element e{name, -1, Kind::Line, x, 1080, 0, 6600 - 1080};
    e.fore = kFinishRed;
    e.visible = visible;
    return e;
}

constexpr Element label(std::string_view name, int x, int width, std::string_view caption, double points, int tabIndex)
{
    Element e{name, -1, Kind::Label, x, 120, width, 375};
    e.fore = kFinishRed;
    e.caption = caption;
    e.font = {points, true};
    e.tabIndex = tabIndex;
    return e;
}

constexpr Element button(std::string_view name, std::string_view caption, bool visible, int tabIndex)
{
    Element e{name, -1, Kind::PushButton, 5640, 7560, 1095, 375};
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
    t[i++] = line("Line1", 720, true);
    t[i++] = rectangle("Shape1", -1, 0, 600, 11895, 255);
    t[i++] = rectangle("Shape2", -1, 0, 6600, 11895, 255);
    for (int k = 0; k < 2 * kPostsPerRail; ++k)
        t[i++] = post(k);
    // The stretch line is never painted; the pace rule reads its position.
    t[i++] = line("Line2", 4320, false);
    for (int k : {0, 1, 2, 3, 5, 6, 7, 8, 9, 10})
        t[i++] = gateBar(k);
    t[i++] = rectangle("Shape5", -1, 600, 480, 135, 135);
    t[i++] = label("Label1", 4080, 375, "２", 18.0, 11);
    t[i++] = rectangle("Shape4", -1, 4200, 480, 135, 135);
    t[i++] = label("Label2", 240, 855, "GOAL", 15.75, 12);
    // The buttons lie above every painted element.
    t[i++] = button("Command1", "スタート", true, 0);
    t[i++] = button("Command2", "終了", false, 10);
    for (int n = 1; n <= kRunnerCount; ++n)
        t[i++] = option(n);
    if (i != t.size())
        throw "the layout's size does not match its elements";
    return t;
}

} // namespace detail

// Back to front.
inline constexpr auto kLayout = detail::buildLayout();

// The table position of an element, or nullopt if there is none of that name and index.
constexpr std::optional<std::size_t> find(std::string_view name, int index = -1)
{
    for (std::size_t i = 0; i < kLayout.size(); ++i) {
        if (kLayout[i].name == name && kLayout[i].index == index)
            return i;
    }
    return std::nullopt;
}

constexpr std::size_t indexOf(std::string_view name, int index = -1)
{
    return find(name, index).value();
}

// The scene's named things, by what they are to the race.
enum class Command { Start, Quit };
enum class Line { Finish, Stretch };
constexpr int kGateBarCount = static_cast<int>(detail::kGateBars.size());

constexpr std::size_t imageElement(int runner)
{
    return indexOf(detail::kImageNames[runner - 1]);
}
constexpr std::size_t optionElement(int runner)
{
    return indexOf(detail::kOptionNames[runner - 1]);
}
constexpr std::size_t commandElement(Command command)
{
    return indexOf(command == Command::Start ? "Command1" : "Command2");
}
constexpr std::size_t lineElement(Line line)
{
    return indexOf(line == Line::Finish ? "Line1" : "Line2");
}
constexpr std::size_t gateBarElement(int index)
{
    return indexOf("Shape6", index);
}

// The tab order runs from Start through the options in lane order to Quit, then the labels.
static_assert(
    [] {
        int expected = 0;
        if (kLayout[indexOf("Command1")].tabIndex != expected++)
            return false;
        for (int n = 1; n <= kRunnerCount; ++n) {
            if (kLayout[optionElement(n)].tabIndex != expected++)
                return false;
        }
        return kLayout[indexOf("Command2")].tabIndex == expected && kLayout[indexOf("Label1")].tabIndex == expected + 1
            && kLayout[indexOf("Label2")].tabIndex == expected + 2;
    }(),
    "tab order");

} // namespace screen
