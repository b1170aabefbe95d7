#pragma once

// The WCAG contrast ratio of two colours, 1 to 21, and with it how well a picture's silhouette
// stands out from the field: the ratio between each pixel on the silhouette's edge and the
// field colour around it. The focus frame's tests measure it too.

#include "screen/Layout.h"

#include <QImage>

#include <algorithm>
#include <cmath>

namespace pictures {

// The window's green, which every picture's background matches exactly.
constexpr QRgb kFieldGreen = qRgb(screen::kFieldGreen.red, screen::kFieldGreen.green, screen::kFieldGreen.blue);

inline double relativeLuminance(QRgb colour)
{
    const auto linear = [](int channel) {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(qRed(colour)) + 0.7152 * linear(qGreen(colour)) + 0.0722 * linear(qBlue(colour));
}

inline double contrastRatio(QRgb a, QRgb b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

struct EdgeContrast {
    double minimum = 0.0;
    double mean = 0.0;
    int pixels = 0;
    QPoint weakest;
};

// Edge pixels are those not of the field colour with a field pixel above, below or beside them.
inline EdgeContrast edgeContrast(const QImage& image, QRgb field)
{
    const auto isField = [&](int x, int y) {
        return x < 0 || y < 0 || x >= image.width() || y >= image.height()
            || (image.pixel(x, y) & 0xffffffu) == (field & 0xffffffu);
    };
    EdgeContrast result;
    double sum = 0.0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (isField(x, y) || !(isField(x - 1, y) || isField(x + 1, y) || isField(x, y - 1) || isField(x, y + 1)))
                continue;
            const double ratio = contrastRatio(image.pixel(x, y), field);
            if (result.pixels == 0 || ratio < result.minimum) {
                result.minimum = ratio;
                result.weakest = QPoint(x, y);
            }
            sum += ratio;
            ++result.pixels;
        }
    }
    result.mean = result.pixels > 0 ? sum / result.pixels : 0.0;
    return result;
}

} // namespace pictures
