// The runner and icon pictures as the game gets them: from the resources linked in through
// horserace_pictures. Colour rules come from the art's own recipe (head-gear colours).

#include "ArtSource.h"
#include "Contrast.h"
#include "SpokenLooks.h"
#include "screen/qt/PictureResources.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QSet>

using namespace pictures;
using screen::iconPath;
using screen::kIconSizes;
using screen::kRunnerCount;
using screen::kRunnerHeight;
using screen::kRunnerWidth;
using screen::runnerImage;

namespace {

constexpr QRgb kClothBlue = qRgb(0x1c, 0x2c, 0x8c);
constexpr QRgb kNumberYellow = qRgb(0xff, 0xe0, 0x00);

const ArtSource& art()
{
    static const ArtSource source = ArtSource::load(QStringLiteral(HORSERACE_ART_DIR));
    return source;
}

QImage loadPicture(const QString& path)
{
    QImage image(path);
    return image.isNull() ? image : image.convertToFormat(QImage::Format_RGB32);
}

bool isOpaque(const QImage& image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(argb.pixel(x, y)) != 255)
                return false;
    return !argb.isNull();
}

// A blend of the field with anything else: clearly green, yet not the field itself.
bool isNearGreen(QRgb colour)
{
    const int r = qRed(colour), g = qGreen(colour), b = qBlue(colour);
    return colour != kFieldGreen && g >= 100 && g > r + 50 && g > b + 50;
}

int count(const QImage& image, const QSet<QRgb>& colours)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += colours.contains(image.pixel(x, y) | 0xff000000u) ? 1 : 0;
    return n;
}

QSet<QRgb> gearColours(int number)
{
    QSet<QRgb> colours;
    for (QRgb colour : art().runner(number).gearColours)
        colours.insert(colour | 0xff000000u);
    return colours;
}

QList<QPoint> borderPixels(const QImage& image)
{
    QList<QPoint> points;
    for (int x = 0; x < image.width(); ++x)
        points << QPoint(x, 0) << QPoint(x, image.height() - 1);
    for (int y = 1; y + 1 < image.height(); ++y)
        points << QPoint(0, y) << QPoint(image.width() - 1, y);
    return points;
}

// Checks every picture shares: the field green frames it and nothing is blended into it.
void expectOnTheField(const QImage& image)
{
    for (const QPoint& p : borderPixels(image))
        ASSERT_EQ(image.pixel(p), kFieldGreen) << "border pixel " << p.x() << "," << p.y();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_FALSE(isNearGreen(image.pixel(x, y))) << "blended pixel at " << x << "," << y;
}

// Light coats and light gear need a dark edge where they meet the field.
constexpr double kLeastEdgeContrast = 3.0;

void expectStandsOutFromTheField(const QImage& image)
{
    const EdgeContrast edge = edgeContrast(image, kFieldGreen);
    EXPECT_GT(edge.pixels, 0);
    EXPECT_GE(edge.minimum, kLeastEdgeContrast)
        << "weakest edge pixel at " << edge.weakest.x() << "," << edge.weakest.y();
}

struct ContrastCase {
    QRgb a;
    QRgb b;
    double ratio;
};

TEST(ContrastRatio, MatchesKnownPairsEitherWayRound)
{
    const ContrastCase cases[] = {
        {qRgb(0, 0, 0), qRgb(255, 255, 255), 21.0},
        {kFieldGreen, kFieldGreen, 1.0},
        {qRgb(0, 0, 0), kFieldGreen, 15.30},
        {qRgb(255, 255, 255), kFieldGreen, 1.37},
    };
    for (const ContrastCase& c : cases) {
        EXPECT_NEAR(contrastRatio(c.a, c.b), c.ratio, 0.01);
        EXPECT_NEAR(contrastRatio(c.b, c.a), c.ratio, 0.01);
    }
}

TEST(ColourWord, NamesAColourAsAPainterWould)
{
    const std::pair<QRgb, const char*> cases[] = {
        {0xe8202c, "赤"},   {0xff8c1a, "橙色"}, {0xffd21e, "黄色"}, {0x20c040, "緑"},
        {0x14b4e6, "水色"}, {0x2c8cff, "青"},   {0x8a3ce0, "紫"},   {0xf04ca8, "桃色"},
        {0xf0203c, "赤"},   {0xf4f4f4, "白"},   {0x1c1c1c, "黒"},   {0x808080, "灰色"},
    };
    for (const auto& [colour, word] : cases)
        EXPECT_EQ(colourWord(colour | 0xff000000u), QString::fromUtf8(word)) << std::hex << colour;
}

