/*
 * Drives the real application on an X display as a hand would and reads back what it shows.
 * start() launches the process with a trace file and a probe file. screen() asks the probe for a
 * snapshot, the lookups on Screen turn texts into rectangles, and the pointer and key methods send
 * those places to xdotool. The waits poll snapshots, grabbed images, the trace or the sqlite store
 * until a predicate holds or the time is up. start() has to succeed first, since it sets the
 * paths, the serial and the host rectangle that the others use.
 */
#include "journeys/Journey.h"

#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <iostream>
#include <sys/types.h>

namespace vltest {

namespace {

// A wait that runs to its deadline is either the fault a check reports next or a step waiting for
// something that never comes, which costs the whole deadline on every run: the log names both.
void gaveUp(const char *what, int ms)
{
    std::cout << "journey wait for " << what << " gave up after " << ms << " ms" << std::endl;
}

// Missing keys read as 0, so an absent object gives an empty rectangle, which callers take as "not
// on the screen".
QRect rectOf(const QJsonObject &o)
{
    return QRect(o.value("x").toInt(), o.value("y").toInt(), o.value("w").toInt(), o.value("h").toInt());
}

// A file that cannot be opened reads like an empty one. For the probe that means no serial, so
// screen() simply keeps polling.
QString readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

std::string describeRect(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

// Searches from the back, so of several equal texts the one reported last wins. The text must
// match in full; labelsContaining() is the one that takes a part. An empty rectangle means it was
// not found.
QRect Screen::label(const QString &text) const
{
    for (auto it = labels.crbegin(); it != labels.crend(); ++it) {
        if (it->text == text)
            return it->rect;
    }
    return {};
}

QStringList Screen::texts() const
{
    QStringList out;
    for (const Label &l : labels)
        out << l.text;
    return out;
}

QVector<Screen::Label> Screen::labelsContaining(const QString &part) const
{
    QVector<Label> out;
    for (const Label &l : labels) {
        if (l.text.contains(part))
            out << l;
    }
    return out;
}

QString Screen::webText() const
{
    QStringList out;
    for (const Web &w : webs)
        out << w.text;
    return out.join('\n');
}

// Clipped to its page: an item scrolled out of view gives an empty rectangle, and one half in view
// gives the visible part, whose centre can be clicked. An item 20 high with 10 of it below the
// page's edge comes back 10 high.
QRect Screen::webItem(const QString &text) const
{
    for (auto web = webs.crbegin(); web != webs.crend(); ++web) {
        for (const Label &item : web->items) {
            if (item.text == text)
                return item.rect.intersected(web->rect);
        }
    }
    return {};
}

QVector<Screen::Window> Screen::menus() const
{
    QVector<Window> out;
    for (const Window &w : windows) {
        if (w.kind == QLatin1String("menu"))
            out << w;
    }
    return out;
}

// Besides named controls this finds window items by their tool tip, because screen() files those
// tips under the same list.
QRect Screen::namedControl(const QString &name) const
{
    for (auto it = named.crbegin(); it != named.crend(); ++it) {
        if (it->text == name)
            return it->rect;
    }
    return {};
}

QString Screen::toolTip() const
{
    for (const Window &w : windows) {
        if (w.kind == QLatin1String("tooltip"))
            return w.title;
    }
    return {};
}

QRect Screen::Window::item(const QString &text) const
{
    for (const Label &l : items) {
        if (l.text == text)
            return l.rect;
    }
    return {};
}

// The window reported last is asked first, so an open submenu is preferred if it is listed after
// its parent. Windows that lack the item, or have it with an empty rectangle, are passed over.
QRect Screen::menuItem(const QString &text) const
{
    for (auto w = windows.crbegin(); w != windows.crend(); ++w) {
        if (const QRect r = w->item(text); !r.isEmpty())
            return r;
    }
    return {};
}

QVector<Screen::Window> Screen::windowsTitled(const QString &title) const
{
    QVector<Window> out;
    for (const Window &w : windows) {
        if (w.title == title)
            out << w;
    }
    return out;
}

// Meant for failure messages: the web text is squeezed to single spaces and cut at 400 characters
// so that a long page does not bury the rest.
QString Screen::describe() const
{
    if (!valid)
        return QStringLiteral("(no answer from the application)");
    QStringList windowNames;
    for (const Window &w : windows)
        windowNames << QStringLiteral("%1 \"%2\"%3").arg(w.kind, w.title, w.active ? " (active)" : "");
    int carets = 0;
    for (const Web &w : webs)
        carets += w.editing ? 1 : 0;
    return QStringLiteral("windows: %1; labels: %2; web text: %3; pages with a caret: %4")
        .arg(windowNames.join(", "), texts().join(" | "), webText().simplified().left(400))
        .arg(carets);
}

Journey::Journey(const QString &name)
    : m_name(name)
{
    // A constructor cannot answer a failure, so the result is kept for start() to report.
    m_wmStarted = m_wm.start();
}

Journey::~Journey()
{
    // The application goes first, while its window manager is still there.
    if (isRunning())
        kill();
    m_wm.stop();
}

bool Journey::addBook(const QString &fileName, const QByteArray &bytes)
{
    return m_app.writeFile(m_app.documentsFolder() + '/' + fileName, bytes);
}

bool Journey::start(const QStringList &args, int ms)
{
    m_failure.clear();
    // xdotool and the screen grabs both work through X, so another Qt platform would leave the
    // journey without hands or eyes.
    if (qEnvironmentVariable("QT_QPA_PLATFORM") != QLatin1String("xcb")
        || qEnvironmentVariableIsEmpty("DISPLAY")) {
        m_failure = QStringLiteral("a journey needs an X display: ctest runs each under an Xvfb of its own "
                                   "(tests/support/with-own-xvfb.sh)");
        return false;
    }
    if (!m_wmStarted) {
        m_failure = QStringLiteral("the window manager did not start (scripts/install-deps installs it)");
        return false;
    }
    if (isRunning()) {
        m_failure = QStringLiteral("the application is already running");
        return false;
    }
    // Each run gets its own numbered files, so a second start() does not mix its trace or its
    // errors with those of the first.
    ++m_runs;
    m_trace = m_app.home() + QStringLiteral("/journey-trace-%1.jsonl").arg(m_runs);
    m_probe = m_app.home() + QStringLiteral("/journey-probe-%1.json").arg(m_runs);
    const QString errFile = m_app.home() + QStringLiteral("/journey-stderr-%1.txt").arg(m_runs);
    m_stderr = errFile;
    // A serial kept from an earlier run could make screen() take the new process's first answers
    // for old ones.
    m_lastSerial = 0;
    m_host = {};
    m_mainWindow = 0;
    m_process = std::make_unique<QProcess>();
    m_process->setProcessEnvironment(m_app.environment());
    m_process->setWorkingDirectory(m_app.home());
    // Files, not pipes: a run that writes much never blocks on a pipe nobody reads.
    m_process->setStandardErrorFile(errFile);
    m_process->setStandardOutputFile(m_app.home() + QStringLiteral("/journey-stdout-%1.txt").arg(m_runs));
    m_process->setStandardInputFile(QProcess::nullDevice());
    m_process->start(AppRun::binaryPath(), QStringList { "--trace", m_trace, "--probe", m_probe } + args);
    if (!m_process->waitForStarted(ms)) {
        m_failure = QStringLiteral("cannot start %1: %2").arg(AppRun::binaryPath(), m_process->errorString());
        return false;
    }
    // The window gets a fresh span of `ms` after the process has started. The loop needs no pause
    // of its own, since screen() already waits for an answer.
    QDeadlineTimer deadline(ms);
    Screen s;
    while (!deadline.hasExpired() && isRunning()) {
        s = screen();
        if (s.valid && !s.host.isEmpty())
            break;
    }
    // The loop ends on success, on the deadline or when the process dies; isRunning() tells the
    // last two apart for the message.
    if (!s.valid || s.host.isEmpty()) {
        m_failure = isRunning()
            ? QStringLiteral("the main window did not show within %1 ms").arg(ms)
            : QStringLiteral("the application ended while starting: %1").arg(stderrText());
        return false;
    }
    m_host = s.host;
    // The window manager makes a new window active; a key sent before that would go nowhere.
    if (!activateMain()) {
        m_failure = QStringLiteral("the main window did not become active");
        return false;
    }
    return true;
}

bool Journey::isRunning() const
{
    if (!m_process)
        return false;
    m_process->waitForFinished(0); // lets QProcess notice an end without an event loop turn
    return m_process->state() != QProcess::NotRunning;
}

// No process at all counts as ended.
bool Journey::waitForExit(int ms)
{
    if (!m_process)
        return true;
    m_process->waitForFinished(ms);
    return m_process->state() == QProcess::NotRunning;
}

// SIGKILL cannot be caught, so the application gets no chance to save or tidy up. The wait
// collects the process, so that a following start() does not find it running.
void Journey::kill()
{
    if (!m_process || m_process->state() == QProcess::NotRunning)
        return;
    ::kill(static_cast<pid_t>(m_process->processId()), SIGKILL);
    m_process->waitForFinished(10000);
}

// Gives -1 when nothing was ever started. Ask only after the process has ended.
int Journey::exitCode() const
{
    return m_process ? m_process->exitCode() : -1;
}

// On Unix QProcess reports an end by a signal as CrashExit, so this is also true after kill().
bool Journey::crashed() const
{
    return m_process && m_process->exitStatus() == QProcess::CrashExit;
}

QString Journey::stderrText() const
{
    return readAll(m_stderr);
}

// Returns once xdotool has ended, which keeps the steps in order. A failure is recorded against
// the test but does not stop the journey.
void Journey::xdo(const QStringList &args) const
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), args);
    if (!tool.waitForFinished(20000) || tool.exitCode() != 0)
        ADD_FAILURE() << "xdotool " << args.join(' ').toStdString()
                      << " failed: " << tool.readAllStandardError().toStdString();
}

