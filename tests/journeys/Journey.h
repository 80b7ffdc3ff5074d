#pragma once
// A user's journey through the real application: the binary runs in a fresh profile on the test's
// X display (Xvfb) beside a small window manager, and the test drives it as a person would, from
// outside the process, with real X input (xdotool: pointer moves, clicks, drags, wheel turns, keys
// and typing into the active window), never with the script runner's calls.
//
// What a step may wait for and check is what a person sees or what must be stored:
//   - screen(): what the screen shows, read from the running application (`--probe`): the visible
//     labels with their places, the top-level windows and menus with their items (a menu drawn
//     inside the window, like a note's menu of pictures, too: its items have no text), and the
//     text of the visible web pages. Places are screen pixels, ready for the pointer.
//   - shot(name): the X screen as shown (every window, menu and popup on it), saved as
//     <name>.png and checked with ShotChecks.h. waitForShot() polls shots until a check holds.
//   - rows(query): the profile's store, read with sqlite3 after a step.
//   - trace(): the `--trace` lines of the run so far (launch steps, notifications), for waiting on
//     a step the screen cannot show; the journey then checks the screen or the store.
// Every wait polls its condition under a generous deadline (a loaded two-core machine answers late,
// never not at all); no step sleeps for a guessed time.
//
// Shots go to $VL_JOURNEY_SHOTS when it is set (kept after the run), else into the profile's
// folder, which VL_KEEP_TEST_HOME=1 keeps; each saved path is printed.
//
// Typical use:
//   vltest::Journey j("library");
//   ASSERT_TRUE(j.addBook("Manual.pdf", vltest::journeyBook({...})));
//   ASSERT_TRUE(j.profile().seedDefaults(vltest::AppRun::promptsSeen()));
//   ASSERT_TRUE(j.start());
//   ASSERT_TRUE(j.waitForScreen([](const Screen &s) { return s.webText().contains("Manual"); }));
//   j.click(j.screen().label("Library").center());
//   j.kill(); // SIGKILL right after an edit: what was stored must survive
#include "support/AppRun.h"
#include "support/WindowManager.h"

#include <QImage>
#include <QJsonObject>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>
#include <string>

namespace vltest {

// One probe answer: what the running application shows.
struct Screen
{
    struct Label
    {
        QString text;
        QRect rect;
        // The installed family the label's font resolves to (empty where the probe names none).
        QString font = {};
    };
    struct Window
    {
        QString title;
        QString kind; // "window", "menu", "popup", "dialog" or "tooltip" (its title is its text)
        bool active = false;
        QRect rect;
        QVector<Label> items; // a menu's visible items, or a main window's menu bar titles
        QStringList disabled; // the texts of those items that are greyed
        // The item showing exactly `text` (an empty rectangle when there is none).
        QRect item(const QString &text) const;
    };
    struct Web
    {
        QRect rect;
        QString text;
        QVector<Label> items; // pictures (by alternative text or title), links, buttons
        bool editing = false; // shows a caret: typing goes into the page
    };

    struct Slider
    {
        QRect rect;
        double value = 0;
        double minimum = 0;
        double maximum = 0;
    };

    bool valid = false;
    QRect host; // the main window's interface area
    QVector<Label> labels; // topmost last
    // The controls that name themselves under the pointer (icon-only buttons, a menu's pictures),
    // by that name, topmost last.
    QVector<Label> named;
    QVector<Window> windows;
    QVector<Web> webs;
    QVector<Slider> sliders;

    // The topmost visible label showing exactly `text` (an empty rectangle when none does).
    QRect label(const QString &text) const;
    // Whether a visible label shows exactly `text`.
    bool shows(const QString &text) const { return !label(text).isEmpty(); }
    // Every visible label's text, in drawn order.
    QStringList texts() const;
    // The visible labels whose text contains `part`.
    QVector<Label> labelsContaining(const QString &part) const;
    // The text of every visible web page, one after the other.
    QString webText() const;
    // The topmost web page picture, link or button named exactly `text` (empty when none).
    QRect webItem(const QString &text) const;
    // The open menus (menu bar menus and context menus), topmost last.
    QVector<Window> menus() const;
    // The topmost control named `name` (an empty rectangle when none is).
    QRect namedControl(const QString &name) const;
    // The text of the tool tip shown beside the pointer (empty when none shows).
    QString toolTip() const;
    // The menu bar title or open menu item showing exactly `text`, topmost first (empty when none).
    QRect menuItem(const QString &text) const;
    // The visible top-level windows titled `title`.
    QVector<Window> windowsTitled(const QString &title) const;
    // A one-line summary for failure messages.
    QString describe() const;
};

// "x,y wxh" of a rectangle, for failure messages.
std::string describeRect(const QRect &r);

class Journey
{
public:
    // `name` prefixes the journey's shots. The window manager starts here; a journey without X
    // fails in start().
    explicit Journey(const QString &name);
    ~Journey();
    Journey(const Journey &) = delete;
    Journey &operator=(const Journey &) = delete;