TEST(EdgeContrast, MeasuresOnlyPixelsThatTouchTheField)
{
    // A 3 x 3 black patch with a white centre: the white is inside, so the edge is all black.
    QImage image(5, 5, QImage::Format_RGB32);
    image.fill(kFieldGreen);
    for (int y = 1; y <= 3; ++y)
        for (int x = 1; x <= 3; ++x)
            image.setPixel(x, y, qRgb(0, 0, 0));
    image.setPixel(2, 2, qRgb(255, 255, 255));
    EdgeContrast edge = edgeContrast(image, kFieldGreen);
    EXPECT_EQ(edge.pixels, 8);
    EXPECT_NEAR(edge.minimum, 15.30, 0.01);

    // Move the white to the patch's rim and it becomes the weakest edge pixel.
    image.setPixel(2, 2, qRgb(0, 0, 0));
    image.setPixel(3, 2, qRgb(255, 255, 255));
    edge = edgeContrast(image, kFieldGreen);
    EXPECT_EQ(edge.pixels, 8);
    EXPECT_NEAR(edge.minimum, 1.37, 0.01);
    EXPECT_EQ(edge.weakest, QPoint(3, 2));
}

class RunnerPicture : public testing::TestWithParam<int> {};

TEST_P(RunnerPicture, IsAnOpaqueFiftyByThirtyNineOnTheField)
{
    const QImage image = runnerImage(GetParam());
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(kRunnerWidth, kRunnerHeight));
    // The game's ready pixels carry no alpha; the art they were made from must have none to
    // lose, and they must be its pixels exactly.
    const QImage painted = art().runnerPicture(GetParam());
    EXPECT_TRUE(isOpaque(painted));
    EXPECT_EQ(image, painted.convertToFormat(QImage::Format_RGB32));
    expectOnTheField(image);
}

TEST_P(RunnerPicture, SilhouetteStandsOutFromTheField)
{
    const QImage image = runnerImage(GetParam());
    ASSERT_FALSE(image.isNull());
    expectStandsOutFromTheField(image);
}

TEST_P(RunnerPicture, WearsTheBlueClothWithAYellowNumber)
{
    const QImage image = runnerImage(GetParam());
    ASSERT_FALSE(image.isNull());
    EXPECT_GE(count(image, {kClothBlue}), 30);
    // The yellow is the digit and nothing else: it sits inside the glyph box on the cloth.
    const QRect glyph(art().numberAt(), art().glyphSize());
    int inside = 0;
    int outside = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == kNumberYellow)
                ++(glyph.contains(x, y) ? inside : outside);
    EXPECT_GE(inside, 10);
    EXPECT_EQ(outside, 0);
}

TEST_P(RunnerPicture, WearsBridleUpToFourAndHoodFromFive)
{
    const int number = GetParam();
    const QImage image = runnerImage(number);
    ASSERT_FALSE(image.isNull());
    const HeadGear expected = number <= 4 ? HeadGear::Bridle : HeadGear::Hood;
    EXPECT_EQ(art().runner(number).gear, expected);

    // Gear pixels are on the front of the horse, never on the body behind the saddle cloth.
    const QSet<QRgb> gear = gearColours(number);
    int pixels = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (gear.contains(image.pixel(x, y))) {
                ++pixels;
                EXPECT_LT(x, art().numberAt().x()) << "gear pixel at " << x << "," << y;
            }
    // A bridle is thin straps and reins; a hood is cloth over most of the head.
    if (expected == HeadGear::Bridle) {
        EXPECT_GE(pixels, 12);
        EXPECT_LE(pixels, 40);
    } else {
        EXPECT_GE(pixels, 35);
    }
}

