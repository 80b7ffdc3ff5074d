#include "platform/uikit/HostWidget.h"

#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/pasteboard/DragInfo.h"
#include "platform/pasteboard/LazyMimeData.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/NativeWidgetView.h"
#include "platform/uikit/PaintedRegion.h"
#include "platform/uikit/Palette.h"
#include "platform/uikit/PenInput.h"
#include "platform/uikit/ToolTip.h"
#include "platform/uikit/UpperPlaneWidget.h"
#include "platform/uikit/ViewAnimator.h"
#include "platform/uikit/ViewRenderer.h"
#include "platform/uikit/WheelInput.h"

#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMimeData>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPixmap>
#include <QSaveFile>
#include <QScreen>
#include <QStandardPaths>
#include <QStyle>
#include <QTimer>
#include <QToolTip>
#include <utility>

namespace ui {

const QString HostWidget::kPencilDrawName = QStringLiteral("ApplePencilDraw");

namespace {
const QString kFramesFile = QStringLiteral("windowframes.json");
// Quiet time after the last move or resize before the frame is written.
constexpr int kFrameSaveDelayMs = 500;

QString framesPath()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    return dir.isEmpty() ? QString() : dir + QLatin1Char('/') + kFramesFile;
}

QJsonObject readFrames()
{
    QFile f(framesPath());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object(); // unreadable means no saved frames
}
} // namespace

HostWidget::HostWidget(QWidget *parent, std::shared_ptr<Window> window)
    : QWidget(parent)
    , m_window(std::move(window))
{
    if (!m_window)
        m_window = std::make_shared<Window>();
    m_window->setFrame(QRectF(0, 0, width(), height()));
    m_window->setHostWidget(this);
    m_window->setScreenScale(devicePixelRatioF());
    m_upper = new UpperPlaneWidget(this);
    m_saveTimer = new QTimer(this);
    m_saveTimer->setSingleShot(true);
    m_saveTimer->setInterval(kFrameSaveDelayMs);
    connect(m_saveTimer, &QTimer::timeout, this, &HostWidget::saveFrame);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_AcceptTouchEvents, false);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    // Moves without a button pressed set the pointer shape the view under it asks for.
    setMouseTracking(true);
    qApp->installEventFilter(this);
}

HostWidget::~HostWidget()
{
    qApp->removeEventFilter(this);
    m_window->setHostWidget(nullptr);
    // Others may keep the window object, but nothing presented may outlive the window on screen,
    // nor what its views' animations hold (web pages among them must go before the web profile).
    m_window->dismissPresentations();
    ViewAnimator::shared().endAnimationsIn(m_window.get());
}

double HostWidget::inputTime() const
{
    return AnimationClock::shared().now();
}

// ---- Frame, look -------------------------------------------------------------------------------

void HostWidget::setFrameAutosaveName(const QString &name)
{
    m_autosaveName = name;
    restoreFrame();
}

void HostWidget::restoreFrame()
{
    if (m_autosaveName.isEmpty())
        return;
    const QJsonArray a = readFrames().value(m_autosaveName).toArray();
    if (a.size() != 4)
        return;
    const QRect r(a[0].toInt(), a[1].toInt(), a[2].toInt(), a[3].toInt());
    if (r.width() < 100 || r.height() < 100)
        return;
    // A frame on a screen that is gone would put the window out of reach: keep the default then.
    for (QScreen *s : QGuiApplication::screens()) {
        if (s->availableGeometry().intersects(r)) {
            setGeometry(r);
            return;
        }
    }
}

void HostWidget::saveFrame()
{
    m_saveTimer->stop();
    if (m_autosaveName.isEmpty() || !isWindow())
        return;
    const QString path = framesPath();
    if (path.isEmpty())
        return;
    QJsonObject frames = readFrames();
    const QRect g = geometry();
    frames.insert(m_autosaveName, QJsonArray { g.x(), g.y(), g.width(), g.height() });
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return; // losing a window frame is harmless; the next move tries again
    f.write(QJsonDocument(frames).toJson(QJsonDocument::Compact));
    f.commit();
}

