// Prints what the real-window tests need to know of the launch scene, as one JSON object, so
// that they click, probe and search where and for what the game itself puts there rather than
// at typed numbers and names:
//
//   {"caption": window caption, "title": message boxes' caption,
//    "colours": {"field", "finish", "gate", "window", "text": [r, g, b]},
//    "client": [width, height],
//    "elements": [{"item", "index", "rect": [x, y, width, height], "fill", "fore", "caption"}]}
//
// Places are logical pixels in the window's client area; items are named as
// screen::itemName() names them (start, quit, option 3, runner 3, gate-bar 9, ...).

#include "screen/Layout.h"
#include "screen/qt/DevicePixels.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace {

// The layout's strings are UTF-8 literals of the game's own; only the characters JSON
// reserves need escaping.
std::string quoted(std::string_view text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + '"';
}

std::string rgb(screen::Rgb c)
{
    return "[" + std::to_string(c.red) + ", " + std::to_string(c.green) + ", " + std::to_string(c.blue) + "]";
}

QRect pixels(int x, int y, int width, int height)
{
    return screen::toPixels(screen::TwipRect{static_cast<float>(x), static_cast<float>(y), static_cast<float>(width),
                                             static_cast<float>(height)});
}

} // namespace

int main()
{
    const QRect client = pixels(0, 0, screen::kClientWidth, screen::kClientHeight);
    std::printf("{\"caption\": %s, \"title\": %s,\n", quoted(screen::kWindowCaption).c_str(),
                quoted(screen::kApplicationTitle).c_str());
    std::printf(" \"colours\": {\"field\": %s, \"finish\": %s, \"gate\": %s, \"window\": %s, \"text\": %s},\n",
                rgb(screen::kFieldGreen).c_str(), rgb(screen::kFinishRed).c_str(), rgb(screen::kGateGrey).c_str(),
                rgb(screen::kWindowColour).c_str(), rgb(screen::kWindowTextColour).c_str());
    std::printf(" \"client\": [%d, %d],\n \"elements\": [", client.width(), client.height());
    const char* separator = "\n";
    for (const screen::Element& e : screen::kLayout) {
        const QRect r = pixels(e.x, e.y, e.width, e.height);
        std::printf("%s  {\"item\": %s, \"index\": %d, \"rect\": [%d, %d, %d, %d], \"fill\": %s, \"fore\": %s, "
                    "\"caption\": %s}",
                    separator, quoted(screen::itemName(e.id.item)).c_str(), e.id.index, r.left(), r.top(), r.width(),
                    r.height(), rgb(e.fill).c_str(), rgb(e.fore).c_str(), quoted(e.caption).c_str());
        separator = ",\n";
    }
    std::printf("\n]}\n");
    return 0;
}
