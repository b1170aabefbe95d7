#pragma once

// The game's window: hosts the real push buttons and option buttons above the painted
// scene, keeps them in step with the scene model, and turns the player's input into
// signals. The scene painter paints; the window wires and computes nothing of the race.

#include "screen/SceneModel.h"
#include "screen/qt/Announcer.h"
#include "screen/qt/ScenePainter.h"
#include "screen/qt/UiFont.h"

#include <QWidget>

#include <vector>

class QAbstractButton;
class QPushButton;
class QRadioButton;

namespace screen {

class GameWindow final : public QWidget {
    Q_OBJECT

public:
    explicit GameWindow(SceneModel& scene, QWidget* parent = nullptr);
    ~GameWindow() override;

    QPushButton* button(Button which) const;
    QRadioButton* option(int runner) const;
    const SceneModel& scene() const { return m_scene; }
    Announcer& announcer() { return m_announcer; }
    const Announcer& announcer() const { return m_announcer; }

    // Shows the window maximized, with its design size in the middle of the screen to
    // restore to. On X11 without a window manager maximizing sets only the state, so the
    // window is given the screen's available area as well.
    void showMaximizedOnScreen();
    // The window's client size at a scale of 1, as the game was laid out.
    static QSize designSize();

signals:
    void optionClicked(int runner);
    void buttonClicked(screen::Button button);
    void closeRequested();
    void firstPainted();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void createWidgets();
    void elementChanged(std::size_t element, const TwipRect& before);
    // Whether one of the window's buttons has the window's focus and shows.
    bool heldByAButton() const;

    SceneModel& m_scene;
    // The font families of the window's captions, buttons and labels alike, looked up once.
    const QStringList m_families = installedUiFamilies();
    ScenePainter m_painter{m_scene, m_families};
    // The widget of each button element, by layout position; nullptr for painted elements.
    std::vector<QAbstractButton*> m_buttons;
    bool m_painted = false;
    Announcer m_announcer{*this};
};

} // namespace screen
