// Build-time tool: paints the runner and icon pictures from the text art: the icons as PNGs,
// the runners as ready pixels in a C++ source, so the game draws them with nothing to decode;
// and writes the header of the runners' looks as a screen reader is told them.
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

// The runners' pixels as 0xffRRGGBB words, in lane order, row by row.
void saveRunnerPixels(const ArtSource& art, const QDir& out, const QString& name)
{
    QByteArray source = "// Written by horserace_picture_maker from the text art.\n"
                        "#include \"screen/qt/PictureResources.h\"\n\n"
                        "namespace screen {\n\n"
                        "const std::uint32_t kRunnerPixels[kRunnerCount][kRunnerWidth * kRunnerHeight] = {\n";
    for (int number : art.runnerNumbers()) {
        const QImage image = art.runnerPicture(number).convertToFormat(QImage::Format_RGB32);
        source += "    {";
        for (int y = 0; y < image.height(); ++y) {
            source += "\n        ";
            for (int x = 0; x < image.width(); ++x)
                source += QByteArray("0x") + QByteArray::number(image.pixel(x, y) | 0xff000000u, 16) + "u,";
        }
        source += "\n    },\n";
    }
    source += "};\n\n} // namespace screen\n";
    QFile file(out.filePath(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(source) != source.size())
        throw ArtError(QStringLiteral("cannot write %1").arg(file.fileName()).toStdString());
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
        saveRunnerPixels(art, out, QStringLiteral("RunnerPixels.cpp"));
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
