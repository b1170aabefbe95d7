#include "screen/qt/UiFont.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>

#include <algorithm>
#include <cmath>

namespace screen {

namespace {

// A point is 20 twips, so the layout's fonts are sized in its own logical pixels.
constexpr double kPixelsPerPoint = 20.0 / kTwipsPerPixel;
// Room kept between a narrowed caption and its label's border, in logical pixels.
constexpr int kCaptionPadding = 2;

} // namespace

QStringList uiFamilies()
{
    return {QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"), QStringLiteral("IPAPGothic"),
            QStringLiteral("Noto Sans CJK JP"), QStringLiteral("sans-serif")};
}

QStringList installedUiFamilies()
{
    // The database's own names, which a family of several foundries carries with its foundry
    // in brackets. QFontDatabase::hasFamily would have fontconfig rewrite each name first.
    QStringList installed = QFontDatabase::families();
    for (QString& name : installed) {
        if (const qsizetype bracket = name.indexOf(QLatin1String(" ["));
            bracket >= 0 && name.endsWith(QLatin1Char(']')))
            name.truncate(bracket);
    }
    const QStringList wanted = uiFamilies();
    for (const QString& family : wanted) {
        if (installed.contains(family, Qt::CaseInsensitive))
            return {family};
    }
    return wanted;
}

// The size is given in logical pixels, not points: the desktop's dpi need not match the
// scale the scene is drawn at (a 144 dpi desktop drawn at scale 2 reports 72 dpi), and the
// captions must keep their proportion to their boxes.
QFont uiFont(const Font& font, const QStringList& families)
{
    QFont f;
    f.setFamilies(families);
    f.setPixelSize(static_cast<int>(std::lround(font.points * kPixelsPerPoint)));
    f.setBold(font.bold);
    return f;
}

void useUiFamiliesByDefault(const QStringList& families)
{
    // Nothing the game shows is drawn in the desktop's default font, but Qt still lays text
    // out in it: a message box's label once before its own font applies, and its title,
    // which Qt measures in the title bar's font to make the box at least as wide. That font
    // has no kanji, so fontconfig's Japanese fallback for it is opened as well: two font
    // files for the width of four kanji. In the captions' families, at the desktop's sizes,
    // the kanji still measure a full em each, from the file the captions already opened.
    const QByteArray titleBar = QByteArrayLiteral("QMdiSubWindowTitleBar");
    QFont title = QApplication::font(titleBar.constData());
    title.setFamilies(families);
    QFont font = QGuiApplication::font();
    font.setFamilies(families);
    // QApplication::setFont would also drop the fonts the desktop's theme gives each kind of
    // widget.
    QGuiApplication::setFont(font);
    QApplication::setFont(title, titleBar.constData());
}

// A little room is left on either side: the fallback fonts run a little wider than the one
// the layout was drawn with.
QFont fittedFont(QFont font, const QString& text, int width)
{
    const int room = width - 2 * kCaptionPadding;
    const int natural = QFontMetrics(font).horizontalAdvance(text);
    if (natural > room && natural > 0)
        font.setStretch(std::max(50, 100 * room / natural));
    return font;
}

} // namespace screen
