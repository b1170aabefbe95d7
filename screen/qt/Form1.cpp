#include "screen/qt/Form1.h"

#include "RunnerPictures.h"
#include "screen/qt/ButtonStyle.h"
#include "screen/qt/QtText.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QIcon>
#include <QImage>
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

// A point is 20 twips, so the layout's fonts are sized in its own logical pixels.
constexpr double kPixelsPerPoint = 20.0 / kTwipsPerPixel;
// Room kept between a narrowed caption and its label's border, in logical pixels.
constexpr int kCaptionPadding = 2;

// The Japanese gothic the layout was drawn with, then its free look-alike, then any
// Japanese sans the system has. The size is given in logical pixels, not points: the
// desktop's dpi need not match the scale the scene is drawn at (a 144 dpi desktop drawn at
// scale 2 reports 72 dpi), and the captions must keep their proportion to their boxes.
QFont uiFont(const Font& font)
{
    QFont f;
    f.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"), QStringLiteral("IPAPGothic"),
                   QStringLiteral("Noto Sans CJK JP"), QStringLiteral("sans-serif")});
    f.setPixelSize(static_cast<int>(std::lround(font.points * kPixelsPerPoint)));
    f.setBold(font.bold);
    return f;
}

// A caption wider than its label is narrowed rather than cut, with a little room left on
// either side: the fallback fonts run a little wider than the one the layout was drawn with.
QFont fittedFont(QFont font, const QString& text, int width)
{
    const int natural = QFontMetrics(font).horizontalAdvance(text);
    if (natural > width && natural > 0)
        font.setStretch(std::max(50, 100 * (width - 2 * kCaptionPadding) / natural));
    return font;
}

// The device pixels of a scale: scene rectangles are painted on whole device pixels, so that
// a border or a line comes out equally wide on every side of every box, also where a logical
// pixel is a pixel and a half.
class DeviceGrid {
public:
    explicit DeviceGrid(qreal scale)
        : m_scale(scale)
        , m_line(std::max(1, static_cast<int>(std::lround(scale))))
    {
    }

    // The device pixels a fill of the logical rectangle covers: those whose centres lie in it.
    QRect cover(const QRect& r) const
    {
        const int left = toDevice(r.left());
        const int top = toDevice(r.top());
        return {left, top, toDevice(r.left() + r.width()) - left, toDevice(r.top() + r.height()) - top};
    }

    // The logical point on the device pixel where a fill from this point begins.
    QPointF place(const QPoint& logical) const
    {
        return {toDevice(logical.x()) / m_scale, toDevice(logical.y()) / m_scale};
    }

    qreal scale() const { return m_scale; }
    // One logical pixel, in whole device pixels.
    int line() const { return m_line; }

    void fill(QPainter& p, const QRect& device, const QColor& colour) const
    {
        p.fillRect(
            QRectF(device.x() / m_scale, device.y() / m_scale, device.width() / m_scale, device.height() / m_scale),
            colour);
    }

private:
    int toDevice(int logical) const { return static_cast<int>(std::ceil(logical * m_scale - 0.5)); }

    qreal m_scale;
    int m_line;
};

