// The notebook pane's edit menu: a highlight and a second card, View > Outline (Ctrl+6); the window
// is made narrower than 450 points, so the multi-edit mode shows one edit-menu button at the bottom
// left instead of its nine tools. With the first row ticked, the menu lists its nine commands and
// Copy Link puts the note's link beside its text on the desktop clipboard (read with xclip); with
// only the card's row ticked, Edit > Paste pastes the link into the card's note, and a SIGKILL right after
// the paste loses nothing.
#include "journeys/Journey.h"
#include "journeys/JourneyBooks.h"
#include "journeys/NotebookSteps.h"
#include "journeys/ReadingSteps.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <unistd.h>

using vltest::Journey;
using vltest::Screen;

namespace {

const QString kTitle = QStringLiteral("Field Notes");
const QString kFirstRowStart = QStringLiteral("Page 2 starts");
const QString kCardTitle = QStringLiteral("Lamp card");
// The window's size once narrowed: the pane below 450 points wide.
constexpr int kNarrowWidth = 430;
constexpr int kNarrowHeight = 700;
// The edit-menu button's middle from the pane's left edge.
constexpr int kEditMenuButtonX = 25;
const QStringList kMenuItems { "Colour", "Hashtags", "Merge", "Group", "Copy Link", "Cut", "Copy to…",
    "Delete Note", "Hide" };

QString run(const QString &program, const QStringList &args)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(10000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// What `xclip -selection clipboard -o` prints, for the target `target` when one is given.
QString clipboard(const QString &target = {})
{
    QStringList args { QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o") };
    if (!target.isEmpty())
        args << QStringLiteral("-t") << target;
    return run(QStringLiteral("xclip"), args);
}

// The journey's window manager keeps every main window as large as the screen, as a maximised
// window is; it is stopped (it is this process's own child) so that the window takes the size
// asked, as a person drags a window's corner on a desktop. Clicks still reach the window under the
// pointer; keys have no active window to go to afterwards.
void stopWindowManager()
{
    const QString self = QString::number(::getpid());
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // pid (comm) state ppid ...
        const QString line = QString::fromLocal8Bit(stat.readAll());
        const qsizetype close = line.lastIndexOf(QLatin1Char(')'));
        const QString comm
            = line.mid(line.indexOf(QLatin1Char('(')) + 1, close - line.indexOf(QLatin1Char('(')) - 1);
        const QStringList rest = line.mid(close + 2).split(QLatin1Char(' '));
        if (rest.value(1) == self && comm.startsWith(QStringLiteral("matchbox")))
            ::kill(pid_t(pid.toInt()), SIGTERM);
    }
}

// Resizes the application's main window.
void resizeMainWindow(int width, int height)
{
    const QString ids = run(QStringLiteral("xdotool"),
        { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
            QStringLiteral("^Vellorance( |$)") });
    for (const QString &id : ids.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        run(QStringLiteral("xdotool"),
            { QStringLiteral("windowsize"), id, QString::number(width), QString::number(height) });
}

// The first visible label that starts with `start`.
QRect rowStarting(const Screen &s, const QString &start)
{
    for (const Screen::Label &l : s.labels)
        if (l.text.startsWith(start))
            return l.rect;
    return {};
}

// Ticks the check of the row whose label is `row` (the check column at the row's left).
void tick(Journey &j, const Screen &s, const QRect &row)
{
    j.click(QPoint(s.host.left() + 22, row.center().y()));
}

} // namespace

TEST(Journey, ANarrowPanesEditMenuCopiesANoteLinkThatPastesIntoAnotherNote)
{
    Journey j("pane-edit-menu");
    const QString highlighted = vltest::startWithOneHighlight(j, { .title = kTitle, .pages = 4 });
    ASSERT_TRUE(highlighted.isEmpty()) << highlighted.toStdString();

    // View > Outline, then Ctrl+T: a second card at the end, its title typed.
    j.key("ctrl+6");
    Screen s;
    ASSERT_TRUE(
        j.waitForScreen([&](const Screen &shown) { return !rowStarting(shown, kFirstRowStart).isEmpty(); },
            Journey::kWaitMs, &s))
        << "the outline lists the note: " << s.describe().toStdString();
    j.key("ctrl+t");
    QString first, card;
    const QString titled = vltest::titleSecondCard(j, kCardTitle, &first, &card);
    ASSERT_TRUE(titled.isEmpty()) << titled.toStdString();

    // The window narrowed below 450 points: the pane lays its bars out again.
    stopWindowManager();
    QDeadlineTimer gone(Journey::kWaitMs);
    Screen narrow;
    do {
        resizeMainWindow(kNarrowWidth, kNarrowHeight);
        narrow = j.screen();
    } while (narrow.host.width() > kNarrowWidth && !gone.hasExpired() && (QThread::msleep(200), true));
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &shown) { return shown.host.width() <= kNarrowWidth && shown.shows("Select"); },
        Journey::kWaitMs, &s))
        << "the narrow window: " << s.describe().toStdString();
    ASSERT_TRUE(j.waitForQuiet());
    j.shot("narrow");

    // The edit button: the mode, its Done button and, instead of the nine tools, the edit-menu
    // button at the bottom left.
    j.click(s.label("Select").center());
    ASSERT_TRUE(j.waitForScreen(
        [&](const Screen &shown) {
            return shown.shows("Done") && !rowStarting(shown, kFirstRowStart).isEmpty()
                && shown.shows(kCardTitle);
        },
        Journey::kWaitMs, &s))
        << "the mode's button reads Done: " << s.describe().toStdString();
    ASSERT_TRUE(j.waitForQuiet());
    tick(j, s, rowStarting(s, kFirstRowStart));
    ASSERT_TRUE(j.waitForQuiet());
    j.shot("edit-mode");
    const QPoint menuButton(s.host.left() + kEditMenuButtonX, s.label("Done").center().y());
    j.click(menuButton);
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &shown) {
            for (const QString &item : kMenuItems)
                if (!shown.shows(item))
                    return false;
            return true;
        },
        Journey::kWaitMs, &s))
        << "the edit menu's nine commands: " << s.describe().toStdString();
    j.shot("edit-menu");

    // Copy Link: the ticked note's link beside its text on the desktop clipboard.
    j.click(s.label("Copy Link").center());
    ASSERT_TRUE(
        j.waitForScreen([](const Screen &shown) { return !shown.shows("Copy Link"); }, Journey::kWaitMs, &s))
        << "the menu closed: " << s.describe().toStdString();
    ASSERT_TRUE(j.waitForQuiet());
    const QString targets = clipboard(QStringLiteral("TARGETS"));
    EXPECT_TRUE(
        targets.contains(QStringLiteral("UTF8_STRING")) || targets.contains(QStringLiteral("text/plain")))
        << targets.toStdString();
    EXPECT_TRUE(targets.contains(QStringLiteral("x-vellorance-note-link")))
        << "our note link: " << targets.toStdString();
    EXPECT_TRUE(clipboard().startsWith(kFirstRowStart)) << "the note's text: " << clipboard().toStdString();

    // Only the card's row ticked, Edit > Paste: the link goes into the card's note.
    ASSERT_TRUE(j.waitForScreen(
        [&](const Screen &shown) {
            return shown.shows(kCardTitle) && !rowStarting(shown, kFirstRowStart).isEmpty();
        },
        Journey::kWaitMs, &s))
        << s.describe().toStdString();
    tick(j, s, rowStarting(s, kFirstRowStart));
    tick(j, s, s.label(kCardTitle));
    ASSERT_TRUE(j.waitForQuiet());
    // Edit > Paste from the menu bar (with no window manager, keys have nowhere to go).
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &shown) { return !shown.menuItem("Edit").isEmpty(); }, Journey::kWaitMs, &s))
        << s.describe().toStdString();
    j.click(s.menuItem("Edit").center());
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &shown) { return !shown.menuItem("Paste").isEmpty(); }, Journey::kWaitMs, &s))
        << "the Edit menu: " << s.describe().toStdString();
    j.click(s.menuItem("Paste").center());
    const QString linked
        = QStringLiteral("select count(*) from e_BookNote where noteid = '%1' and "
                         "(instr(notes, cast('%2' as blob)) > 0 or notes_text like '%%%2%%')")
              .arg(card, first);
    ASSERT_TRUE(j.waitForRows(linked, [](const QStringList &r) { return r == QStringList { "1" }; }))
        << "the card holds a link to the first note: "
        << j.rows(QStringLiteral("select noteid, length(notes) from e_BookNote")).join(';').toStdString();
    j.shot("pasted");
    j.kill();
    EXPECT_EQ(j.rows(linked), QStringList { "1" }) << "the link survives a kill right after the paste";
}