// The head gear lies over the face markings, as on a real horse: a hood covers the top of
// a blaze and a noseband crosses it. Every pixel of the gear's map shows the gear.
TEST_P(RunnerPicture, HeadGearLiesOverTheMarkings)
{
    const int number = GetParam();
    const QImage image = runnerImage(number);
    ASSERT_FALSE(image.isNull());
    const bool bridle = art().runner(number).gear == HeadGear::Bridle;
    const PixelMap gear = PixelMap::load(QStringLiteral(HORSERACE_ART_DIR) + (bridle ? "/bridle.map" : "/hood.map"));
    ASSERT_EQ(QSize(gear.width(), gear.height()), image.size());
    const Palette palette = art().palette(number);
    const QRect glyph(art().numberAt(), art().glyphSize());
    int gearPixels = 0;
    QList<QPoint> covered;
    for (int y = 0; y < gear.height(); ++y)
        for (int x = 0; x < gear.width(); ++x) {
            const char letter = gear.at(x, y);
            // The number lies on top of everything.
            if (letter == '-' || glyph.contains(x, y))
                continue;
            ++gearPixels;
            if (image.pixel(x, y) != (palette.value(letter) | 0xff000000u))
                covered.append({x, y});
        }
    EXPECT_GT(gearPixels, 0);
    EXPECT_TRUE(covered.isEmpty()) << covered.size() << " gear pixels covered, the first at " << covered.first().x()
                                   << "," << covered.first().y();
}

INSTANTIATE_TEST_SUITE_P(AllRunners, RunnerPicture, testing::Range(1, kRunnerCount + 1));

TEST(RunnerPictures, EachRunnerDiffersBeyondItsNumber)
{
    QList<QImage> images;
    for (int number = 1; number <= kRunnerCount; ++number)
        images.append(runnerImage(number));
    const QRect glyph(art().numberAt(), art().glyphSize());
    for (int a = 0; a < kRunnerCount; ++a) {
        for (int b = a + 1; b < kRunnerCount; ++b) {
            int differing = 0;
            for (int y = 0; y < kRunnerHeight; ++y)
                for (int x = 0; x < kRunnerWidth; ++x)
                    if (!glyph.contains(x, y) && images[a].pixel(x, y) != images[b].pixel(x, y))
                        ++differing;
            EXPECT_GE(differing, 20) << "runners " << a + 1 << " and " << b + 1;
        }
    }
}

TEST(RunnerPictures, EveryCoatIsShadedWithAtLeastThreeTones)
{
    for (int number = 1; number <= kRunnerCount; ++number) {
        const Palette palette = art().palette(number);
        const QImage image = runnerImage(number);
        for (char tone : {'1', '2', '3'})
            EXPECT_GE(count(image, {palette.value(tone) | 0xff000000u}), 15) << "runner " << number << " tone " << tone;
        const QSet<QRgb> tones{palette.value('1'), palette.value('2'), palette.value('3')};
        EXPECT_EQ(tones.size(), 3) << "runner " << number;
    }
}

class IconPicture : public testing::TestWithParam<int> {};

TEST_P(IconPicture, IsASquareOfItsSizeOnTheField)
{
    const int size = GetParam();
    const QImage image = loadPicture(iconPath(size));
    ASSERT_FALSE(image.isNull()) << qPrintable(iconPath(size));
    EXPECT_EQ(image.size(), QSize(size, size));
    EXPECT_TRUE(isOpaque(QImage(iconPath(size))));
    expectOnTheField(image);
    expectStandsOutFromTheField(image);
    // It is runner 1 at every size: its bridle, the cloth's yellow numeral and the white blaze show.
    EXPECT_GT(count(image, gearColours(1)), 0);
    EXPECT_GT(count(image, {kNumberYellow}), 0);
    EXPECT_GT(count(image, {art().palette(1).value('W') | 0xff000000u}), 0);
}

TEST_P(IconPicture, IsPaintedOnlyInRunnerOnesColours)
{
    // Drawn or enlarged, an icon brings no colour of its own: no blend, no smoothing.
    const QImage image = loadPicture(iconPath(GetParam()));
    ASSERT_FALSE(image.isNull());
    QSet<QRgb> colours;
    for (QRgb colour : art().palette(1))
        colours.insert(colour | 0xff000000u);
    EXPECT_EQ(count(image, colours), image.width() * image.height());
}

INSTANTIATE_TEST_SUITE_P(AllSizes, IconPicture, testing::ValuesIn(kIconSizes));

} // namespace