// Repeats until a window of the application is the active one: finds its largest visible window,
// asks the window manager to activate it, and looks again after 100 ms.
bool Journey::activateMain()
{
    if (!isRunning())
        return false;
    const QString pid = QString::number(m_process->processId());
    QDeadlineTimer deadline(kWaitMs);
    while (!deadline.hasExpired()) {
        // Compares the process and not the window, so an open dialog of the application keeps the
        // focus.
        if (xdotool({ "getactivewindow", "getwindowpid" }) == pid)
            return true;
        // The main window is the application's largest visible one.
        const QStringList ids
            = xdotool({ "search", "--onlyvisible", "--pid", pid }).split('\n', Qt::SkipEmptyParts);
        quintptr best = 0;
        qint64 bestArea = 0;
        for (const QString &id : ids) {
            const QStringList shell = xdotool({ "getwindowgeometry", "--shell", id }).split('\n');
            int w = 0;
            int h = 0;
            for (const QString &line : shell) {
                if (line.startsWith("WIDTH="))
                    w = line.mid(6).toInt();
                else if (line.startsWith("HEIGHT="))
                    h = line.mid(7).toInt();
            }
            // The area is taken in 64 bits so that it cannot overflow. A window whose size could
            // not be read has the area 0 and is never chosen.
            if (qint64(w) * h > bestArea) {
                bestArea = qint64(w) * h;
                best = id.toULongLong();
            }
        }
        if (best) {
            m_mainWindow = best;
            xdotool({ "windowactivate", "--sync", QString::number(best) });
        }
        QThread::msleep(100);
    }
    // One last look, because the activation asked for in the final round may only now have taken
    // effect.
    return xdotool({ "getactivewindow", "getwindowpid" }) == pid;
}

