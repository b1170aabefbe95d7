#include "screen/qt/DevicePixels.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace screen {

namespace {

int toPixels(float twips)
{
    return static_cast<int>(std::lround(twips / static_cast<float>(kTwipsPerPixel)));
}

} // namespace

QRect toPixels(const TwipRect& rect)
{
    return {toPixels(rect.x), toPixels(rect.y), toPixels(rect.width), toPixels(rect.height)};
}

DeviceGrid::DeviceGrid(qreal scale)
    : m_scale(scale)
    , m_line(std::max(1, static_cast<int>(std::lround(scale))))
{
}

QRect DeviceGrid::cover(const QRect& r) const
{
    const int left = toDevice(r.left());
    const int top = toDevice(r.top());
    return {left, top, toDevice(r.left() + r.width()) - left, toDevice(r.top() + r.height()) - top};
}

QPointF DeviceGrid::place(const QPoint& logical) const
{
    return {toDevice(logical.x()) / m_scale, toDevice(logical.y()) / m_scale};
}

void DeviceGrid::fill(QPainter& p, const QRect& device, const QColor& colour) const
{
    p.fillRect(QRectF(device.x() / m_scale, device.y() / m_scale, device.width() / m_scale, device.height() / m_scale),
               colour);
}

// A logical coordinate on the boundary between two device pixels' centres goes to the
// lower one.
int DeviceGrid::toDevice(int logical) const
{
    return static_cast<int>(std::ceil(logical * m_scale - 0.5));
}

// The border's colour under the whole box, then the fill inside it: two fills rather than the
// fill and a strip for each side, and a box no wider or taller than its two borders comes out
// all border, with no strip reaching past its far side.
void paintBox(QPainter& p, const DeviceGrid& grid, const QRect& r, Rgb fill)
{
    const QRect d = grid.cover(r);
    const int w = grid.line();
    grid.fill(p, d, toQColor(kWindowTextColour));
    const QRect inside = d.adjusted(w, w, -w, -w);
    if (inside.width() > 0 && inside.height() > 0)
        grid.fill(p, inside, toQColor(fill));
}

// Qt centres the glyphs' advances, and a narrowed caption's last glyph can end at the very
// edge; the ink is measured as it is drawn, in device pixels.
qreal inkCentring(const QFont& font, const QString& text, const QRect& r, const DeviceGrid& grid)
{
    // The label's device pixels, with the caption placed in them as it is on the screen.
    const QRect cover = grid.cover(r);
    const qreal scale = grid.scale();
    QImage ink(cover.size(), QImage::Format_ARGB32_Premultiplied);
    ink.setDevicePixelRatio(scale);
    ink.fill(Qt::transparent);
    QPainter p(&ink);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QRectF(r).translated(-QPointF(cover.topLeft()) / scale), Qt::AlignCenter, text);
    p.end();
    int left = ink.width();
    int right = -1;
    for (int y = 0; y < ink.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(ink.constScanLine(y));
        for (int x = 0; x < ink.width(); ++x) {
            if (qAlpha(line[x]) != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    if (right < 0)
        return 0;
    // An odd device pixel left over stays on the side where Qt put it.
    const int slack = (ink.width() - 1 - right) - left;
    return std::trunc(slack / 2.0) / scale;
}

int roundingMargin(qreal scale)
{
    return scale == std::floor(scale) ? 0 : 1;
}

// Plain nearest-neighbour at a fractional scale would draw picture pixels one or two device
// pixels wide unevenly, and differently from one position to the next.
QPixmap pictureAt(const QPixmap& picture, qreal scale)
{
    if (scale == 1)
        return picture;
    const int whole = static_cast<int>(std::ceil(scale));
    QImage image = picture.toImage().scaled(picture.size() * whole, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (whole != scale) {
        const QSize size(static_cast<int>(std::lround(picture.width() * scale)),
                         static_cast<int>(std::lround(picture.height() * scale)));
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    QPixmap scaled = QPixmap::fromImage(image);
    scaled.setDevicePixelRatio(scale);
    return scaled;
}

} // namespace screen
