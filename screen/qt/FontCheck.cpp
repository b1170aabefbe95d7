#include "screen/qt/FontCheck.h"

#include "screen/Layout.h"
#include "screen/qt/QtText.h"

#include <QFontDatabase>
#include <QRawFont>

namespace screen {

namespace {

QString captions()
{
    QString text;
    for (const Element& e : kLayout)
        text += toQString(e.caption);
    return text;
}

// A font Qt can draw with. Where fontconfig finds no font at all, Qt still hands out a
// valid raw font that claims every character and draws each as a box: it has no character
// map (and asking it for its family name crashes Qt 6.4).
bool isRealFont(const QRawFont& raw)
{
    return raw.isValid() && !raw.fontTable("cmap").isEmpty();
}

bool hasEvery(const QFont& font, const QString& text)
{
    const QRawFont raw = QRawFont::fromFont(font);
    if (!isRealFont(raw))
        return false;
    for (char32_t c : text.toUcs4()) {
        if (!raw.supportsCharacter(c))
            return false;
    }
    return true;
}

} // namespace

bool captionsHaveAFont(const QFont& wanted)
{
    const QString text = captions();
    if (hasEvery(wanted, text))
        return true;
    // Qt falls back to another family for characters the wanted one lacks.
    for (const QString& family : QFontDatabase::families(QFontDatabase::Japanese)) {
        QFont other(wanted);
        other.setFamilies({family});
        if (hasEvery(other, text))
            return true;
    }
    return false;
}

bool anyFontInstalled(const QFont& wanted)
{
    if (isRealFont(QRawFont::fromFont(wanted)))
        return true;
    for (const QString& family : QFontDatabase::families()) {
        QFont other(wanted);
        other.setFamilies({family});
        if (isRealFont(QRawFont::fromFont(other)))
            return true;
    }
    return false;
}

std::optional<std::string> missingFontLine(const QFont& wanted)
{
    if (captionsHaveAFont(wanted))
        return std::nullopt;
    if (!anyFontInstalled(wanted))
        return QStringLiteral("horserace: no font is installed at all, so every caption, message and button shows as "
                              "boxes; the Debian package %1 provides the one the game wants")
            .arg(QLatin1String(kJapaneseFontPackage))
            .toStdString();
    const QString family = wanted.families().value(0, wanted.family());
    return QStringLiteral("horserace: no installed font has the Japanese characters of the captions, which show as "
                          "boxes; the game wants the font \"%1\", and the Debian package %2 provides one like it")
        .arg(family, QLatin1String(kJapaneseFontPackage))
        .toStdString();
}

} // namespace screen
