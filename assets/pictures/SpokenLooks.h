#pragma once

// The words a screen reader uses for what the runner pictures show, written at build time from
// the same recipe the pictures are painted from, so that what is told and what is seen cannot
// drift apart.

#include "ArtSource.h"

#include <QByteArray>
#include <QRgb>
#include <QString>

namespace pictures {

// The colour word a painter would use for a colour: 赤, 橙色, 黄色, 緑, 水色, 青, 紫, 桃色, or
// 白, 黒, 灰色 for the greys.
QString colourWord(QRgb colour);

// A C++ header defining screen::kRunnerLooks (screen/RunnerLook.h) for every runner of the art,
// in runner order. Throws ArtError on a coat or mark the spoken words have no name for.
QByteArray runnerLooksHeader(const ArtSource& art);

} // namespace pictures
