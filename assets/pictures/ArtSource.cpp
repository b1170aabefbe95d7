// Parsing of the text art and painting it into QImages.

#include "ArtSource.h"

#include "screen/qt/PictureResources.h"

#include <QDir>
#include <QFile>
#include <QPainter>

#include <utility>

namespace pictures {

using screen::kRunnerHeight;
using screen::kRunnerWidth;

namespace {

// In overlay maps this letter leaves the picture underneath showing.
constexpr char kKeepLetter = '-';
// The glyph letter stamped onto the saddle cloth; it must be in the shared palette.
constexpr char kNumberLetter = 'Y';

// Names the file and, when line is above 0, the line, as in "marks.txt:4: ...". Checks on a whole
// map pass 0, since no single line is to blame. It does not return, so code after a check can rely
// on that check.
[[noreturn]] void fail(const QString& origin, int line, const QString& what)
{
    const QString where = line > 0 ? QStringLiteral("%1:%2").arg(origin).arg(line) : origin;
    // Both values go in at one step, so a percent sign inside the first is not taken for a place
    // marker.
    throw ArtError(QStringLiteral("%1: %2").arg(where, what).toStdString());
}

struct SourceLine {
    int number = 0;
    QByteArray text;
};

// The lines of a file that carry content: comments (#) and blank lines are dropped.
QList<SourceLine> readLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ArtError(QStringLiteral("cannot read %1").arg(path).toStdString());
    QList<SourceLine> lines;
    int number = 0;
    while (!file.atEnd()) {
        // Dropped lines are counted too, so the number matches the line in the file.
        ++number;
        // Trimming comes first, so an indented # also starts a comment. Pixel maps are read
        // through here as well, so a pixel row must not begin with #.
        const QByteArray text = file.readLine().trimmed();
        if (!text.isEmpty() && !text.startsWith('#'))
            lines.append({number, text});
    }
    return lines;
}

QRgb parseColour(const QString& origin, int line, const QByteArray& hex)
{
    bool ok = false;
    const uint value = hex.toUInt(&ok, 16);
    // The length is checked as well because a short word such as fff also parses as a hex number.
    if (!ok || hex.size() != 6)
        fail(origin, line, QStringLiteral("'%1' is not an rrggbb colour").arg(QString::fromLatin1(hex)));
    // For example, ff8000 gives 255, 128 and 0.
    return qRgb(int(value >> 16) & 0xFF, int(value >> 8) & 0xFF, int(value) & 0xFF);
}

// Reads "L=rrggbb" words into a palette.
Palette parseEntries(const QString& origin, int line, const QList<QByteArray>& words)
{
    Palette palette;
    for (const QByteArray& word : words) {
        // One letter, '=' and six digits make 8 characters, with the digits starting at index 2.
        if (word.size() != 8 || word.at(1) != '=')
            fail(origin, line, QStringLiteral("'%1' is not a letter=rrggbb entry").arg(QString::fromLatin1(word)));
        const char letter = word.at(0);
        // Stamping skips the keep letter, so it needs no colour. A repeated letter is refused
        // within one line only; across colour lines the later value replaces the earlier.
        if (letter == kKeepLetter || palette.contains(letter))
            fail(origin, line, QStringLiteral("letter '%1' cannot be used here").arg(letter));
        palette.insert(letter, parseColour(origin, line, word.mid(2)));
    }
    return palette;
}

int parseNumber(const QString& origin, int line, const QByteArray& word)
{
    bool ok = false;
    const int value = word.toInt(&ok);
    if (!ok)
        fail(origin, line, QStringLiteral("'%1' is not a number").arg(QString::fromLatin1(word)));
    return value;
}

// Copies letters rather than colours, so the runner's palette still decides how an overlay looks.
void stamp(PixelMap& target, const PixelMap& overlay, QPoint at)
{
    // at() and set() leave the range to their caller, so the whole overlay must fit before the
    // first letter is written. On a target 10 wide, a patch 3 wide fits at x 7 but not at 8.
    if (at.x() < 0 || at.y() < 0 || at.x() + overlay.width() > target.width()
        || at.y() + overlay.height() > target.height())
        fail(overlay.origin(), 0, QStringLiteral("does not fit on %1").arg(target.origin()));
    for (int y = 0; y < overlay.height(); ++y) {
        for (int x = 0; x < overlay.width(); ++x) {
            const char letter = overlay.at(x, y);
            if (letter != kKeepLetter)
                target.set(at.x() + x, at.y() + y, letter);
        }
    }
}

} // namespace

