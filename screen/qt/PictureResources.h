#pragma once

// Where the runner and icon pictures live in the program's resources, and their sizes.
// Linking horserace_pictures is all it takes for these paths to resolve.

#include "screen/Layout.h"

#include <QString>

#include <array>

namespace screen {

constexpr int kRunnerWidth = 50;
constexpr int kRunnerHeight = 39;
static_assert(kRunnerWidth * kTwipsPerPixel <= kRunnerPictureWidth
                  && kRunnerHeight * kTwipsPerPixel <= kRunnerPictureHeight,
              "a runner's picture fits the layout's picture box");
inline constexpr std::array kIconSizes{HORSERACE_ICON_SIZES};

inline QString runnerPath(int number)
{
    return QStringLiteral(":/pictures/runner%1.png").arg(number);
}

inline QString iconPath(int size)
{
    return QStringLiteral(":/pictures/icon%1.png").arg(size);
}

} // namespace screen
