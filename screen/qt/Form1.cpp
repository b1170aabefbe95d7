#include "screen/qt/Form1.h"

#include "RunnerPictures.h"
#include "screen/qt/ButtonStyle.h"
#include "screen/qt/QtText.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QIcon>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace screen {

namespace {

QColor toQColor(Rgb c)
{
    return {c.red, c.green, c.blue};
}

int toPixels(float twips)
{
    return static_cast<int>(std::lround(twips / static_cast<float>(kTwipsPerPixel)));
}

// The Japanese gothic the layout was drawn with, then its free look-alike, then any
// Japanese sans the system has.
QFont uiFont(const Font& font)
{
    QFont f;
    f.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"), QStringLiteral("IPAPGothic"),
                   QStringLiteral("Noto Sans CJK JP"), QStringLiteral("sans-serif")});
    f.setPointSizeF(font.points);
    f.setBold(font.bold);
    return f;
}

// A caption wider than its label is narrowed rather than cut: the fallback fonts run a
// little wider than the one the layout was drawn with.
QFont fittedFont(QFont font, const QString& text, int width)
{
    const int natural = QFontMetrics(font).horizontalAdvance(text);
    if (natural > width && natural > 0)
        font.setStretch(std::max(50, 100 * width / natural));
    return font;
}

void paintBox(QPainter& p, const QRect& r, Rgb fill)
{
    p.fillRect(r, toQColor(fill));
    p.setPen(toQColor(kWindowTextColour));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(0, 0, -1, -1));
}

} // namespace

QRect toPixels(const TwipRect& rect)
{
    return {toPixels(rect.x), toPixels(rect.y), toPixels(rect.width), toPixels(rect.height)};
}

Form1::Form1(SceneModel& scene, QWidget* parent)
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
    resize(kClientWidth / kTwipsPerPixel, kClientHeight / kTwipsPerPixel);

    // Pixmaps are kept in the screen's own format, so drawing one is a plain copy.
    for (int n = 1; n <= kRunnerCount; ++n)
        m_pictures[static_cast<std::size_t>(n)] = QPixmap(pictures::runnerPath(n));
    m_labelFonts.resize(kLayout.size());
    for (std::size_t i = 0; i < kLayout.size(); ++i) {
        const Element& e = kLayout[i];
        if (e.kind == Kind::Label)
            m_labelFonts[i] = fittedFont(uiFont(e.font), toQString(e.caption), e.width / kTwipsPerPixel - 2);
    }
    QIcon icon;
    for (int size : pictures::kIconSizes)
        icon.addFile(pictures::iconPath(size), QSize(size, size));
    setWindowIcon(icon);

    createWidgets();
    describeForAccessibility(*this);
    m_scene.setObserver([this](std::size_t element, const TwipRect& before) { elementChanged(element, before); });
}

void Form1::createWidgets()
{
    m_buttons.assign(kLayout.size(), nullptr);
    for (Command command : {Command::Start, Command::Quit}) {
        const std::size_t element = commandElement(command);
        auto* push = new QPushButton(toQString(kLayout[element].caption), this);
        // Return and keypad Enter press the focused button, as on the desktop the game was
        // made for; outside a dialog Qt does this only for auto-default buttons.
        push->setAutoDefault(true);
        connect(push, &QPushButton::clicked, this, [this, command] { emit commandClicked(command); });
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
        button->setObjectName(toQString(e.name));
        button->setFont(uiFont(e.font));
        button->setStyle(buttonStyle);
        button->setGeometry(toPixels(m_scene.rect(i)));
        button->setVisible(m_scene.visible(i));
        tabOrder.emplace_back(e.tabIndex, button);
    }
    std::sort(tabOrder.begin(), tabOrder.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1].second, tabOrder[i].second);
    command(Command::Start)->setFocus();
}

QPushButton* Form1::command(Command which) const
{
    return static_cast<QPushButton*>(m_buttons[commandElement(which)]);
}

QRadioButton* Form1::option(int runner) const
{
    return static_cast<QRadioButton*>(m_buttons[optionElement(runner)]);
}

void Form1::showMaximizedOnScreen()
{
    if (QScreen* s = screen())
        setGeometry(s->availableGeometry());
    showMaximized();
}

void Form1::paintEvent(QPaintEvent* event)
{
    const QRegion& dirty = event->region();
    QPainter p(this);
    for (const QRect& r : dirty)
        p.fillRect(r, toQColor(kFieldGreen));
    for (std::size_t i = 0; i < kLayout.size(); ++i) {
        const Element& e = kLayout[i];
        if (!m_scene.visible(i) || m_buttons[i])
            continue;
        const QRect r = toPixels(m_scene.rect(i));
        // A line's rectangle has no width; it covers one column of pixels.
        if (!dirty.intersects(e.kind == Kind::Line ? r.adjusted(0, 0, 1, 1) : r))
            continue;
        switch (e.kind) {
        case Kind::Picture:
            p.drawPixmap(r.topLeft(), m_pictures[static_cast<std::size_t>(e.runner)]);
            break;
        case Kind::Rectangle:
            paintBox(p, r, e.fill);
            break;
        case Kind::Line:
            p.setPen(toQColor(e.fore));
            p.drawLine(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
            break;
        case Kind::Label:
            paintBox(p, r, e.fill);
            p.setPen(toQColor(e.fore));
            p.setFont(m_labelFonts[i]);
            p.drawText(r, Qt::AlignCenter, toQString(e.caption));
            break;
        case Kind::PushButton:
        case Kind::OptionButton:
            break;
        }
    }
}

bool Form1::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::Paint && !m_painted) {
        m_painted = true;
        // Let this frame reach the screen before anyone acts on it.
        QTimer::singleShot(0, this, &Form1::firstPainted);
    }
    return handled;
}

void Form1::closeEvent(QCloseEvent* event)
{
    event->accept();
    emit closeRequested();
}

void Form1::elementChanged(std::size_t element, const TwipRect& before)
{
    m_announcer.elementChanged(element, m_scene.visible(element));
    if (QAbstractButton* button = m_buttons[element]) {
        // The option buttons all go when the gate opens: the focus goes to the window, not
        // from one vanishing option to the next and then nowhere.
        if (!m_scene.visible(element) && button->hasFocus() && kLayout[element].kind == Kind::OptionButton)
            setFocus(Qt::OtherFocusReason);
        button->setVisible(m_scene.visible(element));
        return;
    }
    const QRect was = toPixels(before);
    const QRect now = toPixels(m_scene.rect(element));
    // A runner moves by a third of a pixel at the least; it is repainted when that shows.
    if (kLayout[element].kind == Kind::Picture && was == now)
        return;
    update(was.united(now));
}

} // namespace screen
