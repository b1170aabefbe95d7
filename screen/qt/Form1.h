#pragma once

// The game's window: paints the track scene from the launch layout and the scene model,
// hosts the real push buttons and option buttons above it, and turns the player's input
// into signals. It computes nothing of the race.

#include "screen/SceneModel.h"
#include "screen/qt/Accessibility.h"

#include <QFont>
#include <QPixmap>
#include <QWidget>

#include <array>
#include <vector>

class QAbstractButton;
class QPushButton;
class QRadioButton;

namespace screen {

// Twips to logical pixels, rounded to the nearest pixel.
QRect toPixels(const TwipRect& rect);

class Form1 final : public QWidget {
    Q_OBJECT

public:
    explicit Form1(SceneModel& scene, QWidget* parent = nullptr);

    QPushButton* command(Command which) const;
    QRadioButton* option(int runner) const;
    const SceneModel& scene() const { return m_scene; }
    const Announcer& announcer() const { return m_announcer; }

    // Shows the window maximized. Without a window manager maximizing sets only the
    // state, so the window is given the screen's available area as well.
    void showMaximizedOnScreen();

signals:
    void optionClicked(int runner);
    void commandClicked(screen::Command command);
    void closeRequested();
    void firstPainted();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void createWidgets();
    void elementChanged(std::size_t element, const TwipRect& before);
    // Makes the runners' pictures and the captions' placing for the scale the window is
    // drawn at, once per scale.
    void prepareScale(qreal scale);

    SceneModel& m_scene;
    // Runner n's picture at index n; index 0 is unused.
    std::array<QPixmap, kRunnerCount + 1> m_pictures;
    // The pictures as drawn at m_sceneScale device pixels to the logical pixel.
    std::array<QPixmap, kRunnerCount + 1> m_scaledPictures;
    qreal m_sceneScale = 0;
    // The caption font of each label, by layout position, fitted to its label once.
    std::vector<QFont> m_labelFonts;
    // How far each label's caption moves right, in logical pixels, to centre its ink.
    std::vector<qreal> m_captionShifts;
    // The widget of each button element, by layout position; nullptr for painted elements.
    std::vector<QAbstractButton*> m_buttons;
    bool m_painted = false;
    Announcer m_announcer{*this};
};

} // namespace screen
