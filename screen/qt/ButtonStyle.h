#pragma once

// The widget style of the game's buttons: the platform's style, with two changes. A focus
// frame that shows from the start and stands out on the field: it runs around a button's
// whole place, two pixels wide, in the window-text colour, whether the focus came by keyboard
// or not, so that a player with only the keyboard sees from launch where Return and Space go.
// And an option button takes clicks on its whole place in the layout, as the form it comes
// from does, not only on its circle and caption; a screen reader is given the same area.

#include <QProxyStyle>

namespace screen {

class ButtonStyle final : public QProxyStyle {
    Q_OBJECT

public:
    static constexpr int kFrameWidth = 2;

    ButtonStyle();

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    QRect subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const override;
};

} // namespace screen