void HostWidget::setDarkAppearance(bool dark)
{
    if (dark == m_dark)
        return;
    m_dark = dark;
    QPalette pal = QApplication::style() ? QApplication::style()->standardPalette() : QPalette();
    if (dark) {
        const Palette &ui = Palette::current();
        const QColor window = ui.nativeDarkWindow, base = ui.nativeDarkBase, text = ui.nativeDarkText;
        pal.setColor(QPalette::Window, window);
        pal.setColor(QPalette::Base, base);
        pal.setColor(QPalette::AlternateBase, window);
        pal.setColor(QPalette::Text, text);
        pal.setColor(QPalette::WindowText, text);
        pal.setColor(QPalette::ButtonText, text);
        pal.setColor(QPalette::Button, window);
        pal.setColor(QPalette::PlaceholderText, text.darker(160));
    }
    setPalette(pal);
    m_window->invalidateAll();
}

void HostWidget::setBackgroundColor(const QColor &c)
{
    m_background = c;
    update();
}

void HostWidget::setDropHandler(DropHandler handler)
{
    m_dropHandler = std::move(handler);
}

// ---- Sync and paint ----------------------------------------------------------------------------

void HostWidget::scheduleSync()
{
    if (m_syncScheduled)
        return;
    m_syncScheduled = true;
    QMetaObject::invokeMethod(this, &HostWidget::syncNow, Qt::QueuedConnection);
}

void HostWidget::syncNow()
{
    m_syncScheduled = false;
    if (m_window->screenScale() != devicePixelRatioF())
        m_window->setScreenScale(devicePixelRatioF());
    m_window->layoutTree();
    const QRegion coveredBefore = m_upper->coveredRegion();
    m_upper->sync();
    placeNativeWidgets();
    const QRegion damage = m_window->takeDamage();
    const QRegion upperDamage = m_window->takeUpperPlaneDamage();
    m_upper->invalidateCache(upperDamage);
    repaintNativeWidgetsUnder(
        coveredBefore.xored(m_upper->coveredRegion()) + (upperDamage & m_upper->coveredRegion()));
    if (damage.isEmpty())
        return;
    // Qt repaints the upper plane, a translucent child, wherever this widget's repaint meets its
    // mask, within the same pass; updating it as well would paint it a second time.
    update(damage);
}

namespace {
// After a native widget drawn by the graphics stack (a web page) is shown again or uncovered, its
// engine hands it a frame of its own accord, later on a busy machine; until it is composed the
// place stays blank (a static page sends no further frame). So the widget and everything inside
// it repaint once more after that frame should have come.
constexpr int kLateRepaintMs[] = { 300, 1200 };

void repaintWhole(QWidget *w)
{
    w->update();
    for (QWidget *child : w->findChildren<QWidget *>())
        child->update();
}

void repaintWholeLater(QWidget *w)
{
    repaintWhole(w);
    for (int ms : kLateRepaintMs)
        QTimer::singleShot(ms, w, [w] { repaintWhole(w); });
}
} // namespace

namespace {
void parkNativeWidget(QWidget &host, NativeWidgetView &nv, QWidget &w)
{
    // Left of the window at its own size: shown, so it goes on drawing, but out of sight.
    const QSize size = nv.widgetWindowRect().toAlignedRect().size().expandedTo(QSize(1, 1));
    const QRect parked(QPoint(-size.width() - 8, 0), size);
    if (w.geometry() != parked)
        w.setGeometry(parked);
    if (!w.testAttribute(Qt::WA_TransparentForMouseEvents))
        w.setAttribute(Qt::WA_TransparentForMouseEvents, true);
    // Typing must not go on into a page nobody sees.
    if (w.isAncestorOf(QApplication::focusWidget()))
        host.setFocus(Qt::OtherFocusReason);
    w.show();
}
} // namespace

