#pragma once

// The scene's geometry on a device of any scale: twips to logical pixels, and the whole
// device pixels that boxes, lines and pictures are painted on, so that a border comes out
// equally wide on every side of every box and a runner looks the same wherever it stands,
// also where a logical pixel is a pixel and a half.

#include "screen/Layout.h"
#include "screen/SceneModel.h"

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QRect>

class QPainter;

namespace screen {

inline QColor toQColor(Rgb c)
{
    return {c.red, c.green, c.blue};
}

// Twips to logical pixels, rounded to the nearest pixel.
QRect toPixels(const TwipRect& rect);

class DeviceGrid {
public:
    explicit DeviceGrid(qreal scale);

    // The device pixels a fill of the logical rectangle covers: those whose centres lie in it.
    QRect cover(const QRect& r) const;
    // The logical point on the device pixel where a fill from this point begins.
    QPointF place(const QPoint& logical) const;

    qreal scale() const { return m_scale; }
    // One logical pixel, in whole device pixels.
    int line() const { return m_line; }

    void fill(QPainter& p, const QRect& device, const QColor& colour) const;

private:
    int toDevice(int logical) const;

    qreal m_scale;
    int m_line;
};

// The border is one logical pixel wide, in whole device pixels, and lies inside the
// rectangle, on the device pixels its fill covers, so that repainting the rectangle alone
// repaints all of it.
void paintBox(QPainter& p, const DeviceGrid& grid, const QRect& r, Rgb fill);

// How far, in logical pixels, the caption drawn centred in the rectangle must move for its
// ink to sit centred at this scale.
qreal inkCentring(const QFont& font, const QString& text, const QRect& r, const DeviceGrid& grid);

// Where a rectangle's edge falls inside a device pixel, Qt rounds the repaint area to whole
// device pixels one way and the painter covers pixels another: a logical pixel more on every
// side keeps whatever an element covers inside its repaint.
int roundingMargin(qreal scale);

// A runner's picture at this scale: each picture pixel repeated a whole number of times, and
// at a fractional scale that sharp picture smoothed down to size.
QPixmap pictureAt(const QPixmap& picture, qreal scale);

} // namespace screen
