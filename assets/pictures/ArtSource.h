#pragma once

// The runners' and icons' text art, read from the art folder: pixel maps whose letters are
// palette entries, the per-runner palettes, and the digit glyphs stamped on the saddle cloth.
// ArtSource turns these into pictures; it never touches the program's resources.

#include <QHash>
#include <QImage>
#include <QList>
#include <QMap>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace pictures {

class ArtError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A rectangle of palette letters, as typed in a .map file.
class PixelMap {
public:
    static PixelMap load(const QString& path);
    static PixelMap fromRows(QList<QByteArray> rows, const QString& origin);

    int width() const { return m_rows.isEmpty() ? 0 : int(m_rows.first().size()); }
    int height() const { return int(m_rows.size()); }
    char at(int x, int y) const { return m_rows.at(y).at(x); }
    void set(int x, int y, char letter) { m_rows[y][x] = letter; }
    const QString& origin() const { return m_origin; }

private:
    QList<QByteArray> m_rows;
    QString m_origin;
};

using Palette = QHash<char, QRgb>;

enum class HeadGear { Bridle, Hood };

struct RunnerLook {
    int number = 0;
    QString coat;
    HeadGear gear = HeadGear::Bridle;
    Palette gearColours;
    // White face markings from marks.txt, stamped in this order.
    QStringList marks;
};

// A small overlay placed at a fixed spot on the runner map.
struct Patch {
    PixelMap map;
    QPoint at;
};

// An icon is either drawn pixel for pixel in its own map, or, with no map, runner 1's horse
// (its picture cropped to the horse) centred on the field pixel for pixel.
struct IconRecipe {
    int size = 0;
    QString mapFile;
};

class ArtSource {
public:
    // Reads recipe.txt and every map and glyph file it names from the art folder.
    static ArtSource load(const QString& artDir);

    QList<int> runnerNumbers() const { return m_runners.keys(); }
    const RunnerLook& runner(int number) const;
    // Shared, coat and head-gear colours of one runner, letter by letter.
    Palette palette(int number) const;

    QImage runnerPicture(int number) const;
    QList<int> iconSizes() const { return m_icons.keys(); }
    QImage iconPicture(int size) const;

    // Where the digit sits on the runner map, and its glyph size.
    QPoint numberAt() const { return m_numberAt; }
    QSize glyphSize() const;

private:
    QImage paint(const PixelMap& map, const Palette& palette) const;

    Palette m_shared;
    QMap<QString, Palette> m_coats;
    QMap<int, RunnerLook> m_runners;
    QMap<int, IconRecipe> m_icons;
    QMap<int, PixelMap> m_iconMaps;
    QHash<int, PixelMap> m_digits;
    QHash<QString, Patch> m_marks;
    PixelMap m_runnerMap;
    PixelMap m_bridleMap;
    PixelMap m_hoodMap;
    QPoint m_numberAt;
};

} // namespace pictures
