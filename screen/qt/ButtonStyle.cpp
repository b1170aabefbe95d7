/*
 * Paints a focused push or radio button in two passes, first through the platform style as if it
 * had no focus and then with a frame on top, and leaves other drawing to that style.
 */
#include "screen/qt/ButtonStyle.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOption>

namespace screen {

// With a null base style, QProxyStyle works on the platform's native style.
ButtonStyle::ButtonStyle()
    : QProxyStyle(nullptr)
{
}

void ButtonStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                              const QWidget* widget) const
{
    const bool button = element == CE_PushButton || element == CE_RadioButton;
    if (!button || !(option->state & State_HasFocus)) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    // The platform style's own focus hint is faint and waits for the first key press; the
    // button is drawn without it and framed instead.
    const auto* buttonOption = qstyleoption_cast<const QStyleOptionButton*>(option);
    if (!buttonOption) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    // The option is const and the frame below still reads it, so the flags are cleared on a copy.
    QStyleOptionButton plain = *buttonOption;
    plain.state &= ~(State_HasFocus | State_KeyboardFocusChange);
    QProxyStyle::drawControl(element, &plain, painter, widget);

    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(option->palette.color(QPalette::WindowText));
    const QRect outer = option->rect;
    const QRect inner = outer.adjusted(kFrameWidth, kFrameWidth, -kFrameWidth, -kFrameWidth);
    // QPainterPath fills odd-even by default, so the inner rectangle is a hole: a 100 by 30 button
    // keeps its middle 96 by 26 unpainted.
    painter->drawPath([&] {
        QPainterPath path;
        path.addRect(outer);
        path.addRect(inner);
        return path;
    }());
    painter->restore();
}

QRect ButtonStyle::subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const
{
    if (element == SE_RadioButtonClickRect)
        return option->rect;
    return QProxyStyle::subElementRect(element, option, widget);
}

} // namespace screen