PixelMap PixelMap::load(const QString& path)
{
    QList<QByteArray> rows;
    for (const SourceLine& line : readLines(path))
        rows.append(line.text);
    return fromRows(rows, path);
}

// Takes the rows only when there is at least one and all are equally wide; width() depends on
// that, as it measures just the first row.
PixelMap PixelMap::fromRows(QList<QByteArray> rows, const QString& origin)
{
    if (rows.isEmpty())
        fail(origin, 0, QStringLiteral("holds no pixels"));
    // The message counts content rows from 1, so after dropped comment lines it differs from the
    // line number in the file.
    for (qsizetype y = 1; y < rows.size(); ++y) {
        if (rows.at(y).size() != rows.first().size())
            fail(origin, 0,
                 QStringLiteral("row %1 is %2 wide, the first row %3")
                     .arg(y + 1)
                     .arg(rows.at(y).size())
                     .arg(rows.first().size()));
    }
    PixelMap map;
    map.m_rows = std::move(rows);
    map.m_origin = origin;
    return map;
}

// Reads the recipe first, since it says which marks and icon maps are needed, then the maps,
// digits and marks, and last checks them against each other. Any fault throws ArtError, so a
// caller gets a complete ArtSource or none.
ArtSource ArtSource::load(const QString& artDir)
{
    const QDir dir(artDir);
    const QString recipePath = dir.filePath(QStringLiteral("recipe.txt"));
    ArtSource art;
    for (const SourceLine& line : readLines(recipePath)) {
        // simplified() folds runs of blanks into one space, so the split yields no empty words and
        // the word counts below hold.
        const QList<QByteArray> words = line.text.simplified().split(' ');
        const QByteArray& keyword = words.first();
        if (keyword == "colour") {
            const Palette entries = parseEntries(recipePath, line.number, words.mid(1));
            art.m_shared.insert(entries);
        } else if (keyword == "coat" && words.size() >= 3) {
            art.m_coats.insert(QString::fromLatin1(words.at(1)), parseEntries(recipePath, line.number, words.mid(2)));
        } else if (keyword == "runner" && words.size() >= 4) {
            RunnerLook look;
            look.number = parseNumber(recipePath, line.number, words.at(1));
            look.coat = QString::fromLatin1(words.at(2));
            // A coat line must stand above the runners that wear it. palette() later looks the
            // coat up by name and would get an empty palette for an unknown one.
            if (!art.m_coats.contains(look.coat))
                fail(recipePath, line.number, QStringLiteral("no coat named %1 so far").arg(look.coat));
            if (words.at(3) == "bridle")
                look.gear = HeadGear::Bridle;
            else if (words.at(3) == "hood")
                look.gear = HeadGear::Hood;
            else
                fail(recipePath, line.number, QStringLiteral("head gear is bridle or hood"));
            // After the gear come mark names and the gear's letter=colour entries, in any order.
            QList<QByteArray> entries;
            for (const QByteArray& word : words.mid(4)) {
                if (word.contains('='))
                    entries.append(word);
                else
                    look.marks.append(QString::fromLatin1(word));
            }
            look.gearColours = parseEntries(recipePath, line.number, entries);
            // A second line for the same runner number replaces the first.
            art.m_runners.insert(look.number, look);
        } else if (keyword == "number" && words.size() == 3) {
            art.m_numberAt = {parseNumber(recipePath, line.number, words.at(1)),
                              parseNumber(recipePath, line.number, words.at(2))};
        } else if (keyword == "icon" && words.size() == 3) {
            // "runner" puts runner 1's own picture on the icon; anything else names a map.
            const QByteArray& source = words.at(2);
            // An empty map name is the mark for "use runner 1's picture"; the loop over the icons
            // below and iconPicture() both test for it.
            const IconRecipe icon{parseNumber(recipePath, line.number, words.at(1)),
                                  source == "runner" ? QString() : QString::fromLatin1(source)};
            art.m_icons.insert(icon.size, icon);
        } else {
            fail(recipePath, line.number, QStringLiteral("cannot make sense of this line"));
        }
    }

    art.m_runnerMap = PixelMap::load(dir.filePath(QStringLiteral("runner.map")));
    art.m_bridleMap = PixelMap::load(dir.filePath(QStringLiteral("bridle.map")));
    art.m_hoodMap = PixelMap::load(dir.filePath(QStringLiteral("hood.map")));
    // The overlays are stamped at 0,0, so equal sizes keep their letters lined up with the
    // horse's.
    if (art.m_runnerMap.width() != kRunnerWidth || art.m_runnerMap.height() != kRunnerHeight)
        fail(art.m_runnerMap.origin(), 0, QStringLiteral("must be %1 x %2").arg(kRunnerWidth).arg(kRunnerHeight));
    for (const PixelMap* overlay : {&art.m_bridleMap, &art.m_hoodMap}) {
        if (overlay->width() != kRunnerWidth || overlay->height() != kRunnerHeight)
            fail(overlay->origin(), 0, QStringLiteral("must match runner.map in size"));
    }

    // digits.txt: a "digit N" line, then the glyph's rows.
    const QString digitsPath = dir.filePath(QStringLiteral("digits.txt"));
    // Rows are gathered for each digit first, because a PixelMap is built from its full set of
    // rows at once.
    QHash<int, QList<QByteArray>> glyphRows;
    int current = -1;
    for (const SourceLine& line : readLines(digitsPath)) {
        if (line.text.startsWith("digit ")) {
            current = parseNumber(digitsPath, line.number, line.text.mid(6));
            // Starting from an empty list means a digit line with no rows below it is still
            // caught, as "holds no pixels".
            glyphRows.insert(current, {});
        } else if (current < 0) {
            fail(digitsPath, line.number, QStringLiteral("glyph rows before any digit line"));
        } else {
            // Glyphs are typed with '.' for clarity; on the cloth it means "leave the cloth".
            glyphRows[current].append(QByteArray(line.text).replace('.', kKeepLetter));
        }
    }
    for (auto it = glyphRows.cbegin(); it != glyphRows.cend(); ++it)
        art.m_digits.insert(
            it.key(), PixelMap::fromRows(it.value(), QStringLiteral("%1 digit %2").arg(digitsPath).arg(it.key())));

    // marks.txt: a "mark NAME X Y" line, then the patch's rows ('.' leaves the horse).
    const QString marksPath = dir.filePath(QStringLiteral("marks.txt"));
    QHash<QString, QList<QByteArray>> markRows;
    QString mark;
    for (const SourceLine& line : readLines(marksPath)) {
        const QList<QByteArray> words = line.text.simplified().split(' ');
        if (words.first() == "mark" && words.size() == 4) {
            mark = QString::fromLatin1(words.at(1));
            // Only the position is known here; the empty map is replaced once all the patch rows
            // are read.
            art.m_marks.insert(
                mark,
                {PixelMap(),
                 {parseNumber(marksPath, line.number, words.at(2)), parseNumber(marksPath, line.number, words.at(3))}});
            markRows.insert(mark, {});
        } else if (mark.isEmpty()) {
            fail(marksPath, line.number, QStringLiteral("patch rows before any mark line"));
        } else {
            markRows[mark].append(QByteArray(line.text).replace('.', kKeepLetter));
        }
    }
    for (auto it = markRows.cbegin(); it != markRows.cend(); ++it)
        art.m_marks[it.key()].map
            = PixelMap::fromRows(it.value(), QStringLiteral("%1 mark %2").arg(marksPath, it.key()));
    // Checked here because runnerPicture() would get an empty patch for an unknown name and leave
    // the mark out without a word.
    for (const RunnerLook& look : std::as_const(art.m_runners)) {
        for (const QString& name : look.marks) {
            if (!art.m_marks.contains(name))
                fail(recipePath, 0,
                     QStringLiteral("runner %1 wears mark %2, which marks.txt lacks").arg(look.number).arg(name));
        }
    }

    for (const IconRecipe& icon : std::as_const(art.m_icons)) {
        if (icon.mapFile.isEmpty())
            continue;
        const PixelMap map = PixelMap::load(dir.filePath(icon.mapFile));
        if (map.width() != icon.size || map.height() != icon.size)
            fail(map.origin(), 0, QStringLiteral("must be %1 x %1").arg(icon.size));
        art.m_iconMaps.insert(icon.size, map);
    }

    // Paint everything once so a missing letter or glyph shows up here, not at build time later.
    for (int number : art.runnerNumbers())
        art.runnerPicture(number);
    // Each icon needs runner 1, for its picture or its colours, so a recipe with icons but no
    // runner 1 fails here.
    for (int size : art.iconSizes())
        art.iconPicture(size);
    return art;
}

