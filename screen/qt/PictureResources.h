#pragma once

// The runner pictures and where the icons live in the program's resources, and their sizes.
// Linking horserace_pictures is all it takes for these to resolve.

#include "screen/Layout.h"

#include <QImage>
#include <QString>

#include <array>
#include <cstdint>

namespace screen {

constexpr int kRunnerWidth = 50;
constexpr int kRunnerHeight = 39;
static_assert(kRunnerWidth * kTwipsPerPixel <= kRunnerPictureWidth
                  && kRunnerHeight * kTwipsPerPixel <= kRunnerPictureHeight,
              "a runner's picture fits the layout's picture box");
inline constexpr std::array kIconSizes{HORSERACE_ICON_SIZES};

// The runners' pictures, painted at build time: runner n's 0xffRRGGBB pixels at index n - 1,
// row by row.
extern const std::uint32_t kRunnerPixels[kRunnerCount][kRunnerWidth * kRunnerHeight];

// Runner n's picture, over the pixels above without a copy.
inline QImage runnerImage(int number)
{
    return QImage(reinterpret_cast<const uchar*>(kRunnerPixels[number - 1]), kRunnerWidth, kRunnerHeight,
                  kRunnerWidth * 4, QImage::Format_RGB32);
}

inline QString iconPath(int size)
{
    return QStringLiteral(":/pictures/icon%1.png").arg(size);
}

} // namespace screen
