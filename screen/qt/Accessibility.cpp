#include "screen/qt/Accessibility.h"

#include "screen/Descriptions.h"
#include "screen/qt/AccessibleGameWindow.h"
#include "screen/qt/AccessibleMessage.h"
#include "screen/qt/DevicePixels.h"
#include "screen/qt/GameWindow.h"
#include "screen/qt/QtText.h"
#include "screen/qt/WindowWatcher.h"

#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>

namespace screen {

namespace {

QAccessibleInterface* gameWindowFactory(const QString& className, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    if (className == QLatin1String(GameWindow::staticMetaObject.className()))
        return new AccessibleGameWindow(static_cast<GameWindow*>(object));
    if (className == QLatin1String(QMessageBox::staticMetaObject.className()))
        return new AccessibleMessage(static_cast<QMessageBox*>(object));
    return nullptr;
}

// The track paints nothing, so the focus coming to it or leaving it changes nothing on the
// screen; a plain widget repaints itself for either, and under the track that is the window's
// whole field with every runner, in the frame the gate opens, all of it then copied out for
// the X server in one piece. Without Q_OBJECT it is a plain widget to the accessibility layer.
class Track final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void focusInEvent(QFocusEvent*) override {}
    void focusOutEvent(QFocusEvent*) override {}
};

// Where the track lies between its rails, on the window.
QRect trackRect(const GameWindow& window)
{
    return toPixels(window.scene().rect(elementOf({Item::UpperRail})))
        | toPixels(window.scene().rect(elementOf({Item::LowerRail})));
}

} // namespace

void installAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(&gameWindowFactory);
        return true;
    }();
    (void)installed;
}

void describeForAccessibility(GameWindow& window)
{
    window.setAccessibleName(toQString(kApplicationTitle));
    window.button(Button::Start)->setAccessibleDescription(toQString(kStartDescription));
    window.button(Button::Quit)->setAccessibleDescription(toQString(kQuitDescription));
    for (int n = 1; n <= kRunnerCount; ++n)
        window.option(n)->setAccessibleDescription(toQString(kOptionDescription));

    // The track takes the focus whenever the window is given it, as when the option that
    // held it vanishes at the gate: a reader says its name alone, where the window would be
    // read with its description again. It paints nothing and lets every click through, and
    // Tab passes it by.
    auto* track = new Track(&window);
    track->setObjectName(QStringLiteral("track"));
    track->setAccessibleName(toQString(kTrackName));
    track->setAttribute(Qt::WA_TransparentForMouseEvents);
    track->setFocusPolicy(Qt::NoFocus);
    track->setGeometry(trackRect(window));
    window.setFocusProxy(track);
    new WindowWatcher(window);
}

void releaseAccessibility(GameWindow& window)
{
    if (AccessibleGameWindow* accessible = AccessibleGameWindow::of(window))
        accessible->releaseItems();
}

} // namespace screen