void Journey::move(const QPoint &at)
{
    xdo({ "mousemove", QString::number(at.x()), QString::number(at.y()) });
}

// Pointer moves are not waited for with --sync: xdotool waits for ever for a move to where the
// pointer already is. The X server keeps the order of one client's requests, so a press after a
// move lands where the move went.
// A hand rests on its target a moment before it presses: a web page takes a press that comes
// with the pointer's arrival as no click on a link.
const char kHoverPause[] = "0.2";

// click() and doubleClick() ask this first; move(), the drags and wheel() take their points as
// given. One coordinate above zero is enough, so 0,5 passes and 0,0 does not.
bool Journey::onScreen(const QPoint &at)
{
    // An empty rectangle's centre: the control looked for was not on the screen. A click there
    // would land on the menu bar and the journey would fail later, far from the cause.
    if (at.x() > 0 || at.y() > 0)
        return true;
    ADD_FAILURE() << "nothing to click at " << at.x() << "," << at.y()
                  << ": the control was not on the screen";
    return false;
}

void Journey::click(const QPoint &at, int button, const QString &mods)
{
    if (!onScreen(at))
        return;
    if (mods.isEmpty()) {
        xdo({ "mousemove", QString::number(at.x()), QString::number(at.y()), "sleep", kHoverPause, "click",
            QString::number(button) });
        return;
    }
    activateMain(); // held keys go to the active window
    // Pressing, clicking and letting go of the held keys happen in one xdotool run, so nothing
    // else this journey sends can fall between them.
    xdo({ "mousemove", QString::number(at.x()), QString::number(at.y()), "sleep", kHoverPause, "keydown",
        mods, "click", QString::number(button), "keyup", mods });
}