void HostWidget::placeNativeWidgets()
{
    for (NativeWidgetView *nv : m_window->nativeWidgetViews()) {
        QWidget *w = nv->widget();
        if (!w)
            continue;
        if (w->parentWidget() != this)
            w->setParent(this);
        // The widget hides what the tree paints over it on its own plane (a round button on a
        // web page, a sheet over it, a popover over a field inside another popover): those parts
        // are cut out of it, and the tree's painting shows there.
        const QRegion visible = nv->visibleWindowRegion() - PaintedRegion::paintedOver(*nv);
        if (visible.isEmpty()) {
            if (nv->keepsDrawingWhenHidden())
                parkNativeWidget(*this, *nv, *w);
            else
                w->hide();
            continue;
        }
        if (nv->showsStandIn()) {
            // Scaled, rotated or faded: the tree paints its picture while the widget hides.
            if (w->isVisible())
                nv->takeStandIn();
            w->hide();
            continue;
        }
        const QRect r = nv->widgetWindowRect().toAlignedRect();
        if (w->geometry() != r)
            w->setGeometry(r);
        // Masks only change when the clip or what lies over the widget does.
        const QRegion local = visible.translated(-r.topLeft());
        const bool whole = local == QRegion(QRect(QPoint(), r.size()));
        bool uncovered = false;
        if (whole && !w->mask().isEmpty()) {
            w->clearMask();
            uncovered = true;
        } else if (!whole && w->mask() != local) {
            uncovered = true;
            w->setMask(local);
        }
        // A widget inside an upper-plane view (a field on a sheet or in a popover) shows above
        // the plane, which paints its holder; any other stays under it.
        const bool onUpper = PaintedRegion::isOnUpperPlane(*nv);
        const bool aboveUpper = children().indexOf(w) > children().indexOf(m_upper);
        if (onUpper && !aboveUpper)
            w->raise();
        else if (!onUpper && aboveUpper)
            w->stackUnder(m_upper);
        // Under a modal cover the widget must not take clicks (the cover is not in the upper
        // plane's mask when clear): let them through to this widget, which gives them to the cover.
        const bool covered = onUpper ? m_upper->takesInputOver(r, nv) : m_upper->takesInputOver(r);
        if (w->testAttribute(Qt::WA_TransparentForMouseEvents) != covered)
            w->setAttribute(Qt::WA_TransparentForMouseEvents, covered);
        const bool wasHidden = !w->isVisible();
        w->show();
        if (wasHidden || uncovered)
            repaintWholeLater(w);
    }
}

void HostWidget::repaintNativeWidgetsUnder(const QRegion &changed)
{
    if (changed.isEmpty())
        return;
    // A native widget drawn by the graphics stack (a web view renders to a texture) has a hole in
    // the window's backing store that only its own repaint clears, and the upper plane's pixels
    // over it reach the screen only in a pass that repaints the widget too. Without this, what
    // the plane drew there stays after it changed or went (a stale half of a dismissed alert, a
    // dimming cover) and the plane's new drawing (a popover opened next) stays hidden there.
    // The whole widget repaints: a part of it does not reliably clear the hole.
    for (NativeWidgetView *nv : m_window->nativeWidgetViews()) {
        QWidget *w = nv->widget();
        if (w && w->isVisible() && w->parentWidget() == this && changed.intersects(w->geometry()))
            w->update();
    }
}

void HostWidget::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    const QColor bg = m_background.isValid()
        ? m_background
        : (m_dark ? Palette::current().windowBackgroundDark : Palette::current().windowBackground);
    for (const QRect &r : event->region())
        p.fillRect(r, bg);
    ViewRenderer renderer(devicePixelRatioF());
    renderer.render(*m_window, p, event->region(), ViewRenderer::Plane::Lower);
}

QImage HostWidget::grabTree() const
{
    const qreal dpr = devicePixelRatioF();
    QImage img((QSizeF(size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    img.fill(m_dark ? Palette::current().windowBackgroundDark : Palette::current().windowBackground);
    QPainter p(&img);
    ViewRenderer renderer(dpr);
    m_window->layoutTree();
    renderer.render(*m_window, p, QRectF(QPointF(), QSizeF(size())), ViewRenderer::Plane::Both);
    return img;
}

void HostWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_window->setFrame(QRectF(0, 0, width(), height()));
    if (!m_autosaveName.isEmpty())
        m_saveTimer->start();
    scheduleSync();
}

void HostWidget::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    if (!m_autosaveName.isEmpty())
        m_saveTimer->start();
}

void HostWidget::closeEvent(QCloseEvent *event)
{
    saveFrame();
    QWidget::closeEvent(event);
    if (event->isAccepted())
        m_window->dismissPresentations();
}

void HostWidget::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        m_window->cancelAllTouches(inputTime()); // the mouse release may never come back
    QWidget::changeEvent(event);
}

bool HostWidget::event(QEvent *event)
{
    // Tab would move Qt's focus chain; in the touch interface it is an ordinary key.
    if (event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
            keyPressEvent(k);
            return true;
        }
    }
    if (event->type() == QEvent::NativeGesture
        && nativeGestureEvent(static_cast<QNativeGestureEvent *>(event)))
        return true;
    if (event->type() == QEvent::ToolTip) {
        // The pointer rests: the view under it names itself, the way a desktop tool bar does; the
        // text goes away when the pointer leaves the item's area.
        auto *help = static_cast<QHelpEvent *>(event);
        const ToolTip tip = ToolTip::at(*m_window, help->pos());
        if (tip.text.isEmpty() || m_mouseTouch) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), tip.text, this, tip.area.toAlignedRect());
        }
        return true;
    }
    return QWidget::event(event);
}