const RunnerLook& ArtSource::runner(int number) const
{
    const auto it = m_runners.constFind(number);
    if (it == m_runners.cend())
        throw ArtError(QStringLiteral("no runner %1 in the recipe").arg(number).toStdString());
    return *it;
}

// Later layers win: a letter set in both the shared colours and the head gear's takes the head
// gear's colour.
Palette ArtSource::palette(int number) const
{
    const RunnerLook& look = runner(number);
    Palette palette = m_shared;
    palette.insert(m_coats.value(look.coat));
    palette.insert(look.gearColours);
    return palette;
}

QSize ArtSource::glyphSize() const
{
    // Digit 1 stands for the glyph size; without it the result is an invalid QSize.
    const auto it = m_digits.constFind(1);
    return it == m_digits.cend() ? QSize() : QSize(it->width(), it->height());
}

QImage ArtSource::runnerPicture(int number) const
{
    const RunnerLook& look = runner(number);
    // The glyph is looked up by the whole runner number, so a runner 10 would need its own "digit
    // 10" entry.
    const auto glyph = m_digits.constFind(number);
    if (glyph == m_digits.cend())
        throw ArtError(QStringLiteral("no glyph for digit %1").arg(number).toStdString());

    // A copy, so stamping leaves the shared runner map clean for the next runner.
    PixelMap map = m_runnerMap;
    // Marks go under the head gear, so a hood covers what it would cover on a real horse.
    for (const QString& name : look.marks) {
        const Patch& patch = m_marks[name];
        stamp(map, patch.map, patch.at);
    }
    stamp(map, look.gear == HeadGear::Bridle ? m_bridleMap : m_hoodMap, {0, 0});
    // The number goes on last, so no mark or head gear can cover it.
    stamp(map, *glyph, m_numberAt);
    return paint(map, palette(number));
}

