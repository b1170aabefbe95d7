// The track scene rendered at the device pixel ratios of denser screens, whole and
// fractional, on the offscreen platform: each element stays inside its own rectangle, the
// border and the finish line are one logical pixel wide (as many device pixels as the scale
// rounded), the runners look the same wherever they stand, and the captions' ink is centred
// in their labels.

#include "app/Game.h"
#include "screen/qt/DevicePixels.h"
#include "screen/qt/PictureResources.h"
#include "support/Fakes.h"
#include "support/QtSupport.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace testing_support;

[[maybe_unused]] const bool kQt = registerQtEnvironment();

const QColor kGreen(0, 255, 0);
const QColor kBlack(0, 0, 0);
const QColor kWhite(255, 255, 255);
const QColor kRed(255, 0, 0);

// Device pixels a logical coordinate starts at.
int device(int logical, double scale)
{
    return static_cast<int>(std::lround(logical * scale));
}

class SceneScaleTest : public ::testing::TestWithParam<double> {
protected:
    VirtualTime time;
    services::ClockSeededRandom random{[this] { return static_cast<std::uint64_t>(time.now().count()); }, 7};
    RecordingPlayer cues;
    app::Game game{{time, random, cues, [] {}}};
    screen::GameWindow& window = game.window();
    const double scale = GetParam();

