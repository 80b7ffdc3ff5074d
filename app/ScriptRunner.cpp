/*
 * Drives the application from a text script, one command per line, by sending Qt events straight
 * to its widgets and searching its view tree. load() splits the file into lines, start() queues
 * the first step(), and step() feeds lines to runLine() until one has to wait, fails or is the
 * last. A waiting line leaves the loop, and a timer or the awaited notification calls step()
 * again. m_next is the position these calls share, m_seen holds notifications no waitfor has used
 * yet, and fail() ends the run.
 */
#include "app/ScriptRunner.h"

#include "app/ControlsReport.h"

#include "platform/uikit/HostWidget.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/Window.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>
#include <QWidget>
#include <cstdio>

namespace {

constexpr int kDefaultWaitForMs = 5000;

// Combines names joined by "+", in either case: "Ctrl+shift" gives ControlModifier |
// ShiftModifier. Empty text is valid and gives no modifiers; one unknown name clears *ok, and the
// caller must then drop the result.
Qt::KeyboardModifiers modifiersFromText(const QString &text, bool *ok)
{
    Qt::KeyboardModifiers mods;
    *ok = true;
    for (const QString &part : text.split(QLatin1Char('+'), Qt::SkipEmptyParts)) {
        const QString p = part.trimmed().toLower();
        if (p == QLatin1String("shift"))
            mods |= Qt::ShiftModifier;
        else if (p == QLatin1String("ctrl"))
            mods |= Qt::ControlModifier;
        else if (p == QLatin1String("alt"))
            mods |= Qt::AltModifier;
        else if (p == QLatin1String("meta"))
            mods |= Qt::MetaModifier;
        else
            *ok = false;
    }
    return mods;
}

// The widget under a host point (the upper plane or a native widget when one is there) and the
// point in its coordinates.
QWidget *targetAt(QWidget *host, const QPointF &pos, QPointF *local)
{
    QWidget *target = host->childAt(pos.toPoint());
    if (!target)
        target = host;
    *local = target->mapFrom(host, pos);
    return target;
}

// Depth-first search for a label whose text matches exactly. A hidden view rules out everything
// below it, and a view is tested before its subviews. Returns null when nothing matches.
ui::Label *findVisibleLabel(ui::View *view, const QString &text)
{
    if (view->isHidden())
        return nullptr;
    if (auto *label = dynamic_cast<ui::Label *>(view); label && label->text() == text)
        return label;
    const QList<ui::ViewPtr> subviews = view->subviews();
    // Topmost first: the last subview is painted over the others.
    for (auto it = subviews.crbegin(); it != subviews.crend(); ++it) {
        if (ui::Label *found = findVisibleLabel(it->get(), text))
            return found;
    }
    return nullptr;
}

} // namespace

// Observing begins here, not in start(), so a notification posted before its waitfor line is
// reached is still counted.
ScriptRunner::ScriptRunner(QWidget *topWindow, ui::HostWidget *host, QObject *parent)
    : QObject(parent)
    , m_top(topWindow)
    , m_host(host)
{
    m_observer = fnd::NotificationCenter::defaultCenter().addHandler(
        QString(), nullptr, [this](const fnd::Notification &n) { eventHappened(n.name()); });
}

void ScriptRunner::eventHappened(const QString &name)
{
    // Events may come from any thread; counting happens on ours.
    QMetaObject::invokeMethod(
        this,
        [guard = QPointer<ScriptRunner>(this), name] {
            // The call may be queued from another thread and run later, so the runner is checked
            // again before it is used.
            if (guard)
                guard->notificationPosted(name);
        },
        Qt::AutoConnection);
}

// The handler captures this, so it must be unregistered before the object goes.
ScriptRunner::~ScriptRunner()
{
    fnd::NotificationCenter::defaultCenter().removeObserverById(m_observer);
}

// Replaces the lines and rewinds to the first, but runs nothing until start(). A file that cannot
// be opened leaves the lines loaded before as they were.
bool ScriptRunner::load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "vellorance: cannot read script %s: %s\n", qPrintable(path),
            qPrintable(file.errorString()));
        return false;
    }
    m_lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    m_next = 0;
    return true;
}

void ScriptRunner::start()
{
    m_running = true;
    // The first line runs from the event loop, not inside the caller of start().
    QTimer::singleShot(0, this, &ScriptRunner::step);
}

