// Review tool: lays every runner (at 1x, 2x and 8x) and every icon (at 1x and 4x) on one
// PNG, read from the program's resources exactly as the game sees them, and prints how well
// each silhouette's edge stands out from the field.
//
// Run it from the build tree:
//   cmake --build <build> --target horserace_contact_sheet
//   <build>/assets/pictures/horserace_contact_sheet contact-sheet.png

#include "Contrast.h"
#include "screen/qt/PictureResources.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace pictures;
using namespace screen;

namespace {

constexpr QRgb kSheetGrey = qRgb(72, 72, 80);
constexpr int kGap = 8;
constexpr int kBigScale = 8;
constexpr int kBigColumns = 3;
constexpr int kSmallColumns = 5;
// The icons are shown at 1x and again enlarged, where each pixel of the drawing can be read.
constexpr int kIconScale = 4;

QImage loadOrDie(const QString& path)
{
    QImage image(path);
    if (image.isNull()) {
        std::fprintf(stderr, "%s is missing from the resources\n", qPrintable(path));
        std::exit(1);
    }
    return image;
}

QImage scaled(const QImage& image, int factor)
{
    return image.scaled(image.size() * factor, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <sheet.png>\n", argv[0]);
        return 2;
    }

    QList<QImage> runners;
    for (int number = 1; number <= kRunnerCount; ++number)
        runners.append(runnerImage(number));
    QList<QImage> icons;
    for (int size : kIconSizes)
        icons.append(loadOrDie(iconPath(size)));

    const auto report = [](const char* what, int which, const QImage& image) {
        const EdgeContrast edge = edgeContrast(image, pictures::kFieldGreen);
        std::printf("%s %3d: edge contrast with the field min %.2f:1 (at %d,%d) mean %.2f:1 over %d pixels\n", what,
                    which, edge.minimum, edge.weakest.x(), edge.weakest.y(), edge.mean, edge.pixels);
    };
    for (int number = 1; number <= kRunnerCount; ++number)
        report("runner", number, runners.at(number - 1));
    for (std::size_t i = 0; i < kIconSizes.size(); ++i)
        report("icon  ", kIconSizes[i], icons.at(qsizetype(i)));

    const int bigWidth = kRunnerWidth * kBigScale;
    int iconRowWidth = kGap;
    for (int size : kIconSizes)
        iconRowWidth += size * kIconScale + kGap;
    const int width = std::max(kGap + kBigColumns * (bigWidth + kGap), iconRowWidth);
    const auto gridHeight = [](int scale, int columns) {
        const int rows = (kRunnerCount + columns - 1) / columns;
        return rows * (kRunnerHeight * scale + kGap);
    };
    // Rows: 1x on a field strip, the 2x grid, the 8x grid, then the icons at 1x and enlarged.
    const int fieldStrip = kRunnerHeight + 2 * kGap;
    const int height = kGap + fieldStrip + kGap + gridHeight(2, kSmallColumns) + gridHeight(kBigScale, kBigColumns)
        + kIconSizes.back() + kGap + kIconSizes.back() * kIconScale + kGap;

    QImage sheet(width, height, QImage::Format_RGB32);
    sheet.fill(kSheetGrey);
    QPainter painter(&sheet);

    // At 1x the runners stand on the field, where their rectangles should vanish.
    int y = kGap;
    painter.fillRect(0, y, width, fieldStrip, pictures::kFieldGreen);
    for (int i = 0; i < kRunnerCount; ++i)
        painter.drawImage(kGap + i * (kRunnerWidth + kGap), y + kGap, runners.at(i));
    y += fieldStrip + kGap;

    const auto drawGrid = [&](int scale, int columns) {
        for (int i = 0; i < kRunnerCount; ++i) {
            painter.drawImage(kGap + (i % columns) * (kRunnerWidth * scale + kGap),
                              y + (i / columns) * (kRunnerHeight * scale + kGap), scaled(runners.at(i), scale));
        }
        y += gridHeight(scale, columns);
    };
    drawGrid(2, kSmallColumns);
    drawGrid(kBigScale, kBigColumns);

    for (int scale : {1, kIconScale}) {
        int x = kGap;
        for (const QImage& icon : std::as_const(icons)) {
            painter.drawImage(x, y, scaled(icon, scale));
            x += icon.width() * scale + kGap;
        }
        y += kIconSizes.back() * scale + kGap;
    }
    painter.end();

    if (!sheet.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