    void SetUp() override
    {
        window.resize(900, 600);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    QImage shot()
    {
        QImage image(QSize(device(window.width(), scale), device(window.height(), scale)), QImage::Format_RGB32);
        image.setDevicePixelRatio(scale);
        image.fill(Qt::magenta);
        window.render(&image);
        return image;
    }

    void openTheGate()
    {
        for (int k = 0; k < screen::kGateBarCount; ++k)
            game.scene().setGateBarVisible(k, false);
    }
};

class WholeScaleTest : public SceneScaleTest {};
class FractionalScaleTest : public SceneScaleTest {};

TEST_P(SceneScaleTest, AHiddenGateBarTakesAwayOnlyPixelsOfItsOwnRectangle)
{
    const QImage shut = shot();
    game.scene().setGateBarVisible(0, false);
    const QImage open = shot();
    // Gate bar 0: 11040, 1080, 855 x 135 twips. At a fractional scale its edges may fall
    // inside a device pixel, which then belongs to it.
    const QRect bar(static_cast<int>(std::floor(736 * scale)), static_cast<int>(std::floor(72 * scale)),
                    static_cast<int>(std::ceil(793 * scale)) - static_cast<int>(std::floor(736 * scale)),
                    static_cast<int>(std::ceil(81 * scale)) - static_cast<int>(std::floor(72 * scale)));
    int changed = 0;
    for (int y = 0; y < shut.height(); ++y) {
        for (int x = 0; x < shut.width(); ++x) {
            if (shut.pixel(x, y) == open.pixel(x, y))
                continue;
            ++changed;
            ASSERT_TRUE(bar.contains(x, y)) << "device pixel " << x << "," << y << " outside the bar " << bar.x() << ","
                                            << bar.y() << " " << bar.width() << "x" << bar.height();
        }
    }
    EXPECT_GT(changed, 0) << "the bar was never painted";
}

TEST_P(SceneScaleTest, TheCaptionsInkIsCentredInItsLabelClearOfTheBorder)
{
    const QImage image = shot();
    struct Caption {
        const char* what;
        QRect label; // logical pixels
    };
    for (const Caption& c : {Caption{"GOAL", QRect(16, 8, 57, 25)}, Caption{"2", QRect(272, 8, 25, 25)}}) {
        // The border's inner edges, found along the label's middle row.
        const int middle = device(c.label.top() + c.label.height() / 2, scale);
        int left = static_cast<int>(std::floor(c.label.left() * scale));
        while (image.pixelColor(left, middle) != kBlack)
            ++left;
        while (image.pixelColor(left, middle) == kBlack)
            ++left;
        int right = static_cast<int>(std::ceil((c.label.left() + c.label.width()) * scale));
        while (image.pixelColor(right, middle) != kBlack)
            --right;
        while (image.pixelColor(right, middle) == kBlack)
            --right;
        // The text stays two logical pixels clear of the top and bottom borders.
        int first = right + 1;
        int last = left - 1;
        for (int y = device(c.label.top() + 2, scale); y < device(c.label.top() + c.label.height() - 2, scale); ++y) {
            for (int x = left; x <= right; ++x) {
                if (image.pixelColor(x, y) != kWhite) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
            }
        }
        ASSERT_LE(first, last) << c.what << ": no ink";
        const int leftMargin = first - left;
        const int rightMargin = right - last;
        EXPECT_LE(std::abs(leftMargin - rightMargin), 1)
            << c.what << ": " << leftMargin << " left, " << rightMargin << " right";
        EXPECT_GE(std::min(leftMargin, rightMargin), std::floor(scale)) << c.what << " touches its border";
    }
}

TEST_P(WholeScaleTest, TheBorderIsOneLogicalPixelInsideTheRectangle)
{
    const QImage image = shot();
    const int s = static_cast<int>(scale);
    // The upper rail: 0, 600, 11895 x 255 twips, that is rows 40 to 56 and columns
    // 0 to 792; at column 400 there is no post below it.
    const int x = 400 * s;
    for (int y = 40 * s; y < 41 * s; ++y)
        EXPECT_EQ(image.pixelColor(x, y), kBlack) << "top border, row " << y;
    EXPECT_EQ(image.pixelColor(x, 41 * s), kWhite) << "inside the top border";
    EXPECT_EQ(image.pixelColor(x, 56 * s - 1), kWhite) << "inside the bottom border";
    for (int y = 56 * s; y < 57 * s; ++y)
        EXPECT_EQ(image.pixelColor(x, y), kBlack) << "bottom border, row " << y;
    EXPECT_EQ(image.pixelColor(x, 57 * s), kGreen) << "below the rail";
    const int y = 48 * s;
    EXPECT_EQ(image.pixelColor(792 * s - 1, y), kWhite) << "inside the right border";
    for (int col = 792 * s; col < 793 * s; ++col)
        EXPECT_EQ(image.pixelColor(col, y), kBlack) << "right border, column " << col;
    EXPECT_EQ(image.pixelColor(793 * s, y), kGreen) << "right of the rail";
}

TEST_P(WholeScaleTest, TheFinishLineCoversItsOwnColumn)
{
    const QImage image = shot();
    const int s = static_cast<int>(scale);
    // The finish line at 720 twips: logical column 48, from row 72 to row 440; the first post and the
    // lower rail lie over its ends.
    for (int y : {73 * s, 300 * s, 440 * s - 1}) {
        EXPECT_EQ(image.pixelColor(48 * s - 1, y), kGreen) << "left of the line, row " << y;
        for (int x = 48 * s; x < 49 * s; ++x)
            EXPECT_EQ(image.pixelColor(x, y), kRed) << "column " << x << ", row " << y;
        EXPECT_EQ(image.pixelColor(49 * s, y), kGreen) << "right of the line, row " << y;
    }
}

// The colours met on a straight path through the image, each with how many pixels in a row
// have it: the path starts at `from` and takes `count` steps of `step` device pixels.
struct Stretch {
    QColor colour;
    int length;
};

std::vector<Stretch> runsAlong(const QImage& image, QPoint from, QPoint step, int count)
{
    std::vector<Stretch> runs;
    for (QPoint at = from; count-- > 0; at += step) {
        const QColor c = image.pixelColor(at);
        if (runs.empty() || runs.back().colour != c)
            runs.push_back({c, 0});
        ++runs.back().length;
    }
    return runs;
}

std::string describe(const std::vector<Stretch>& runs)
{
    std::string text;
    for (const Stretch& r : runs)
        text += r.colour.name().toStdString() + " x" + std::to_string(r.length) + " ";
    return text;
}

// Borders and lines are as many device pixels wide as the scale rounded to the nearest whole
// number: 1 at 125 %, 2 at 150 % and 175 %.
int lineWidthAt(double scale)
{
    struct Width {
        double scale;
        int devicePixels;
    };
    for (const Width& w :
         {Width{1.0, 1}, Width{1.25, 1}, Width{1.5, 2}, Width{1.75, 2}, Width{2.0, 2}, Width{3.0, 3}}) {
        if (w.scale == scale)
            return w.devicePixels;
    }
    ADD_FAILURE() << "no line width for scale " << scale;
    return 0;
}

TEST_P(SceneScaleTest, EveryBorderAndTheFinishLineAreTheScaleRoundedWide)
{
    const QImage image = shot();
    const int width = lineWidthAt(scale);
    struct Path {
        const char* what;
        QPoint from; // logical pixels
        QPoint step;
        int logicalLength;
        std::vector<QColor> colours;
        // The runs of `colours` that are a border or a line.
        std::vector<std::size_t> lines;
    };
    const QPoint down(0, 1);
    const QPoint across(1, 0);
    // The upper rail: 0, 600, 11895 x 255 twips, logical rows 40 to 56 and columns 0 to 792,
    // with no post below it at column 400. Rail post 1: 1320, 840, 135 x 255 twips, columns
    // 88 to 96 and rows 56 to 72. The finish line: column 48.
    const Path paths[] = {
        {"the upper rail, top to bottom", {400, 36}, down, 24, {kGreen, kBlack, kWhite, kBlack, kGreen}, {1, 3}},
        {"the upper rail's left end", {0, 48}, across, 4, {kBlack, kWhite}, {0}},
        {"the upper rail's right end", {788, 48}, across, 9, {kWhite, kBlack, kGreen}, {1}},
        {"rail post 1, left to right", {85, 64}, across, 15, {kGreen, kBlack, kWhite, kBlack, kGreen}, {1, 3}},
        {"rail post 1's foot", {92, 66}, down, 10, {kWhite, kBlack, kGreen}, {1}},
        {"the finish line", {44, 300}, across, 9, {kGreen, kRed, kGreen}, {1}},
    };
    for (const Path& path : paths) {
        const QPoint from(device(path.from.x(), scale), device(path.from.y(), scale));
        const std::vector<Stretch> runs = runsAlong(image, from, path.step, device(path.logicalLength, scale));
        std::vector<QColor> colours;
        for (const Stretch& r : runs)
            colours.push_back(r.colour);
        ASSERT_EQ(colours, path.colours) << path.what << ": " << describe(runs);
        for (std::size_t k : path.lines)
            EXPECT_EQ(runs[k].length, width) << path.what << ", run " << k << ": " << describe(runs);
    }
}

// The part of the image that is not field green, within the area given in device pixels.
QImage offTheField(const QImage& image, const QRect& area)
{
    QRect found;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.pixelColor(x, y) != kGreen)
                found |= QRect(x, y, 1, 1);
        }
    }
    return image.copy(found);
}