// ---- Input -------------------------------------------------------------------------------------

void HostWidget::mousePressEvent(QMouseEvent *event)
{
    const QPointF pos = event->position();
    const KeyModifierFlags flags = KeyCommand::flagsFromQt(event->modifiers());
    if (event->button() == Qt::RightButton) {
        m_window->sendRightClick(pos, inputTime(), flags);
        return;
    }
    if (event->button() != Qt::LeftButton || m_mouseTouch)
        return;
    // A tap elsewhere does not end editing: typing stays with a native first responder.
    if (!dynamic_cast<NativeWidgetView *>(m_window->firstResponder()))
        setFocus(Qt::MouseFocusReason);
    m_mouseTouch = m_window->beginTouch(pos, inputTime(), Touch::Type::Direct, 1, flags);
}

void HostWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (m_mouseTouch)
        m_window->moveTouch(m_mouseTouch, event->position(), inputTime());
    updateCursor(event->position());
}

void HostWidget::updateCursor(const QPointF &windowPoint)
{
    Qt::CursorShape shape = Qt::ArrowCursor;
    switch (m_window->cursorAt(windowPoint)) {
    case Cursor::Arrow:
        shape = Qt::ArrowCursor;
        break;
    case Cursor::OpenHand:
        shape = Qt::OpenHandCursor;
        break;
    case Cursor::ClosedHand:
        shape = Qt::ClosedHandCursor;
        break;
    case Cursor::ResizeLeftRight:
        shape = Qt::SizeHorCursor;
        break;
    case Cursor::ResizeUpDown:
        shape = Qt::SizeVerCursor;
        break;
    case Cursor::ResizeLeft:
        // Qt has no one-sided resize shape; the splitter's is the nearest look.
        shape = Qt::SplitHCursor;
        break;
    }
    if (cursor().shape() != shape)
        setCursor(shape);
}

void HostWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Ctrl plays Command: Ctrl+double-click is the smart zoom; the second click touches nothing.
    // With Alt as well it stays a quick-look click.
    if (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ControlModifier)
        && !(event->modifiers() & Qt::AltModifier)) {
        smartZoomAt(event->position(), event->modifiers());
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void HostWidget::smartZoomAt(const QPointF &windowPoint, Qt::KeyboardModifiers modifiers)
{
    m_window->sendSmartMagnify(windowPoint, inputTime(), KeyCommand::flagsFromQt(modifiers));
    smartZoomRequested(windowPoint);
}

void HostWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_mouseTouch)
        return;
    m_window->endTouch(m_mouseTouch, event->position(), inputTime());
    m_mouseTouch = 0;
}

// Every tablet event is a stylus touch, the eraser end included; positions keep their fractions.
void HostWidget::tabletEvent(QTabletEvent *event)
{
    const QPointF pos = event->position();
    const qreal force = PenInput::forceForPressure(event->pressure());
    fnd::NotificationCenter &centre = fnd::NotificationCenter::defaultCenter();
    if (!m_pen)
        m_pen = std::make_unique<PenInput>([this](std::vector<Touch::Sample> samples) {
            if (!m_penTouch)
                return;
            const Touch::Sample last = samples.back();
            m_window->moveTouch(
                m_penTouch, last.windowLocation, last.timestamp, last.force, std::move(samples));
        });
    switch (event->type()) {
    case QEvent::TabletPress:
        if (!m_penTouch) {
            centre.post(kPencilDrawName, this, { { QStringLiteral("start"), true } });
            m_pen->clear();
            m_penTouch = m_window->beginTouch(
                pos, inputTime(), Touch::Type::Stylus, force, KeyCommand::flagsFromQt(event->modifiers()));
        }
        break;
    case QEvent::TabletMove:
        if (m_penTouch)
            m_pen->addMove({ pos, force, inputTime() });
        break;
    case QEvent::TabletRelease:
        if (m_penTouch) {
            m_pen->flush();
            m_window->endTouch(m_penTouch, pos, inputTime());
            m_penTouch = 0;
            centre.post(kPencilDrawName, this, { { QStringLiteral("end"), true } });
        }
        break;
    default:
        break;
    }
    event->accept(); // no synthesized mouse events: the pen is already a touch
}

