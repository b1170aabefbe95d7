/*
 * Turns the art's runner data into the text of a C++ header with one table row per runner. Colours
 * become words by lightness when nearly grey and by nearest hue otherwise, and the marks split
 * into a single face mark and a count of socks. An unknown face mark throws, so no text is
 * returned.
 */
#include "SpokenLooks.h"

#include <QColor>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace pictures {

QString colourWord(QRgb colour)
{
    const QColor c = QColor::fromRgb(colour);
    const double hi = std::max({c.redF(), c.greenF(), c.blueF()});
    const double lo = std::min({c.redF(), c.greenF(), c.blueF()});
    // Channels closer than 0.2 count as grey, and the brightest one picks the word: 128, 128, 128
    // gives 0.5 and so 灰色.
    if (hi - lo < 0.2)
        return hi > 0.8 ? QStringLiteral("白") : hi < 0.25 ? QStringLiteral("黒") : QStringLiteral("灰色");
    // Qt reports hue -1 for a colour without one; the clamp keeps the angle at 0 or above.
    const double hue = std::max(0.0, double(c.hueF())) * 360.0;
    static const std::array<std::pair<double, const char*>, 9> hues{{{0, "赤"},
                                                                     {30, "橙色"},
                                                                     {50, "黄色"},
                                                                     {120, "緑"},
                                                                     {195, "水色"},
                                                                     {215, "青"},
                                                                     {270, "紫"},
                                                                     {325, "桃色"},
                                                                     {360, "赤"}}};
    // Red stands at both 0 and 360 because hue is a circle: 350 is 10 from the last entry but 25
    // from 325. On a tie the earlier entry wins, so 40 gives 橙色.
    const auto nearest = std::min_element(hues.begin(), hues.end(), [hue](const auto& a, const auto& b) {
        return std::abs(a.first - hue) < std::abs(b.first - hue);
    });
    return QString::fromUtf8(nearest->second);
}

namespace {

// The recipe's lower-case word as the enumerator it names: "chestnut" -> "Chestnut".
QString enumerator(const QString& word)
{
    return word.left(1).toUpper() + word.mid(1);
}

QString faceMarkOf(const RunnerLook& look)
{
    static const QStringList faces{QStringLiteral("star"), QStringLiteral("blaze"), QStringLiteral("snip")};
    QString face = QStringLiteral("None");
    for (const QString& mark : look.marks) {
        // Socks are counted separately in runnerLooksHeader, so they must not reach the check that
        // throws.
        if (mark.endsWith(QStringLiteral("-sock")))
            continue;
        if (!faces.contains(mark))
            throw ArtError(
                QStringLiteral("runner %1: no spoken word for the mark %2").arg(look.number).arg(mark).toStdString());
        // With several face marks, the last one listed is kept.
        face = enumerator(mark);
    }
    return face;
}

} // namespace

QByteArray runnerLooksHeader(const ArtSource& art)
{
    QString text
        = QStringLiteral("#pragma once\n"
                         "// Written by horserace_picture_maker from assets/pictures/art/recipe.txt; edit the recipe.\n"
                         "#include \"screen/RunnerLook.h\"\n"
                         "namespace screen {\n"
                         "constexpr std::array<RunnerLook, kRunnerCount> kRunnerLooks{{\n");
    for (int number : art.runnerNumbers()) {
        const RunnerLook& look = art.runner(number);
        const auto socks = std::count_if(look.marks.begin(), look.marks.end(),
                                         [](const QString& mark) { return mark.endsWith(QStringLiteral("-sock")); });
        // The values must follow the field order of RunnerLook. The first call fills %1 to %4
        // together, leaving %5 for the sock count.
        text += QStringLiteral("    {Coat::%1, HeadGear::%2, \"%3\", FaceMark::%4, %5},\n")
                    .arg(enumerator(look.coat),
                         look.gear == HeadGear::Hood ? QStringLiteral("Hood") : QStringLiteral("Bridle"),
                         colourWord(look.gearColours.value('G')), faceMarkOf(look))
                    .arg(socks);
    }
    text += QStringLiteral("}};\n} // namespace screen\n");
    return text.toUtf8();
}

} // namespace pictures