TEST_P(FractionalScaleTest, ARunnerLooksTheSameWhereverItStands)
{
    openTheGate();
    QImage first;
    // Runner 4's lane is at 3000 twips, logical row 200; the option buttons begin at column
    // 680. One logical pixel further each time.
    const QRect lane(device(590, scale), device(195, scale), device(80, scale), device(50, scale));
    for (int step = 0; step < 4; ++step) {
        const int x = 600 + step;
        game.scene().setRunnerLeft(4, static_cast<float>(x * screen::kTwipsPerPixel));
        const QImage runner = offTheField(shot(), lane);
        ASSERT_FALSE(runner.isNull());
        if (step == 0)
            first = runner;
        else
            EXPECT_EQ(runner, first) << "at logical column " << x;
    }
}

TEST_P(FractionalScaleTest, EachDevicePixelOfARunnerShowsThePictureInProportionToArea)
{
    openTheGate();
    const QImage art = screen::runnerImage(4);
    ASSERT_EQ(art.size(), QSize(50, 39));
    game.scene().setRunnerLeft(4, 9000); // logical column 600, row 200
    const QSize size(device(50, scale), device(39, scale));
    const QPoint origin(static_cast<int>(std::ceil(600 * scale - 0.5)), static_cast<int>(std::ceil(200 * scale - 0.5)));
    const QImage runner = shot().copy(QRect(origin, size));
    const double across = 50.0 / size.width();
    const double down = 39.0 / size.height();
    int worst = 0;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            // The picture pixels under this device pixel, each weighed by the area it covers.
            double sum[3] = {0, 0, 0};
            for (int py = static_cast<int>(y * down); py < std::min(39.0, (y + 1) * down); ++py) {
                const double h = std::min((y + 1) * down, py + 1.0) - std::max(y * down, double(py));
                for (int px = static_cast<int>(x * across); px < std::min(50.0, (x + 1) * across); ++px) {
                    const double w = std::min((x + 1) * across, px + 1.0) - std::max(x * across, double(px));
                    const QColor c = art.pixelColor(px, py);
                    sum[0] += w * h * c.red();
                    sum[1] += w * h * c.green();
                    sum[2] += w * h * c.blue();
                }
            }
            const double area = across * down;
            const QColor got = runner.pixelColor(x, y);
            for (int k = 0; k < 3; ++k) {
                const int channel = k == 0 ? got.red() : k == 1 ? got.green() : got.blue();
                worst = std::max(worst, static_cast<int>(std::lround(std::abs(channel - sum[k] / area))));
            }
        }
    }
    // One level of rounding in the smoothing; a picture pixel drawn one device pixel too wide
    // or too narrow is off by the whole difference of two colours (more than 160 levels with
    // plain nearest-neighbour).
    EXPECT_LE(worst, 1);
}