void HostWidget::wheelEvent(QWheelEvent *event)
{
    const unsigned flags = KeyCommand::flagsFromQt(event->modifiers());
    const Event::ScrollPhase phase = WheelInput::phase(*event);
    const bool precise = WheelInput::isPrecise(*event);
    // Plain scrolling turns (no modifier: a modified turn is a zoom step each) that arrive before
    // the event loop comes round are summed and delivered once, at the last turn's place: the
    // content moves as far as the wheel turned, and no backlog of turns outlives the wheel.
    const bool mergeable
        = flags == 0 && (phase == Event::ScrollPhase::None || phase == Event::ScrollPhase::Changed);
    if (mergeable) {
        if (m_pendingWheel && m_pendingWheel->precise == precise && m_pendingWheel->phase == phase) {
            m_pendingWheel->position = event->position();
            m_pendingWheel->delta += WheelInput::delta(*event);
        } else {
            deliverPendingWheel();
            m_pendingWheel
                = PendingWheel { event->position(), WheelInput::delta(*event), precise, flags, phase };
            QMetaObject::invokeMethod(this, &HostWidget::deliverPendingWheel, Qt::QueuedConnection);
        }
        event->accept();
        return;
    }
    deliverPendingWheel(); // in order: what came before this turn goes first
    const bool used = m_window->sendScrollWheel(
        event->position(), WheelInput::delta(*event), precise, inputTime(), flags, phase);
    event->setAccepted(used);
}

void HostWidget::deliverPendingWheel()
{
    if (!m_pendingWheel)
        return;
    const PendingWheel wheel = *std::exchange(m_pendingWheel, std::nullopt);
    m_window->sendScrollWheel(
        wheel.position, wheel.delta, wheel.precise, inputTime(), wheel.flags, wheel.phase);
}

bool HostWidget::nativeGestureEvent(QNativeGestureEvent *event)
{
    // Touch pad pinch: the value of each zoom step is the change of scale since the last one.
    switch (event->gestureType()) {
    case Qt::BeginNativeGesture:
        m_pinchScale = 1;
        m_pinching = m_window->sendPinch(Window::PinchPhase::Began, event->position(), 1, inputTime());
        return true;
    case Qt::ZoomNativeGesture:
        if (!m_pinching) {
            // Some platforms send no begin: the first zoom step starts the pinch.
            m_pinchScale = 1;
            m_pinching = m_window->sendPinch(Window::PinchPhase::Began, event->position(), 1, inputTime());
        }
        m_pinchScale *= 1 + event->value();
        if (m_pinching)
            m_window->sendPinch(Window::PinchPhase::Changed, event->position(), m_pinchScale, inputTime());
        return true;
    case Qt::SmartZoomNativeGesture:
        smartZoomAt(event->position(), event->modifiers());
        return true;
    case Qt::EndNativeGesture:
        if (m_pinching)
            m_window->sendPinch(Window::PinchPhase::Ended, event->position(), m_pinchScale, inputTime());
        m_pinching = false;
        return true;
    default:
        return false;
    }
}

bool HostWidget::handleKey(QKeyEvent *event, bool press)
{
    const QString input = KeyCommand::inputFromQt(event->key(), event->text());
    if (input.isEmpty())
        return false;
    const KeyModifierFlags flags = KeyCommand::flagsFromQt(event->modifiers());
    return press ? m_window->sendKeyPress(input, flags, event->isAutoRepeat(), inputTime())
                 : m_window->sendKeyRelease(input, flags, inputTime());
}

void HostWidget::keyPressEvent(QKeyEvent *event)
{
    if (!handleKey(event, true))
        event->ignore();
}

void HostWidget::keyReleaseEvent(QKeyEvent *event)
{
    if (!handleKey(event, false))
        event->ignore();
}