// How far, in logical pixels, the caption drawn centred in the rectangle must move for its
// ink to sit centred at this scale. Qt centres the glyphs' advances, and a narrowed caption's
// last glyph can end at the very edge; the ink is measured as it is drawn, in device pixels.
qreal inkCentring(const QFont& font, const QString& text, const QRect& r, const DeviceGrid& grid)
{
    // The label's device pixels, with the caption placed in them as it is on the screen.
    const QRect cover = grid.cover(r);
    const qreal scale = grid.scale();
    QImage ink(cover.size(), QImage::Format_ARGB32_Premultiplied);
    ink.setDevicePixelRatio(scale);
    ink.fill(Qt::transparent);
    QPainter p(&ink);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QRectF(r).translated(-QPointF(cover.topLeft()) / scale), Qt::AlignCenter, text);
    p.end();
    int left = ink.width();
    int right = -1;
    for (int y = 0; y < ink.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(ink.constScanLine(y));
        for (int x = 0; x < ink.width(); ++x) {
            if (qAlpha(line[x]) != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    if (right < 0)
        return 0;
    // An odd device pixel left over stays on the side where Qt put it.
    const int slack = (ink.width() - 1 - right) - left;
    return std::trunc(slack / 2.0) / scale;
}

// The border is one logical pixel wide, in whole device pixels, and lies inside the
// rectangle, on the device pixels its fill covers, so that repainting the rectangle alone
// repaints all of it.
void paintBox(QPainter& p, const DeviceGrid& grid, const QRect& r, Rgb fill)
{
    const QRect d = grid.cover(r);
    const int w = grid.line();
    const QColor border = toQColor(kWindowTextColour);
    grid.fill(p, d, toQColor(fill));
    grid.fill(p, QRect(d.left(), d.top(), d.width(), w), border);
    grid.fill(p, QRect(d.left(), d.bottom() + 1 - w, d.width(), w), border);
    grid.fill(p, QRect(d.left(), d.top(), w, d.height()), border);
    grid.fill(p, QRect(d.right() + 1 - w, d.top(), w, d.height()), border);
}

// Where a rectangle's edge falls inside a device pixel, Qt rounds the repaint area to whole
// device pixels one way and the painter covers pixels another: a logical pixel more on every
// side keeps whatever an element covers inside its repaint.
int roundingMargin(qreal scale)
{
    return scale == std::floor(scale) ? 0 : 1;
}

// A runner's picture at this scale: each picture pixel repeated a whole number of times, and
// at a fractional scale that sharp picture smoothed down to size. Plain nearest-neighbour at
// a fractional scale would draw picture pixels one or two device pixels wide unevenly, and
// differently from one position to the next.
QPixmap pictureAt(const QPixmap& picture, qreal scale)
{
    if (scale == 1)
        return picture;
    const int whole = static_cast<int>(std::ceil(scale));
    QImage image = picture.toImage().scaled(picture.size() * whole, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (whole != scale) {
        const QSize size(static_cast<int>(std::lround(picture.width() * scale)),
                         static_cast<int>(std::lround(picture.height() * scale)));
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    QPixmap scaled = QPixmap::fromImage(image);
    scaled.setDevicePixelRatio(scale);
    return scaled;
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
    m_captionShifts.resize(kLayout.size());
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
    // The scale of the device painted on: the screen's, or an image's when the window is
    // rendered into one.
    const qreal scale = p.deviceTransform().m11();
    if (scale != m_sceneScale)
        prepareScale(scale);
    const int margin = roundingMargin(scale);
    const DeviceGrid grid(scale);
    for (const QRect& r : dirty)
        p.fillRect(r.adjusted(-margin, -margin, margin, margin), toQColor(kFieldGreen));
    for (std::size_t i = 0; i < kLayout.size(); ++i) {
        const Element& e = kLayout[i];
        if (!m_scene.visible(i) || m_buttons[i])
            continue;
        QRect r = toPixels(m_scene.rect(i));
        // The scene's lines are upright and cover one column of pixels, their end included.
        if (e.kind == Kind::Line)
            r = QRect(r.left(), r.top(), 1, r.height() + 1);
        if (!dirty.intersects(r.adjusted(-margin, -margin, margin, margin)))
            continue;
        switch (e.kind) {
        case Kind::Picture:
            // On a whole device pixel, so a runner looks the same wherever it stands.
            p.drawPixmap(grid.place(r.topLeft()), m_scaledPictures[static_cast<std::size_t>(e.runner)]);
            break;
        case Kind::Rectangle:
            paintBox(p, grid, r, e.fill);
            break;
        case Kind::Line: {
            const QRect d = grid.cover(r);
            grid.fill(p, QRect(d.left(), d.top(), grid.line(), d.height()), toQColor(e.fore));
            break;
        }
        case Kind::Label:
            paintBox(p, grid, r, e.fill);
            p.setPen(toQColor(e.fore));
            p.setFont(m_labelFonts[i]);
            p.drawText(QRectF(r).translated(m_captionShifts[i], 0), Qt::AlignCenter, toQString(e.caption));
            break;
        case Kind::PushButton:
        case Kind::OptionButton:
            break;
        }
    }
}

void Form1::prepareScale(qreal scale)
{
    m_sceneScale = scale;
    const DeviceGrid grid(scale);
    for (int n = 1; n <= kRunnerCount; ++n) {
        const auto runner = static_cast<std::size_t>(n);
        m_scaledPictures[runner] = pictureAt(m_pictures[runner], scale);
    }
    for (std::size_t i = 0; i < kLayout.size(); ++i) {
        const Element& e = kLayout[i];
        if (e.kind == Kind::Label)
            m_captionShifts[i] = inkCentring(m_labelFonts[i], toQString(e.caption), toPixels(m_scene.rect(i)), grid);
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
    const int margin = roundingMargin(devicePixelRatioF());
    update(was.united(now).adjusted(-margin, -margin, margin, margin));
}

} // namespace screen
