#pragma once
// Replays a `--script FILE` of the end-to-end harness as Qt input events into the host widget,
// one line at a time, after launch. Lines (blank lines and lines starting with '#' are skipped):
//   wait MS                      pause
//   waitfor NAME [MS]            until a notification of that name is posted, or a launch step
//                                or stand-in call of that name is recorded (default 5000 ms);
//                                each line takes one event, and events since the runner was
//                                made count
//   click X Y | dblclick X Y     left button at a point of the host widget; a native widget
//                                there (a web page) takes the focus, as on a real click
//   drag X1 Y1 X2 Y2             press, ten moves, release
//   wheel X Y DY [MODS]          vertical wheel turn (DY in Qt angle units, 120 a notch);
//                                MODS like "Shift" or "Ctrl+Shift"
//   key SEQ                      one key sequence ("Ctrl+Q", "Space", "Return"): a shortcut of
//                                the window's actions when one matches, else a key press/release
//                                to the focus widget
//   type TEXT                    the rest of the line typed character by character, to the focus
//                                widget (a web page once a click went into it)
//   tap TEXT                     click the centre of the visible label showing exactly TEXT;
//                                waits up to 5 s for such a label to show
//   drop FILE X Y                drag enter, move and drop of the file's URL
//   dropdata X Y TYPE FILE ...   drag enter, move and drop of data: each MIME TYPE with the
//                                bytes of its FILE
//   menu TEXT                    choose the enabled menu item showing exactly TEXT (its menu is
//                                validated first, as when it opens)
//   shot FILE.png                the touch interface as shown (the host view, without the
//                                menu bar), saved as PNG
//   controls FILE.json           the visible buttons and menu items with their titles, whether
//                                a title is cut and where each picture is drawn (ControlsReport)
//   tool N                       the reader pane's highlight tool N (0 select, 1 text, 2 area,
//                                3 lasso), as its tool buttons choose it
//   export                       the reader pane's export command, as the PDF options
//                                screen's button gives it (the notebook's books as a PDF file)
//   notebookpdf                  the notebook pane's PDF export command: the outline or the
//                                mind map it shows, as a PDF file opened in the preview
//   quit                         the same quit request as the menu's Quit
// A malformed line, a `waitfor` that times out, a `tap` or `menu` that finds nothing or a `shot` that
// cannot be saved stops the script, is reported on stderr with its line number and ends the run
// through the failure handler with status 3.
// Thread contract: main thread only.
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/foundation/NotificationCenter.h"

class QMimeData;
class QWidget;
namespace ui {
class HostWidget;
}

class ScriptRunner : public QObject
{
    Q_OBJECT
public:
    static constexpr int kFailureStatus = 3;
    static constexpr int kTapPatienceMs = 5000;
    static constexpr int kTapRetryMs = 50;

    ScriptRunner(QWidget *topWindow, ui::HostWidget *host, QObject *parent = nullptr);
    ~ScriptRunner() override;

    // Reads the script; answers false, with the reason on stderr, when it cannot be read.
    bool load(const QString &path);
    void setQuitHandler(std::function<void()> handler) { m_quit = std::move(handler); }
    void setFailureHandler(std::function<void(int status)> handler) { m_fail = std::move(handler); }
    // Chooses a highlight tool; false when there is no reader pane to take it.
    void setToolHandler(std::function<bool(int tool)> handler) { m_tool = std::move(handler); }
    // Gives the reader pane's export command; false when there is no reader pane to take it.
    void setExportHandler(std::function<bool()> handler) { m_export = std::move(handler); }
    // Gives the notebook pane's PDF export command; false when there is no notebook pane.
    void setNotebookPdfHandler(std::function<bool()> handler) { m_notebookPdf = std::move(handler); }
    // Runs the lines from the event loop.
    void start();
    // A launch step or stand-in call of that name happened; `waitfor` sees it like a post.
    // Any thread.
    void eventHappened(const QString &name);

private:
    enum class Outcome { Next, Waiting, Stop };
    void step();
    Outcome runLine(const QString &line);
    Outcome fail(const QString &message);
    void notificationPosted(const QString &name);
    void waitTimedOut(int serial);

    void mouseClick(const QPointF &pos, bool twice);
    void mouseDrag(const QPointF &from, const QPointF &to);
    bool wheel(const QPointF &pos, int dy, const QString &mods);
    // Where keys go: the focus widget, as the platform sends them.
    QWidget *keyTarget() const;
    // A real press gives the focus to the widget pressed when it takes focus by click (and makes
    // its window the active one); Qt does so only for the platform's own events.
    void giveClickFocus(QWidget *pressed);
    bool key(const QString &sequence);
    void typeText(const QString &text);
    bool tap(const QString &text);
    void drop(const QString &file, const QPointF &pos);
    // False when a file cannot be read (nothing is dropped then).
    bool dropData(const QStringList &typesAndFiles, const QPointF &pos);
    void sendDrop(const QMimeData &data, const QPointF &pos);
    bool menuItem(const QString &text);
    bool shot(const QString &file);

    QPointer<QWidget> m_top;
    QPointer<ui::HostWidget> m_host;
    QStringList m_lines;
    int m_next = 0;
    QElapsedTimer m_tapStarted; // valid while a `tap` line waits for its label
    bool m_running = false;
    // waitfor state: posts seen and not yet taken, the awaited name and the serial of its timer.
    QHash<QString, int> m_seen;
    QString m_awaited;
    int m_waitSerial = 0;
    fnd::NotificationCenter::ObserverId m_observer = 0;
    std::function<void()> m_quit;
    std::function<void(int)> m_fail;
    std::function<bool(int)> m_tool;
    std::function<bool()> m_export;
    std::function<bool()> m_notebookPdf;
};