void Journey::doubleClick(const QPoint &at)
{
    if (!onScreen(at))
        return;
    // 80 ms lies well within the usual double-click time, so both presses count as one gesture.
    xdo({ "mousemove", QString::number(at.x()), QString::number(at.y()), "sleep", kHoverPause, "click",
        "--repeat", "2", "--delay", "80", "1" });
}

void Journey::drag(const QPoint &from, const QPoint &to, int steps)
{
    // One xdotool run: the pace of a hand (20 ms a step), not of process starts.
    QStringList args { "mousemove", QString::number(from.x()), QString::number(from.y()), "mousedown", "1" };
    // Each point is worked out from the start, so rounding does not add up and the last step lands
    // exactly on `to`. From x 100 to 200 in 10 steps the pointer visits 110, 120 and so on up to
    // 200.
    for (int i = 1; i <= steps; ++i) {
        const QPoint p = from + (to - from) * i / steps;
        args << "sleep"
             << "0.02"
             << "mousemove" << QString::number(p.x()) << QString::number(p.y());
    }
    args << "sleep"
         << "0.1"
         << "mouseup"
         << "1";
    xdo(args);
}

// The path of drag() with the button left down, so that a journey can look at the screen in
// mid-drag. It has to be followed by release(), or later moves go on dragging.
void Journey::dragTo(const QPoint &from, const QPoint &to, int steps)
{
    QStringList args { "mousemove", QString::number(from.x()), QString::number(from.y()), "mousedown", "1" };
    for (int i = 1; i <= steps; ++i) {
        const QPoint p = from + (to - from) * i / steps;
        args << "sleep"
             << "0.02"
             << "mousemove" << QString::number(p.x()) << QString::number(p.y());
    }
    xdo(args);
}

void Journey::release()
{
    xdo({ "mouseup", "1" });
}

// Positive notches turn the wheel down and negative ones up: -3 becomes three clicks of button 4.
// Zero sends nothing.
void Journey::wheel(const QPoint &at, int notches, const QString &mods, int delayMs)
{
    if (notches == 0)
        return;
    if (!mods.isEmpty())
        activateMain(); // held keys go to the active window
    QStringList args { "mousemove", QString::number(at.x()), QString::number(at.y()) };
    if (!mods.isEmpty())
        args << "keydown" << mods;
    // X buttons 4 and 5 are the wheel turned up and down.
    args << "click"
         << "--repeat" << QString::number(qAbs(notches)) << "--delay" << QString::number(delayMs)
         << (notches > 0 ? "5" : "4");
    if (!mods.isEmpty())
        args << "keyup" << mods;
    xdo(args);
}

// The main window is activated only when the active window belongs to another process; otherwise a
// key meant for an open dialog would go to the main window. Without a process the comparison is
// with 0.
void Journey::key(const QString &combo)
{
    if (xdotool({ "getactivewindow", "getwindowpid" })
        != QString::number(m_process ? m_process->processId() : 0))
        activateMain();
    xdo({ "key", "--clearmodifiers", combo });
}

void Journey::type(const QString &text)
{
    if (xdotool({ "getactivewindow", "getwindowpid" })
        != QString::number(m_process ? m_process->processId() : 0))
        activateMain();
    // The "--" ends xdotool's options, so a text that begins with a dash is typed and not read as
    // an option.
    xdo({ "type", "--delay", "40", "--", text });
}

// Turns a point within the host into one on the screen, using the host as the last snapshot showed
// it. With the host at 10,30 the point 5,7 becomes 15,37. Take a new screen() first if the window
// may have moved.
QPoint Journey::at(const QPointF &hostPoint) const
{
    return m_host.topLeft() + hostPoint.toPoint();
}

