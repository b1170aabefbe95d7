#pragma once

// Paints the scene's lightweight elements (pictures, rectangles, lines, labels) from the
// launch layout and the scene model, back to front, on whole device pixels. What depends on
// the scale (the enlarged pictures, the captions' placing) is made ahead by prepare(), so
// that painting only reads.

#include "screen/SceneModel.h"

#include <QFont>
#include <QPixmap>
#include <QRegion>
#include <QStringList>

#include <array>
#include <vector>

class QPainter;

namespace screen {

class ScenePainter {
public:
    // The captions are drawn in the given font families.
    ScenePainter(const SceneModel& scene, const QStringList& families);

    // Makes the pictures and the captions' placing for a scale; later scales replace it.
    void prepare(qreal scale);

    // Paints every visible painted element that meets the dirty region, at the scale of the
    // painter's device. A scale not prepared is made for this paint alone.
    void paint(QPainter& p, const QRegion& dirty) const;

    // The logical pixels to repaint after an element moved or was shown or hidden, or an
    // empty rectangle when nothing shows the change.
    QRect repaintArea(std::size_t element, const TwipRect& before, qreal scale) const;

private:
    struct ScaledArt {
        qreal scale = 0;
        // Runner n's picture at index n; index 0 is unused.
        std::array<QPixmap, kRunnerCount + 1> pictures;
        // How far each label's caption moves right, in logical pixels, to centre its ink.
        std::vector<qreal> captionShifts;
    };

    ScaledArt scaledArt(qreal scale) const;
    void paintWith(QPainter& p, const QRegion& dirty, const ScaledArt& art) const;

    const SceneModel& m_scene;
    std::array<QPixmap, kRunnerCount + 1> m_pictures;
    // The caption font of each label, by layout position, fitted to its label once.
    std::vector<QFont> m_labelFonts;
    ScaledArt m_art;
};

} // namespace screen
