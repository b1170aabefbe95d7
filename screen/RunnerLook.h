#pragma once

// What a runner looks like, in the words a screen reader is told. The looks themselves,
// kRunnerLooks in screen/RunnerLooks.h, are written at build time from the art recipe the
// pictures are painted from (assets/pictures/art/recipe.txt).

#include "screen/Layout.h"

#include <array>
#include <string_view>

namespace screen {

enum class Coat { Bay, Grey, Chestnut, Brown, Black };
enum class HeadGear { Bridle, Hood };
// The white on the face: none, a star on the forehead, a blaze down the face, a snip on the
// muzzle.
enum class FaceMark { None, Star, Blaze, Snip };

struct RunnerLook {
    Coat coat = Coat::Bay;
    HeadGear gear = HeadGear::Bridle;
    // A colour word, followed by "の" in a description.
    std::string_view gearColour;
    FaceMark face = FaceMark::None;
    // Legs white from the fetlock down.
    int whiteSocks = 0;
};

} // namespace screen