    static constexpr int kStartMs = 60000;
    static constexpr int kWaitMs = 20000;

    AppRun &profile() { return m_app; }
    // Copies a book into the documents folder the library scans.
    bool addBook(const QString &fileName, const QByteArray &bytes);

    // Starts the binary on this profile and waits until its main window is on screen and active
    // (the probe answers with its interface area). False, with the reason in failure(), when it
    // does not come up in time.
    bool start(const QStringList &args = {}, int ms = kStartMs);
    bool isRunning() const;
    // Waits for the process to end by itself (after Quit); false when it is still running.
    bool waitForExit(int ms = kWaitMs);
    // Ends the process with SIGKILL at once, as a crash or a power cut would, and waits until it
    // is gone.
    void kill();
    int exitCode() const;
    bool crashed() const;
    // What the current (or last) run wrote on stderr.
    QString stderrText() const;
    QString failure() const { return m_failure; }

    // Real input through xdotool, at screen pixels. Keys and typing go to the active window, so
    // they first make the main window active unless a window of the application already is.
    void move(const QPoint &at);
    // `mods` like "shift" are held during the click.
    void click(const QPoint &at, int button = 1, const QString &mods = {});
    void doubleClick(const QPoint &at);
    // Press at `from`, move in `steps` steps to `to`, release.
    void drag(const QPoint &from, const QPoint &to, int steps = 20);
    // A drag in parts, to look at the screen while the button is held: press at `from` and move in
    // `steps` steps to `to` without letting go; release() lets go where the pointer is.
    void dragTo(const QPoint &from, const QPoint &to, int steps = 20);
    void release();
    // `notches` wheel notches at `at`: positive turns down (the page moves up), negative up.
    // `mods` like "ctrl" or "ctrl+shift" are held during the turns; `delayMs` between notches.
    void wheel(const QPoint &at, int notches, const QString &mods = {}, int delayMs = 30);
    // One key combination in xdotool's names ("ctrl+shift+l", "Escape", "Return").
    void key(const QString &combo);
    void type(const QString &text);
    // A point of the main window's interface area (host points) on the screen.
    QPoint at(const QPointF &hostPoint) const;
    QPoint at(qreal x, qreal y) const { return at(QPointF(x, y)); }

    // What the application shows now (an invalid Screen, and a failure, when it does not answer).
    Screen screen();
    // Polls screen() until `done` holds; the last answer goes to `last`.
    bool waitForScreen(
        const std::function<bool(const Screen &)> &done, int ms = kWaitMs, Screen *last = nullptr);
    // Waits until a visible label shows exactly `text` and answers its rectangle (empty on timeout).
    QRect waitForLabel(const QString &text, int ms = kWaitMs);

    // The whole X screen as shown now, saved as <name>.png (a null image when it cannot be had).
    QImage shot(const QString &name);
    // The screen without saving it.
    QImage grab() const;
    // Polls the screen until `done` holds for a grab; the last grab is saved as <name>.png.
    bool waitForShot(const QString &name, const std::function<bool(const QImage &)> &done, int ms = kWaitMs);
    QString shotPath(const QString &name) const;

    // Waits until the application has logged nothing for `quietMs` (its start-up work, a page load
    // and the reloads it sets off are over), as a person waits for a screen to settle before
    // pointing at something on it.
    bool waitForQuiet(int quietMs = 1500, int ms = kWaitMs);
    // Trace lines of the current run so far; waits until `count` lines named `name` were written.
    QVector<QJsonObject> trace() const;
    int traceCount(const QString &name) const;
    bool waitForTrace(const QString &name, int count = 1, int ms = kWaitMs);

    // Rows sqlite3 prints for `query` on the profile's store (fields joined by '|').
    QStringList rows(const QString &query) const;
    bool waitForRows(
        const QString &query, const std::function<bool(const QStringList &)> &done, int ms = kWaitMs);

private:
    bool activateMain();
    static bool onScreen(const QPoint &at);
    void xdo(const QStringList &args) const;

    QString m_name;
    AppRun m_app;
    WindowManager m_wm;
    bool m_wmStarted = false;
    std::unique_ptr<QProcess> m_process;
    int m_runs = 0;
    QString m_trace;
    QString m_probe;
    QString m_stderr;
    QRect m_host;
    quintptr m_mainWindow = 0;
    QString m_failure;
    int m_lastSerial = 0;
};

} // namespace vltest