// Lines that return Next run back to back without a return to the event loop, so work they leave
// queued is not done until a line waits. On Waiting, m_running stays true: the command has already
// arranged the next call of step(), and notificationPosted() needs the flag to resume the script.
void ScriptRunner::step()
{
    while (m_running && m_next < m_lines.size()) {
        const QString line = m_lines.at(m_next++).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const Outcome outcome = runLine(line);
        if (outcome == Outcome::Waiting)
            return;
        if (outcome == Outcome::Stop) {
            m_running = false;
            return;
        }
    }
    m_running = false;
}

// Reports the line, ends the run and passes the failure status to m_fail when one is set. It
// returns Stop so that a command can return the result directly.
ScriptRunner::Outcome ScriptRunner::fail(const QString &message)
{
    std::fprintf(stderr, "vellorance: script line %d: %s\n", m_next, qPrintable(message));
    m_running = false;
    if (m_fail)
        m_fail(kFailureStatus);
    return Outcome::Stop;
}

ScriptRunner::Outcome ScriptRunner::runLine(const QString &line)
{
    if (!m_host || !m_top)
        return fail(QStringLiteral("the window is gone"));
    const QString command = line.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
    // The rest keeps its inner spaces, so "tap Save as" looks for "Save as", while args splits at
    // each space: a file name with a space becomes two arguments. Spaces at either end are lost,
    // for typed text too.
    const QString rest = line.mid(line.indexOf(command) + command.size()).trimmed();
    const QStringList args = rest.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    bool ok = true;
    // Reads argument i as a number. A missing or malformed one gives 0 and clears ok, which stays
    // cleared, so each command must test ok after its last number() call and before it acts.
    auto number = [&](int i) {
        bool good = false;
        const double v = i < args.size() ? args.at(i).toDouble(&good) : 0;
        ok = ok && good;
        return v;
    };

    if (command == QLatin1String("wait")) {
        const int ms = int(number(0));
        if (!ok || args.size() != 1 || ms < 0)
            return fail(QStringLiteral("usage: wait MS"));
        QTimer::singleShot(ms, this, &ScriptRunner::step);
        return Outcome::Waiting;
    }
    if (command == QLatin1String("waitfor")) {
        // number(1) is called only when the argument is there, since a missing one would clear ok.
        const int ms = args.size() > 1 ? int(number(1)) : kDefaultWaitForMs;
        if (!ok || args.isEmpty() || args.size() > 2 || ms < 0)
            return fail(QStringLiteral("usage: waitfor NOTIFICATION [MS]"));
        // A notification that came earlier satisfies the wait at once and is used up. After two
        // early posts of a name, two waitfor lines pass and a third really waits.
        if (m_seen.value(args.at(0)) > 0) {
            --m_seen[args.at(0)];
            return Outcome::Next;
        }
        m_awaited = args.at(0);
        // The timer cannot be cancelled, so it carries the serial of its own wait and
        // waitTimedOut() ignores it once the number has moved on.
        const int serial = ++m_waitSerial;
        QTimer::singleShot(ms, this, [this, serial] { waitTimedOut(serial); });
        return Outcome::Waiting;
    }
    if (command == QLatin1String("click") || command == QLatin1String("dblclick")) {
        const QPointF pos(number(0), number(1));
        if (!ok || args.size() != 2)
            return fail(QStringLiteral("usage: %1 X Y").arg(command));
        mouseClick(pos, command == QLatin1String("dblclick"));
        return Outcome::Next;
    }
    if (command == QLatin1String("drag")) {
        const QPointF from(number(0), number(1)), to(number(2), number(3));
        if (!ok || args.size() != 4)
            return fail(QStringLiteral("usage: drag X1 Y1 X2 Y2"));
        mouseDrag(from, to);
        return Outcome::Next;
    }
    if (command == QLatin1String("wheel")) {
        const QPointF pos(number(0), number(1));
        const int dy = int(number(2));
        // wheel() stands last in the condition, so nothing is sent unless the numbers and the
        // argument count are right. An unknown modifier makes it return false and gives the same
        // usage message.
        if (!ok || args.size() < 3 || args.size() > 4
            || !wheel(pos, dy, args.size() == 4 ? args.at(3) : QString()))
            return fail(QStringLiteral("usage: wheel X Y DY [MODS]"));
        return Outcome::Next;
    }
    if (command == QLatin1String("key")) {
        if (args.size() != 1 || !key(args.at(0)))
            return fail(QStringLiteral("usage: key SEQ (one key with its modifiers)"));
        return Outcome::Next;
    }
    if (command == QLatin1String("menu")) {
        if (rest.isEmpty())
            return fail(QStringLiteral("usage: menu TEXT"));
        if (!menuItem(rest))
            return fail(QStringLiteral("no enabled menu item shows \"%1\"").arg(rest));
        return Outcome::Next;
    }
    if (command == QLatin1String("tool")) {
        const int tool = int(number(0));
        if (!ok || args.size() != 1 || tool < 0 || tool > 3)
            return fail(QStringLiteral("usage: tool N (0 select, 1 text, 2 area, 3 lasso)"));
        // An unset handler and one that returns false are the same failure; export and notebookpdf
        // below follow this rule.
        if (!m_tool || !m_tool(tool))
            return fail(QStringLiteral("no reader pane takes the tool"));
        return Outcome::Next;
    }
    if (command == QLatin1String("export")) {
        if (args.size() != 0)
            return fail(QStringLiteral("usage: export"));
        if (!m_export || !m_export())
            return fail(QStringLiteral("no reader pane takes the export command"));
        return Outcome::Next;
    }
    if (command == QLatin1String("notebookpdf")) {
        if (args.size() != 0)
            return fail(QStringLiteral("usage: notebookpdf"));
        if (!m_notebookPdf || !m_notebookPdf())
            return fail(QStringLiteral("no notebook pane takes the PDF export command"));
        return Outcome::Next;
    }
    if (command == QLatin1String("type")) {
        typeText(rest);
        return Outcome::Next;
    }
    if (command == QLatin1String("tap")) {
        if (rest.isEmpty())
            return fail(QStringLiteral("usage: tap TEXT"));
        if (tap(rest)) {
            // The clock is cleared on success, so that the next tap gets its full patience.
            m_tapStarted.invalidate();
            return Outcome::Next;
        }
        // What is to be tapped may still be on its way (an alert shown after a delay on a
        // loaded machine): look again until kTapPatienceMs have passed since the first try.
        if (!m_tapStarted.isValid())
            m_tapStarted.start();
        if (m_tapStarted.elapsed() >= kTapPatienceMs) {
            m_tapStarted.invalidate();
            return fail(QStringLiteral("no visible control shows \"%1\"").arg(rest));
        }
        // step() has already moved past this line; stepping back makes the retry read it again and
        // keeps the line number right in a later failure.
        --m_next; // the same line again
        QTimer::singleShot(kTapRetryMs, this, &ScriptRunner::step);
        return Outcome::Waiting;
    }
    if (command == QLatin1String("drop")) {
        const QPointF pos(number(1), number(2));
        if (!ok || args.size() != 3)
            return fail(QStringLiteral("usage: drop FILE X Y"));
        drop(args.at(0), pos);
        return Outcome::Next;
    }
    if (command == QLatin1String("dropdata")) {
        const QPointF pos(number(0), number(1));
        // X and Y plus whole TYPE FILE pairs always make an even count: 4 is one pair, 6 is two,
        // and 5 lacks a file.
        if (!ok || args.size() < 4 || args.size() % 2 != 0)
            return fail(QStringLiteral("usage: dropdata X Y TYPE FILE [TYPE FILE...]"));
        if (!dropData(args.mid(2), pos))
            return fail(QStringLiteral("cannot read the files of \"%1\"").arg(rest));
        return Outcome::Next;
    }
    if (command == QLatin1String("controls")) {
        m_host->syncNow(); // laid out as the next shot shows it
        // The count is tested first, which makes args.at(0) valid here; the message uses value(0),
        // which tolerates a missing argument.
        if (args.size() != 1 || !m_host->window()
            || !ControlsReport::write(m_host->window(), m_host->grab().toImage(), args.at(0)))
            return fail(QStringLiteral("cannot write the controls to %1").arg(args.value(0)));
        return Outcome::Next;
    }
    if (command == QLatin1String("shot")) {
        if (args.size() != 1 || !shot(args.at(0)))
            return fail(QStringLiteral("cannot save the window to \"%1\"").arg(rest));
        return Outcome::Next;
    }
    if (command == QLatin1String("quit")) {
        if (args.size() != 0)
            return fail(QStringLiteral("usage: quit"));
        if (m_quit)
            m_quit();
        // Next, not Stop: when m_quit returns, the loop goes on to any lines after this one.
        return Outcome::Next;
    }
    return fail(QStringLiteral("unknown command \"%1\"").arg(command));
}

