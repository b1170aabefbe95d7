#pragma once

// Where the runner and icon pictures live in the program's resources, and their sizes.
// Linking horserace_pictures is all it takes for these paths to resolve.

#include <QString>

#include <array>

namespace horserace::pictures {

constexpr int kRunnerCount = 9;
constexpr int kRunnerWidth = 50;
constexpr int kRunnerHeight = 39;
constexpr std::array<int, 5> kIconSizes{16, 32, 48, 64, 128};

inline QString runnerPath(int number)
{
    return QStringLiteral(":/pictures/runner%1.png").arg(number);
}

inline QString iconPath(int size)
{
    return QStringLiteral(":/pictures/icon%1.png").arg(size);
}

} // namespace horserace::pictures