// A box drawn alone on the field: its border one logical pixel wide on the device pixels its
// fill covers, its fill inside, and nothing outside it; a box too narrow or too low for any
// fill between its borders is border through and through.
class BoxScaleTest : public ::testing::TestWithParam<double> {};

TEST_P(BoxScaleTest, ABoxIsItsBorderAroundItsFillWhateverItsSize)
{
    const double scale = GetParam();
    const screen::DeviceGrid grid(scale);
    const int line = grid.line();
    for (const QSize size : {QSize(1, 6), QSize(2, 6), QSize(3, 6), QSize(4, 6), QSize(6, 1), QSize(6, 2), QSize(6, 3),
                             QSize(1, 1), QSize(9, 9)}) {
        const QRect box(QPoint(5, 5), size);
        QImage image(device(20, scale), device(20, scale), QImage::Format_RGB32);
        image.setDevicePixelRatio(scale);
        image.fill(kGreen);
        {
            QPainter p(&image);
            screen::paintBox(p, grid, box, screen::kWindowColour);
        }
        const QRect cover = grid.cover(box);
        const QRect inside = cover.adjusted(line, line, -line, -line);
        // Where the two borders meet or overlap there is no inside (QRect would turn the
        // rectangle of negative size round).
        const bool hasInside = inside.width() > 0 && inside.height() > 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor want = !cover.contains(x, y) ? kGreen
                    : hasInside && inside.contains(x, y)  ? kWhite
                                                          : kBlack;
                ASSERT_EQ(image.pixelColor(x, y), want)
                    << size.width() << "x" << size.height() << " box, device pixel " << x << "," << y;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, SceneScaleTest, ::testing::Values(1.0, 1.25, 1.5, 1.75, 2.0, 3.0));
INSTANTIATE_TEST_SUITE_P(Scales, BoxScaleTest, ::testing::Values(1.0, 1.25, 1.5, 1.75, 2.0, 3.0));
INSTANTIATE_TEST_SUITE_P(Scales, WholeScaleTest, ::testing::Values(1.0, 2.0, 3.0));
INSTANTIATE_TEST_SUITE_P(Scales, FractionalScaleTest, ::testing::Values(1.25, 1.5, 1.75));

} // namespace
