#include "screen/qt/ScenePainter.h"

#include "screen/qt/DevicePixels.h"
#include "screen/qt/PictureResources.h"
#include "screen/qt/QtText.h"
#include "screen/qt/UiFont.h"

#include <QPainter>

namespace screen {

namespace {

bool isPainted(Kind kind)
{
    return kind != Kind::PushButton && kind != Kind::OptionButton;
}

// The pixels an element covers; the scene's lines are upright and cover one column of
// pixels, their end included.
QRect coverage(const Element& e, const TwipRect& rect)
{
    const QRect r = toPixels(rect);
    return e.kind == Kind::Line ? QRect(r.left(), r.top(), 1, r.height() + 1) : r;
}

} // namespace

ScenePainter::ScenePainter(const SceneModel& scene, const QStringList& families)
    : m_scene(scene)
{
    // Pixmaps are kept in the screen's own format, so drawing one is a plain copy.
    for (int n = 1; n <= kRunnerCount; ++n)
        m_pictures[static_cast<std::size_t>(n)] = QPixmap::fromImage(runnerImage(n));
    m_labelFonts.resize(kLayout.size());
    for (std::size_t i = 0; i < kLayout.size(); ++i) {
        const Element& e = kLayout[i];
        if (e.kind == Kind::Label)
            m_labelFonts[i] = fittedFont(uiFont(e.font, families), toQString(e.caption), e.width / kTwipsPerPixel);
    }
}

void ScenePainter::prepare(qreal scale)
{
    if (scale != m_art.scale)
        m_art = scaledArt(scale);
}

ScenePainter::ScaledArt ScenePainter::scaledArt(qreal scale) const
{
    ScaledArt art;
    art.scale = scale;
    for (int n = 1; n <= kRunnerCount; ++n) {
        const auto runner = static_cast<std::size_t>(n);
        art.pictures[runner] = pictureAt(m_pictures[runner], scale);
    }
    art.captionShifts.resize(kLayout.size());
    const DeviceGrid grid(scale);
    for (std::size_t i = 0; i < kLayout.size(); ++i) {
        const Element& e = kLayout[i];
        if (e.kind == Kind::Label)
            art.captionShifts[i] = inkCentring(m_labelFonts[i], toQString(e.caption), toPixels(m_scene.rect(i)), grid);
    }
    return art;
}

void ScenePainter::paint(QPainter& p, const QRegion& dirty) const
{
    // The scale of the device painted on: the screen's, or an image's when the window is
    // rendered into one.
    const qreal scale = p.deviceTransform().m11();
    if (scale == m_art.scale)
        paintWith(p, dirty, m_art);
    else
        paintWith(p, dirty, scaledArt(scale));
}

void ScenePainter::paintWith(QPainter& p, const QRegion& dirty, const ScaledArt& art) const
{
    const int margin = roundingMargin(art.scale);
    const DeviceGrid grid(art.scale);
    for (const QRect& r : dirty)
        p.fillRect(r.adjusted(-margin, -margin, margin, margin), toQColor(kFieldGreen));
    for (std::size_t i = 0; i < kLayout.size(); ++i) {
        const Element& e = kLayout[i];
        if (!m_scene.visible(i) || !isPainted(e.kind))
            continue;
        const QRect r = coverage(e, m_scene.rect(i));
        if (!dirty.intersects(r.adjusted(-margin, -margin, margin, margin)))
            continue;
        switch (e.kind) {
        case Kind::Picture:
            // On a whole device pixel, so a runner looks the same wherever it stands.
            p.drawPixmap(grid.place(r.topLeft()), art.pictures[static_cast<std::size_t>(e.runner())]);
            break;
        case Kind::Rectangle:
            paintBox(p, grid, r, e.fill);
            break;
        case Kind::Line: {
            const QRect d = grid.cover(r);
            grid.fill(p, QRect(d.left(), d.top(), grid.line(), d.height()), toQColor(e.fore));
            break;
        }
        case Kind::Label:
            paintBox(p, grid, r, e.fill);
            p.setPen(toQColor(e.fore));
            p.setFont(m_labelFonts[i]);
            p.drawText(QRectF(r).translated(art.captionShifts[i], 0), Qt::AlignCenter, toQString(e.caption));
            break;
        case Kind::PushButton:
        case Kind::OptionButton:
            break;
        }
    }
}

QRect ScenePainter::repaintArea(std::size_t element, const TwipRect& before, qreal scale) const
{
    const QRect was = toPixels(before);
    const QRect now = toPixels(m_scene.rect(element));
    // A runner moves by a third of a pixel at the least; it is repainted when that shows.
    if (kLayout[element].kind == Kind::Picture && was == now)
        return {};
    const int margin = roundingMargin(scale);
    return was.united(now).adjusted(-margin, -margin, margin, margin);
}

} // namespace screen