bool HostWidget::eventFilter(QObject *watched, QEvent *event)
{
    if ((event->type() != QEvent::KeyPress && event->type() != QEvent::FocusIn) || watched == this)
        return false;
    auto *w = qobject_cast<QWidget *>(watched);
    if (!w || !isAncestorOf(w) || w == m_upper)
        return false;
    if (event->type() == QEvent::FocusIn) {
        // A click into a native widget makes its view first responder, as a tap on a text field
        // would, so endEditing and the key command chain see it.
        for (NativeWidgetView *nv : m_window->nativeWidgetViews()) {
            QWidget *nw = nv->widget();
            if (!nw || (nw != w && !nw->isAncestorOf(w)) || m_window->firstResponder() == nv)
                continue;
            Responder *current = m_window->firstResponder();
            if (!current || current->resignFirstResponder())
                m_window->setFirstResponder(nv);
        }
        return false;
    }
    // A focused native text widget takes plain typing and its own editing keys (select all,
    // copy, paste, cut, undo, word moves: whatever it claims through ShortcutOverride); other keys
    // with Command or Control, and Escape, reach the responder chain's key commands. Escape,
    // Command+Return and Command+N always go to the commands first: they end or leave editing.
    auto *k = static_cast<QKeyEvent *>(event);
    const QString input = KeyCommand::inputFromQt(k->key(), k->text());
    const KeyModifierFlags flags = KeyCommand::flagsFromQt(k->modifiers());
    if (!(flags & (KeyModifierCommand | KeyModifierControl)) && input != KeyCommand::kInputEscape)
        return false;
    const bool endsEditing = k->key() == Qt::Key_Escape || k->key() == Qt::Key_Return
        || k->key() == Qt::Key_Enter || k->key() == Qt::Key_N;
    if (!endsEditing) {
        QKeyEvent probe(QEvent::ShortcutOverride, k->key(), k->modifiers(), k->text(), k->isAutoRepeat());
        probe.ignore();
        QCoreApplication::sendEvent(w, &probe);
        if (probe.isAccepted())
            return false; // the editor uses it
    }
    for (const KeyCommand &c : m_window->activeKeyCommands()) {
        if (c.matches(input, flags)) {
            c.run();
            return true;
        }
    }
    return false;
}

// ---- Drag and drop -----------------------------------------------------------------------------

Qt::DropAction HostWidget::startDrag(QMimeData *data, const QImage &image, const QPoint &hotSpot,
    Qt::DropActions actions, Qt::DropAction defaultAction, QObject *source)
{
    auto *drag = new QDrag(source ? source : this); // Qt deletes it once the drag is over
    drag->setMimeData(data);
    if (!image.isNull()) {
        drag->setPixmap(QPixmap::fromImage(image));
        drag->setHotSpot(hotSpot);
    }
    Qt::DropAction action;
    {
        // Qt timers keep firing inside the drag's nested loop; the calls armed before it must not.
        fnd::DelayedCalls::Suspension suspended;
        action = drag->exec(actions, defaultAction);
    }
    // The release of the press that began the drag went to the drag: that touch ends here. A
    // release that still comes later finds no touch and is dropped.
    if (m_mouseTouch) {
        m_window->cancelTouch(m_mouseTouch, inputTime());
        m_mouseTouch = 0;
    }
    if (m_penTouch) {
        m_window->cancelTouch(m_penTouch, inputTime());
        m_penTouch = 0;
    }
    return action;
}

Qt::DropAction HostWidget::startDrag(const QStringList &mimeTypes, DragDataProvider provider,
    const QImage &image, const QPoint &hotSpot, Qt::DropActions actions, Qt::DropAction defaultAction,
    QObject *source)
{
    return startDrag(
        new LazyMimeData(mimeTypes, std::move(provider)), image, hotSpot, actions, defaultAction, source);
}

QVariantMap HostWidget::dragInfo(const QDropEvent *event) const
{
    return DragInfo::fromEvent(event);
}

void HostWidget::dragEnterEvent(QDragEnterEvent *event)
{
    if (m_dragInside && m_dropHandler)
        m_dropHandler(DropPhase::Leave, {}); // the last drag never said it left
    m_dragInside = false;
    if (!m_dropHandler || !(event->possibleActions() & Qt::CopyAction)) {
        event->ignore();
        return;
    }
    m_dragInside = true;
    // Accepted even when nothing takes the drag here: the target under it changes as it moves,
    // and an ignored enter ends the drag for this widget.
    const bool taken = m_dropHandler(DropPhase::Enter, dragInfo(event));
    event->setDropAction(taken ? Qt::CopyAction : Qt::IgnoreAction);
    event->accept();
}

void HostWidget::dragMoveEvent(QDragMoveEvent *event)
{
    if (m_dragInside && m_dropHandler && m_dropHandler(DropPhase::Move, dragInfo(event))) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
    }
}

void HostWidget::dragLeaveEvent(QDragLeaveEvent *)
{
    if (m_dragInside && m_dropHandler)
        m_dropHandler(DropPhase::Leave, {});
    m_dragInside = false;
}

void HostWidget::dropEvent(QDropEvent *event)
{
    const bool inside = m_dragInside;
    m_dragInside = false;
    if (inside && m_dropHandler && (event->possibleActions() & Qt::CopyAction)
        && m_dropHandler(DropPhase::Drop, dragInfo(event))) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

} // namespace ui