QImage ArtSource::iconPicture(int size) const
{
    const auto icon = m_icons.constFind(size);
    if (icon == m_icons.cend())
        throw ArtError(QStringLiteral("no %1 pixel icon in the recipe").arg(size).toStdString());
    if (icon->mapFile.isEmpty()) {
        const QImage runner = runnerPicture(1);
        const QRgb field = m_shared.value('.');
        // Grows from a null rectangle to the smallest one holding every pixel that differs from
        // the field. Pixels at 3,2 and 10,7 give a box 8 wide and 6 high.
        QRect horse;
        for (int y = 0; y < runner.height(); ++y) {
            for (int x = 0; x < runner.width(); ++x) {
                if (runner.pixel(x, y) != field)
                    horse |= QRect(x, y, 1, 1);
            }
        }
        const QImage picture = runner.copy(horse);
        // Without this check the offsets below could turn negative and the horse would be cut off.
        if (picture.width() > size || picture.height() > size)
            fail(QStringLiteral("recipe.txt"), 0, QStringLiteral("runner 1 does not fit a %1 pixel icon").arg(size));
        QImage image(size, size, QImage::Format_RGB888);
        image.fill(field);
        // Whole-number division puts an odd spare pixel on the right or bottom: a horse 41 wide on
        // a 48 pixel icon gets 3 columns left and 4 right. The temporary painter ends with this
        // statement, before the image is returned.
        QPainter(&image).drawImage((size - picture.width()) / 2, (size - picture.height()) / 2, picture);
        return image;
    }
    // A drawn icon is runner 1 redrawn small, in runner 1's colours.
    return paint(m_iconMaps.value(size), palette(1));
}

QImage ArtSource::paint(const PixelMap& map, const Palette& palette) const
{
    QImage image(map.width(), map.height(), QImage::Format_RGB888);
    for (int y = 0; y < map.height(); ++y) {
        for (int x = 0; x < map.width(); ++x) {
            const char letter = map.at(x, y);
            // A letter without a colour stops the work instead of painting a default. That
            // includes a keep letter left in a base map, as no palette may hold one.
            const auto colour = palette.constFind(letter);
            if (colour == palette.cend())
                fail(map.origin(), 0, QStringLiteral("letter '%1' at %2,%3 has no colour").arg(letter).arg(x).arg(y));
            image.setPixel(x, y, *colour);
        }
    }
    return image;
}

} // namespace pictures
