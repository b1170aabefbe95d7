// Prints the centre of an element of the launch layout in the window, in pixels, as "x y",
// or with --rect its rectangle as "x y width height", so that the real-window tests click
// and probe where the window puts things rather than at typed numbers.
//
//   layout_point [--rect] <item> [index]
//
// The items are named as screen::itemName() names them: start, quit, option 3, runner 3,
// gate-bar 9, finish-line, ...

#include "screen/Layout.h"
#include "screen/qt/DevicePixels.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

int main(int argc, char** argv)
{
    const bool rect = argc > 1 && std::strcmp(argv[1], "--rect") == 0;
    if (rect) {
        --argc;
        ++argv;
    }
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: layout_point [--rect] <item> [index]\n");
        return 2;
    }
    const int index = argc == 3 ? std::atoi(argv[2]) : 0;
    std::optional<std::size_t> element;
    for (screen::Item item : screen::kAllItems) {
        if (screen::itemName(item) == argv[1])
            element = screen::find({item, index});
    }
    if (!element) {
        std::fprintf(stderr, "layout_point: no element %s %d in the layout\n", argv[1], index);
        return 1;
    }
    const screen::Element& e = screen::kLayout[*element];
    const QRect r = screen::toPixels(screen::TwipRect{static_cast<float>(e.x), static_cast<float>(e.y),
                                                      static_cast<float>(e.width), static_cast<float>(e.height)});
    if (rect) {
        std::printf("%d %d %d %d\n", r.left(), r.top(), r.width(), r.height());
        return 0;
    }
    // A line's rectangle has no width; its centre is still on the line.
    std::printf("%d %d\n", r.left() + r.width() / 2, r.top() + r.height() / 2);
    return 0;
}