// Asks the running application for a snapshot: an ".ask" file is the question, its disappearance
// says that the probe file has been written, and a higher serial proves the answer is new. Without
// an answer the snapshot stays invalid, which callers check through `valid`.
Screen Journey::screen()
{
    Screen s;
    if (!isRunning())
        return s;
    const QString ask = m_probe + QStringLiteral(".ask");
    QElapsedTimer took;
    took.start();
    // Creating the empty file is the whole request; the temporary QFile closes it at the end of
    // the statement.
    QFile(ask).open(QIODevice::WriteOnly);
    QJsonObject root;
    // The probe answers within a poll interval; a busy main thread (a page being laid out, a web
    // view starting) takes longer.
    const bool answered = waitUntil(
        [&] {
            // While the question still lies there, no answer has come. If the application has
            // ended, none will, so the wait stops at once instead of using up its time.
            if (QFile::exists(ask) || !isRunning())
                return !isRunning();
            root = QJsonDocument::fromJson(readAll(m_probe).toUtf8()).object();
            return root.value("serial").toInt() > m_lastSerial;
        },
        kWaitMs);
    if (qEnvironmentVariableIsSet("VL_JOURNEY_DEBUG"))
        std::cout << "probe answered in " << took.elapsed() << " ms" << std::endl;
    // The wait also ends well when the process dies, so the serial is checked again before the
    // data is used.
    if (!answered || root.value("serial").toInt() <= m_lastSerial)
        return s;
    m_lastSerial = root.value("serial").toInt();
    s.valid = true;
    s.host = rectOf(root.value("host").toObject());
    for (const QJsonValue &v : root.value("labels").toArray()) {
        const QJsonObject o = v.toObject();
        (o.value("named").toBool() ? s.named : s.labels)
            .append({ o.value("text").toString(), rectOf(o), o.value("font").toString() });
    }
    for (const QJsonValue &v : root.value("windows").toArray()) {
        const QJsonObject o = v.toObject();
        Screen::Window w { o.value("title").toString(), o.value("kind").toString(),
            o.value("active").toBool(), rectOf(o), {} };
        for (const QJsonValue &item : o.value("items").toArray()) {
            w.items.append({ item.toObject().value("text").toString(), rectOf(item.toObject()) });
            // Items with a tool tip can be found by it through namedControl(), which serves
            // buttons that show no text.
            if (const QString tip = item.toObject().value("tip").toString(); !tip.isEmpty())
                s.named.append({ tip, rectOf(item.toObject()) });
            // An item that says nothing about being enabled counts as enabled.
            if (!item.toObject().value("enabled").toBool(true))
                w.disabled << item.toObject().value("text").toString();
        }
        s.windows.append(w);
    }
    for (const QJsonValue &v : root.value("sliders").toArray()) {
        const QJsonObject o = v.toObject();
        s.sliders.append({ rectOf(o), o.value("value").toDouble(), o.value("minimum").toDouble(),
            o.value("maximum").toDouble() });
    }
    for (const QJsonValue &v : root.value("webs").toArray()) {
        Screen::Web web { rectOf(v.toObject()), v.toObject().value("text").toString(), {},
            v.toObject().value("editing").toBool() };
        for (const QJsonValue &item : v.toObject().value("items").toArray())
            web.items.append({ item.toObject().value("text").toString(), rectOf(item.toObject()) });
        s.webs.append(web);
    }
    // An empty host is not taken over, so at() keeps the last known place.
    if (!s.host.isEmpty())
        m_host = s.host;
    return s;
}

// Asks at least once, even with no time given, and never hands an invalid snapshot to `done`.
// `last` is filled on failure too, so the caller can describe what was there instead. The wait
// also ends early when the application does.
bool Journey::waitForScreen(const std::function<bool(const Screen &)> &done, int ms, Screen *last)
{
    QDeadlineTimer deadline(ms);
    Screen s;
    bool held = false;
    do {
        s = screen();
        held = s.valid && done(s);
        if (!held && !deadline.hasExpired())
            waitUntil([] { return false; }, 100); // the event loop turns while the screen changes
    } while (!held && !deadline.hasExpired() && isRunning());
    if (last)
        *last = s;
    if (!held)
        gaveUp("the screen", ms);
    return held;
}

// The rectangle is empty when the label never came, so callers test it with isEmpty() and need no
// second result.
QRect Journey::waitForLabel(const QString &text, int ms)
{
    Screen s;
    waitForScreen([&](const Screen &shown) { return shown.shows(text); }, ms, &s);
    return s.label(text);
}

// Takes the whole screen, not one window. The fixed format gives the pixel checks one layout
// whatever the display's depth.
QImage Journey::grab() const
{
    QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32) : QImage();
}