// Resumes the script when this is the awaited name; otherwise adds one to the name's count for a
// later waitfor. A notification that ends a wait is not counted as well, so it cannot satisfy two
// lines.
void ScriptRunner::notificationPosted(const QString &name)
{
    if (m_running && !m_awaited.isEmpty() && name == m_awaited) {
        m_awaited.clear();
        ++m_waitSerial; // the pending timeout no longer applies
        // The next line runs on a later turn of the event loop, after the code that posted the
        // notification has returned.
        QTimer::singleShot(0, this, &ScriptRunner::step);
        return;
    }
    ++m_seen[name];
}

// Serial example: a wait starts as 1 and its notification raises the number to 2; when the timer
// for 1 fires, 1 != 2 and nothing happens.
void ScriptRunner::waitTimedOut(int serial)
{
    if (serial != m_waitSerial || m_awaited.isEmpty())
        return;
    const QString name = m_awaited;
    m_awaited.clear();
    fail(QStringLiteral("waitfor %1 timed out").arg(name));
}

// Clicks at a point in host coordinates. The target is looked up once and gets the whole sequence.
// The buttons passed to send() are those held after the event: left after a press, none after a
// release.
void ScriptRunner::mouseClick(const QPointF &pos, bool twice)
{
    QPointF local;
    QWidget *target = targetAt(m_host, pos, &local);
    const QPointF global = m_host->mapToGlobal(pos);
    auto send = [&](QEvent::Type type, Qt::MouseButtons buttons) {
        if (!target)
            return;
        QMouseEvent e(type, local, global, Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(target, &e);
    };
    // Qt gives focus by click only for presses from the window system, not for sent ones, so it is
    // done here first.
    giveClickFocus(target);
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    if (twice) {
        // Qt's order for a double click: press, release, double-click, release.
        send(QEvent::MouseButtonDblClick, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, Qt::NoButton);
    }
}

// Presses at one host point, moves in ten equal steps and releases at the other. A handler may
// delete the target or the host, so both are checked before each event.
void ScriptRunner::mouseDrag(const QPointF &from, const QPointF &to)
{
    QPointF local;
    QPointer<QWidget> target = targetAt(m_host, from, &local);
    // Without a real mouse grab the widget pressed keeps every event of the gesture.
    auto send = [&](QEvent::Type type, const QPointF &hostPos, Qt::MouseButtons buttons) {
        if (!target || !m_host)
            return;
        QMouseEvent e(type, target->mapFrom(m_host, hostPos), m_host->mapToGlobal(hostPos), Qt::LeftButton,
            buttons, Qt::NoModifier);
        QApplication::sendEvent(target, &e);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    constexpr int kMoves = 10;
    for (int i = 1; i <= kMoves; ++i) {
        // From (0,0) to (100,50) the moves are (10,5), (20,10) and so on; the tenth lands on the
        // end point, before the release there.
        const QPointF p = from + (to - from) * (double(i) / kMoves);
        if (!target || !m_host)
            return;
        // A move changes no button, hence NoButton, while the left one is still held; send() would
        // name the left button as the cause.
        QMouseEvent move(QEvent::MouseMove, target->mapFrom(m_host, p), m_host->mapToGlobal(p), Qt::NoButton,
            Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
    }
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
}

// Turns the wheel by dy in Qt's angle units, eighths of a degree, so 120 is one notch of a common
// mouse. No pixel delta is given. A bad modifier returns false before anything is sent.
bool ScriptRunner::wheel(const QPointF &pos, int dy, const QString &modsText)
{
    bool ok = true;
    const Qt::KeyboardModifiers mods = modifiersFromText(modsText, &ok);
    if (!ok)
        return false;
    QPointF local;
    QWidget *target = targetAt(m_host, pos, &local);
    QWheelEvent e(local, m_host->mapToGlobal(pos), QPoint(), QPoint(0, dy), Qt::NoButton, mods,
        Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &e);
    return true;
}

QWidget *ScriptRunner::keyTarget() const
{
    if (QWidget *focus = QApplication::focusWidget())
        return focus;
    // No active window (a display without a window manager): the widget that has the window's
    // focus, which takes the keys once the window is active.
    if (QWidget *focus = m_top ? m_top->focusWidget() : nullptr)
        return focus;
    return m_host;
}

void ScriptRunner::giveClickFocus(QWidget *pressed)
{
    // A native widget inside the host (a web page) takes the focus by click, the nearest one from
    // the widget pressed; the host itself decides on its own focus when it takes the press.
    for (QWidget *w = pressed; w && w != m_host && !w->isWindow(); w = w->parentWidget()) {
        // StrongFocus and WheelFocus include the ClickFocus bit and pass too; a disabled widget is
        // passed over in favour of its parent.
        if (!w->isEnabled() || !(w->focusPolicy() & Qt::ClickFocus))
            continue;
        // setFocus() takes effect at once only in an active window, so activation is asked for
        // first.
        if (m_top && !m_top->isActiveWindow())
            m_top->activateWindow();
        w->setFocus(Qt::MouseFocusReason);
        return;
    }
}

// Returns false only for a sequence that is not exactly one known key with its modifiers, such as
// "Ctrl+K, Ctrl+C". Otherwise the key triggers the first enabled action with that shortcut, or
// goes to the focus as a press and release, never both.
bool ScriptRunner::key(const QString &sequence)
{
    const QKeySequence seq = QKeySequence::fromString(sequence, QKeySequence::PortableText);
    if (seq.count() != 1 || seq[0].key() == Qt::Key_unknown)
        return false;
    // Synthetic key events do not pass the platform's shortcut map, so the window's shortcuts
    // (the menu's actions) are matched here, as that map would: the focus is offered the key
    // first (a text field keeps its editing keys), and the override lets the menu bar bring its
    // items' enabled states up to date.
    QWidget *focus = keyTarget();
    QKeyEvent override(QEvent::ShortcutOverride, int(seq[0].key()), seq[0].keyboardModifiers());
    // The event starts ignored, so if it is accepted afterwards, a receiver has claimed the key
    // and the actions are skipped.
    override.ignore();
    if (focus)
        QApplication::sendEvent(focus, &override);
    if (m_top && !override.isAccepted()) {
        for (QAction *action : m_top->findChildren<QAction *>()) {
            if (action->isEnabled() && action->shortcuts().contains(seq)) {
                action->trigger();
                return true;
            }
        }
    }
    const QKeyCombination combo = seq[0];
    QString text;
    // With Ctrl, Meta or Alt held the key carries no text. Letter key codes are the capitals: "A"
    // is 0x41 and gives "a", "Shift+A" gives "A". Arrows and function keys lie above 0x7f and
    // carry none.
    if (!(combo.keyboardModifiers() & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier))) {
        if (combo.key() == Qt::Key_Space)
            text = QStringLiteral(" ");
        else if (combo.key() == Qt::Key_Return)
            text = QStringLiteral("\r");
        else if (combo.key() < 0x7f) {
            const QChar c(int(combo.key()));
            text = (combo.keyboardModifiers() & Qt::ShiftModifier) ? QString(c) : QString(c).toLower();
        }
    }
    // Asked again, because handling the override may have moved the focus.
    QWidget *target = keyTarget();
    if (!target)
        return true;
    QPointer<QWidget> guard = target;
    QKeyEvent press(QEvent::KeyPress, int(combo.key()), combo.keyboardModifiers(), text);
    QApplication::sendEvent(target, &press);
    // The press may have deleted its receiver, as when a key closes a dialog; the release is then
    // left out.
    if (!guard)
        return true;
    QKeyEvent release(QEvent::KeyRelease, int(combo.key()), combo.keyboardModifiers(), text);
    QApplication::sendEvent(guard, &release);
    return true;
}

// Sends each character as a press and release, without the shortcut matching of key(). The target
// is looked up per character, so text follows a focus that moves midway.
void ScriptRunner::typeText(const QString &text)
{
    for (const QChar c : text) {
        QWidget *target = keyTarget();
        if (!target)
            return;
        // Letters use their capital's code: "a" gives 65 with no modifier, "A" gives 65 with
        // Shift. Other characters below 0x7f keep their own code; the rest, such as a euro sign,
        // give 0 and arrive only as text.
        const int keyCode = c.isLetter() ? c.toUpper().unicode() : (c.unicode() < 0x7f ? c.unicode() : 0);
        const Qt::KeyboardModifiers mods = c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier;
        QPointer<QWidget> guard = target;
        QKeyEvent press(QEvent::KeyPress, keyCode, mods, QString(c));
        QApplication::sendEvent(target, &press);
        if (!guard)
            continue;
        QKeyEvent release(QEvent::KeyRelease, keyCode, mods, QString(c));
        QApplication::sendEvent(guard, &release);
    }
}

// Clicks the middle of the topmost visible label with this exact text. False means no such label
// yet, which runLine() treats as a reason to retry.
bool ScriptRunner::tap(const QString &text)
{
    ui::Window *window = m_host->window();
    m_host->syncNow(); // layout first: a label placed by the pending pass must be found there
    ui::Label *label = window ? findVisibleLabel(window, text) : nullptr;
    if (!label)
        return false;
    const QRectF rect = label->convertRectTo(label->bounds(), window);
    // The window's coordinates serve as host coordinates here. A label at (100,40) of size 80 by
    // 20 is clicked at (140,50), and the widget found at that point gets the events.
    mouseClick(rect.center(), false);
    return true;
}

void ScriptRunner::drop(const QString &file, const QPointF &pos)
{
    QMimeData data;
    // A relative name is resolved against the working directory. The file is not opened, so a
    // missing one is still offered.
    data.setUrls({ QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()) });
    sendDrop(data, pos);
}

// Takes MIME types at even positions and the files with their bytes at odd ones. All files are
// read before the first drag event, so an unreadable one fails with nothing sent.
bool ScriptRunner::dropData(const QStringList &typesAndFiles, const QPointF &pos)
{
    QMimeData data;
    for (qsizetype i = 0; i + 1 < typesAndFiles.size(); i += 2) {
        QFile file(typesAndFiles.at(i + 1));
        if (!file.open(QIODevice::ReadOnly))
            return false;
        data.setData(typesAndFiles.at(i), file.readAll());
    }
    sendDrop(data, pos);
    return true;
}

// Plays enter, move and drop on the host itself, not on a child under the point. Each step needs
// the one before to be accepted, and a refusal ends the gesture without failing the script.
// sendEvent() is synchronous, so the caller's data outlives the events.
void ScriptRunner::sendDrop(const QMimeData &data, const QPointF &pos)
{
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    const QPoint p = pos.toPoint();
    QDragEnterEvent enter(p, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_host, &enter);
    if (!m_host || !enter.isAccepted())
        return;
    QDragMoveEvent move(p, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_host, &move);
    if (!m_host || !move.isAccepted()) {
        if (m_host) {
            // The host accepted the enter, so it is told that the drag has left and can undo what
            // it showed for it.
            QDragLeaveEvent leave;
            QApplication::sendEvent(m_host, &leave);
        }
        return;
    }
    QDropEvent dropEvent(pos, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_host, &dropEvent);
}

// Triggers the first action under the window with this text, "&" marks left out, so "&Save" is
// found as "Save". Separators and submenu titles do not count.
bool ScriptRunner::menuItem(const QString &text)
{
    if (!m_top)
        return false;
    for (QAction *action : m_top->findChildren<QAction *>()) {
        if (action->isSeparator() || action->menu()
            || QString(action->text()).remove(QLatin1Char('&')) != text)
            continue;
        // As when the user opens the item's menu: the menus bring their items' states up to date.
        for (QObject *owner : action->associatedObjects()) {
            if (auto *menu = qobject_cast<QMenu *>(owner))
                emit menu->aboutToShow();
        }
        // Read only after aboutToShow, which may have changed it. A disabled match ends the
        // search, even if a later item has the same text.
        if (!action->isEnabled())
            return false;
        action->trigger();
        return true;
    }
    return false;
}

// Saves the host as PNG whatever the file's extension; false means the image could not be written.
bool ScriptRunner::shot(const QString &file)
{
    m_host->syncNow();
    // The touch interface's window, without the menu bar above it.
    return m_host->grab().save(file, "PNG");
}
