// Build-time tool: paints the runner and icon PNGs from the text art, and writes the header of
// the runners' looks as a screen reader is told them.
// Usage: horserace_picture_maker <art folder> <output folder> <looks header>

#include "ArtSource.h"
#include "SpokenLooks.h"

#include <QDir>
#include <QFile>

#include <cstdio>

using pictures::ArtError;
using pictures::ArtSource;

namespace {

void save(const QImage& image, const QDir& out, const QString& name)
{
    const QString path = out.filePath(name);
    if (!image.save(path, "PNG"))
        throw ArtError(QStringLiteral("cannot write %1").arg(path).toStdString());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <art folder> <output folder> <looks header>\n", argv[0]);
        return 2;
    }
    try {
        const ArtSource art = ArtSource::load(QString::fromLocal8Bit(argv[1]));
        const QDir out(QString::fromLocal8Bit(argv[2]));
        if (!out.mkpath(QStringLiteral(".")))
            throw ArtError("cannot create the output folder");
        for (int number : art.runnerNumbers())
            save(art.runnerPicture(number), out, QStringLiteral("runner%1.png").arg(number));
        for (int size : art.iconSizes())
            save(art.iconPicture(size), out, QStringLiteral("icon%1.png").arg(size));
        QFile header(QString::fromLocal8Bit(argv[3]));
        const QByteArray text = pictures::runnerLooksHeader(art);
        if (!header.open(QIODevice::WriteOnly) || header.write(text) != text.size())
            throw ArtError(QStringLiteral("cannot write %1").arg(header.fileName()).toStdString());
    } catch (const ArtError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
