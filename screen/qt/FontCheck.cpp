/*
 * Joins the layout's captions into one string and looks for a single font holding all its
 * characters, the wanted one first and then each Japanese family, with a message only if none
 * does.
 */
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

bool hasEvery(const QFont& font, const QString& text)
{
    // A raw font is one physical font without Qt's fallback merging, so the answers below are
    // about that font alone.
    const QRawFont raw = QRawFont::fromFont(font);
    if (!raw.isValid())
        return false;
    // UCS-4 makes a surrogate pair one character to test.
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

std::optional<std::string> missingFontLine(const QFont& wanted)
{
    if (captionsHaveAFont(wanted))
        return std::nullopt;
    const QString family = wanted.families().value(0, wanted.family());
    // Passing both values in one arg() call keeps a "%2" inside a family name from being replaced.
    return QStringLiteral("horserace: no installed font has the Japanese characters of the captions, which show as "
                          "boxes; the game wants the font \"%1\", and the Debian package %2 provides one like it")
        .arg(family, QLatin1String(kJapaneseFontPackage))
        .toStdString();
}

} // namespace screen