// The journey's name is part of the file name, so several journeys can share one folder of shots.
QString Journey::shotPath(const QString &name) const
{
    const QString dir = qEnvironmentVariableIsSet("VL_JOURNEY_SHOTS")
        ? qEnvironmentVariable("VL_JOURNEY_SHOTS")
        : m_app.home() + QStringLiteral("/shots");
    QDir().mkpath(dir);
    return dir + '/' + m_name + '-' + name + QStringLiteral(".png");
}

QImage Journey::shot(const QString &name)
{
    const QImage image = grab();
    const QString path = shotPath(name);
    if (image.isNull() || !image.save(path, "PNG"))
        ADD_FAILURE() << "cannot save the shot " << path.toStdString();
    else
        std::cout << "journey shot: " << path.toStdString() << std::endl;
    return image;
}

bool Journey::waitForShot(const QString &name, const std::function<bool(const QImage &)> &done, int ms)
{
    QDeadlineTimer deadline(ms);
    QImage image;
    bool held = false;
    do {
        image = grab();
        held = !image.isNull() && done(image);
        if (!held && !deadline.hasExpired())
            waitUntil([] { return false; }, 150);
    } while (!held && !deadline.hasExpired());
    if (!held)
        gaveUp("a shot", ms);
    // The last image is saved whether or not the condition held, so that a failed wait leaves a
    // picture of what was there.
    const QString path = shotPath(name);
    if (!image.isNull() && image.save(path, "PNG"))
        std::cout << "journey shot: " << path.toStdString() << std::endl;
    return held;
}

// Quiet means that the trace file has not grown for `quietMs`. The size starts at -1, so the first
// look restarts the span and a full one has to pass. With 500 ms asked and a line written at 300
// ms, the answer comes at about 800 ms at the earliest.
bool Journey::waitForQuiet(int quietMs, int ms)
{
    QDeadlineTimer deadline(ms);
    qint64 size = -1;
    QDeadlineTimer quiet(quietMs);
    while (!deadline.hasExpired()) {
        const qint64 now = QFileInfo(m_trace).size();
        if (now != size) {
            size = now;
            quiet.setRemainingTime(quietMs);
        } else if (quiet.hasExpired()) {
            return true;
        }
        waitUntil([] { return false; }, 100);
    }
    gaveUp("a quiet trace", ms);
    return false;
}

// Reads the whole file again on each call. A line that is only half written does not parse and
// becomes an empty object.
QVector<QJsonObject> Journey::trace() const
{
    QVector<QJsonObject> lines;
    for (const QString &line : readAll(m_trace).split('\n', Qt::SkipEmptyParts))
        lines.append(QJsonDocument::fromJson(line.toUtf8()).object());
    return lines;
}

int Journey::traceCount(const QString &name) const
{
    int n = 0;
    for (const QJsonObject &line : trace())
        n += line.value("name").toString() == name;
    return n;
}

// `count` is the total since the application started, not since this call: to wait for one more
// event after two, ask for 3.
bool Journey::waitForTrace(const QString &name, int count, int ms)
{
    if (waitUntil([&] { return traceCount(name) >= count; }, ms))
        return true;
    gaveUp("the trace", ms);
    return false;
}

// One string for each line sqlite3 prints, with columns parted by '|', so a value holding a line
// break comes back as several. A query that fails prints no rows and looks like an empty result.
QStringList Journey::rows(const QString &query) const
{
    QProcess sqlite;
    // The application may hold a write lock for a moment: sqlite3 waits for it.
    sqlite.start("sqlite3", { "-cmd", ".timeout 5000", m_app.dataFolder() + "/Vellorances.sqlite", query });
    if (!sqlite.waitForFinished(20000))
        ADD_FAILURE() << "sqlite3 did not answer: " << query.toStdString();
    return QString::fromUtf8(sqlite.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

bool Journey::waitForRows(const QString &query, const std::function<bool(const QStringList &)> &done, int ms)
{
    QDeadlineTimer deadline(ms);
    // The query runs before the deadline is looked at, so the store is asked at least once, and
    // once more after the last pause.
    while (true) {
        if (done(rows(query)))
            return true;
        if (deadline.hasExpired()) {
            gaveUp("the store", ms);
            return false;
        }
        waitUntil([] { return false; }, 200);
    }
}

} // namespace vltest
