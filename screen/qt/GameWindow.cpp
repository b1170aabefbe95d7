#include "screen/qt/GameWindow.h"

#include "screen/qt/Accessibility.h"
#include "screen/qt/ButtonStyle.h"
#include "screen/qt/DevicePixels.h"
#include "screen/qt/PictureResources.h"
#include "screen/qt/QtText.h"
#include "screen/qt/UiFont.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace screen {

namespace {

// Whether the window is on an X server that no window manager runs: maximizing there sets
// the window's state and nothing else. A window manager names itself on the root window.
bool onX11WithoutWindowManager()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return false;
    xcb_connection_t* connection = x11->connection();
    constexpr std::string_view name = "_NET_SUPPORTING_WM_CHECK";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(name.size()), name.data()), nullptr);
    if (!atom)
        return false;
    bool named = false;
    if (atom->atom != XCB_ATOM_NONE) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        xcb_get_property_reply_t* property = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
        named = property && xcb_get_property_value_length(property) > 0;
        std::free(property);
    }
    std::free(atom);
    return !named;
}

} // namespace

GameWindow::GameWindow(SceneModel& scene, QWidget* parent)
    : QWidget(parent,
              Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                  | Qt::WindowCloseButtonHint)
    , m_scene(scene)
{
    installAccessibility();
    setWindowTitle(toQString(kWindowCaption));
    QPalette field = palette();
    field.setColor(QPalette::Window, toQColor(kFieldGreen));
    setPalette(field);
    // Painting fills the field itself and draws every element opaque over it; Qt need not
    // clear first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(designSize());

    createWidgets();
    describeForAccessibility(*this);
    m_scene.setObserver([this](std::size_t element, const TwipRect& before) { elementChanged(element, before); });
}

GameWindow::~GameWindow()
{
    releaseAccessibility(*this);
}

void GameWindow::createWidgets()
{
    m_buttons.assign(kLayout.size(), nullptr);
    for (Button which : {Button::Start, Button::Quit}) {
        const std::size_t element = buttonElement(which);
        auto* push = new QPushButton(toQString(kLayout[element].caption), this);
        // Return and keypad Enter press the focused button, as on the desktop the game was
        // made for; outside a dialog Qt does this only for auto-default buttons.
        push->setAutoDefault(true);
        connect(push, &QPushButton::clicked, this, [this, which] { emit buttonClicked(which); });
        m_buttons[element] = push;
    }
    for (int runner = 1; runner <= kRunnerCount; ++runner) {
        const std::size_t element = optionElement(runner);
        auto* radio = new QRadioButton(toQString(kLayout[element].caption), this);
        // Buttons fill with the Button role; the option buttons stand on the field.
        radio->setAutoFillBackground(true);
        radio->setBackgroundRole(QPalette::Window);
        QPalette pal = radio->palette();
        pal.setColor(QPalette::Window, toQColor(kLayout[element].fill));
        radio->setPalette(pal);
        // Every change of the selected option counts, by mouse or by keyboard; focus alone
        // selects nothing.
        connect(radio, &QRadioButton::toggled, this, [this, runner](bool checked) {
            if (checked)
                emit optionClicked(runner);
        });
        m_buttons[element] = radio;
    }

    // Made after the buttons, so that it outlives them when the window's children go.
    auto* buttonStyle = new ButtonStyle;
    buttonStyle->setParent(this);
    std::vector<std::pair<int, QAbstractButton*>> tabOrder;
    for (std::size_t i = 0; i < kLayout.size(); ++i) {
        QAbstractButton* button = m_buttons[i];
        if (!button)
            continue;
        const Element& e = kLayout[i];
        button->setObjectName(e.kind == Kind::OptionButton         ? QStringLiteral("option%1").arg(e.runner())
                                  : e.id.item == Item::StartButton ? QStringLiteral("start")
                                                                   : QStringLiteral("quit"));
        button->setFont(uiFont(e.font, m_families));
        button->setStyle(buttonStyle);
        button->setGeometry(toPixels(m_scene.rect(i)));
        button->setVisible(m_scene.visible(i));
        tabOrder.emplace_back(e.tabIndex, button);
    }
    std::sort(tabOrder.begin(), tabOrder.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1].second, tabOrder[i].second);
    button(Button::Start)->setFocus();
}

QPushButton* GameWindow::button(Button which) const
{
    return static_cast<QPushButton*>(m_buttons[buttonElement(which)]);
}

QRadioButton* GameWindow::option(int runner) const
{
    return static_cast<QRadioButton*>(m_buttons[optionElement(runner)]);
}

void GameWindow::showMaximizedOnScreen()
{
    if (QScreen* s = screen()) {
        // Restored, the window has its design size, in the middle of the screen.
        const QRect area = s->availableGeometry();
        QRect normal(QPoint(), designSize().boundedTo(area.size()));
        normal.moveCenter(area.center());
        setGeometry(normal);
        if (onX11WithoutWindowManager())
            setGeometry(area);
    }
    showMaximized();
}

QSize GameWindow::designSize()
{
    return {kClientWidth / kTwipsPerPixel, kClientHeight / kTwipsPerPixel};
}

void GameWindow::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    m_painter.paint(p, event->region());
}

bool GameWindow::event(QEvent* event)
{
    // The scale-dependent art is made before the window is painted at a new scale.
    if (event->type() == QEvent::Show || event->type() == QEvent::ScreenChangeInternal
        || event->type() == QEvent::Paint)
        m_painter.prepare(devicePixelRatioF());
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::Paint && !m_painted) {
        m_painted = true;
        // Let this frame reach the screen before anyone acts on it.
        QTimer::singleShot(0, this, [this] {
            emit firstPainted();
            // Decoding the icons would hold up the first frame; the desktop takes them as well
            // a moment later.
            QIcon icon;
            for (int size : kIconSizes)
                icon.addFile(iconPath(size), QSize(size, size));
            setWindowIcon(icon);
        });
    }
    return handled;
}

void GameWindow::closeEvent(QCloseEvent* event)
{
    event->accept();
    emit closeRequested();
}

bool GameWindow::heldByAButton() const
{
    const QWidget* focus = focusWidget();
    return focus && std::find(m_buttons.begin(), m_buttons.end(), focus) != m_buttons.end() && focus->isVisible();
}

void GameWindow::elementChanged(std::size_t element, const TwipRect& before)
{
    if (QAbstractButton* button = m_buttons[element]) {
        // The option buttons all go when the gate opens: the focus goes to the window, which
        // hands it to the track (see describeForAccessibility), not from one vanishing option
        // to the next and then nowhere.
        if (!m_scene.visible(element) && button->hasFocus() && kLayout[element].kind == Kind::OptionButton)
            setFocus(Qt::OtherFocusReason);
        button->setVisible(m_scene.visible(element));
        // Quit, the one control left at the end, takes the focus the window (or its track)
        // holds: a keyboard player presses Return, a screen reader reads it.
        if (button == this->button(Button::Quit) && button->isVisible() && !heldByAButton())
            button->setFocus(Qt::OtherFocusReason);
        return;
    }
    const QRect area = m_painter.repaintArea(element, before, devicePixelRatioF());
    if (!area.isEmpty())
        update(area);
}

} // namespace screen
