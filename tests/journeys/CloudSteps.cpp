/*
 * Steps shared by the journeys that sign in to the cloud and pass a note between computers. They
 * act through Journey's keys and clicks, find their targets in a Screen snapshot, and confirm a
 * result on the screen or by a query on the application's store. openCloudPane() comes before
 * signIn(), which clicks the fields in the snapshot that openCloudPane() filled. The steps that
 * answer a QString give an empty one for success and otherwise the text for the failing check.
 */
#include "journeys/CloudSteps.h"

#include "journeys/ReadingSteps.h"
#include "support/WaitUntil.h"

namespace vltest {

namespace {

// Menus and tooltips are windows of another kind and do not count, so this waits for a real second
// window that has the focus.
bool activeWindowNot(const Screen &shown, const QString &title)
{
    for (const Screen::Window &w : shown.windows) {
        if (w.kind == "window" && w.title != title && w.active)
            return true;
    }
    return false;
}

} // namespace

bool openCloudPane(Journey &j, Screen *s)
{
    // The shelf shows its tag tree once the library has started: the key waits for it.
    if (!j.waitForScreen([](const Screen &shown) { return shown.shows("All books"); }, 60000, s))
        return false;
    j.key("ctrl+comma");
    if (!j.waitForScreen([](const Screen &shown) { return activeWindowNot(shown, "Vellorance"); }, 30000, s))
        return false;
    const QRect cloud = j.waitForLabel("Cloud", 20000);
    if (cloud.isEmpty())
        return false;
    j.click(cloud.center());
    return j.waitForScreen(
        [](const Screen &shown) { return !shown.namedControl("cloudAddress").isEmpty(); }, 20000, s);
}

// The rectangle comes from the caller's snapshot, so the pane must not have moved since it was
// taken.
void typeInto(Journey &j, const Screen &s, const QString &control, const QString &text)
{
    const QRect field = s.namedControl(control);
    j.click(field.center());
    j.key("ctrl+a");
    j.type(text);
}

void signIn(Journey &j, const Screen &s, const QString &address, const QString &user, const QString &password)
{
    typeInto(j, s, "cloudAddress", address);
    typeInto(j, s, "cloudUser", user);
    typeInto(j, s, "cloudPassword", password);
    j.click(s.namedControl("cloudSignIn").center());
}

QString noteWith(const QString &words)
{
    // QString::arg replaces only the %1 inside '%%1%' and leaves the outer percent signs as SQL
    // wildcards: for "abc" the pattern is '%abc%'.
    return QStringLiteral("select count(*) from e_BookNote where notetitle = '%1' or notes_text like '%%1%'")
        .arg(words);
}

bool noteLineHas(const Screen &s, const QString &words)
{
    for (const Screen::Label &label : s.labelsContaining(words)) {
        // Labels further left belong to the page or the shelf. With the page's right edge at 900,
        // a label starting at 861 counts and one at 860 does not.
        if (label.rect.left() > readerArea(s).right() - 40)
            return true;
    }
    return false;
}

QString writeComment(Journey &j, const QString &text, const QString &shown, const QString &shot)
{
    // A person looks at the page before clicking: the reader may still be settling.
    j.waitForQuiet();
    QRect passage;
    for (const QRect &line : scrollToText(j)) {
        if (yellowPixels(j.grab(), line) > line.width())
            passage = line;
    }
    if (passage.isEmpty())
        return QStringLiteral("no highlighted passage shows");
    j.click(passage.center());
    QVector<Screen::Label> menu = noteMenu(j);
    if (menu.isEmpty() && j.waitForQuiet()) {
        j.click(passage.center()); // the first click fell while the page was still moving
        menu = noteMenu(j);
    }
    if (menu.isEmpty())
        return QStringLiteral("no note menu: ") + j.screen().describe();
    j.click(menu.at(kNoteMenuComment).rect.center());
    const QRect done = j.waitForLabel(QStringLiteral("Done"));
    if (done.isEmpty() || !j.waitForQuiet())
        return QStringLiteral("the comment did not open: ") + j.screen().describe();
    Screen s;
    if (!shown.isEmpty()) {
        if (!j.waitForScreen([&](const Screen &now) { return noteLineHas(now, shown); }, 30000, &s))
            return QStringLiteral("the note line does not show the comment: ") + s.describe();
        j.shot(shot);
    }
    j.key("ctrl+a");
    j.type(text);
    j.click(done.center());
    // Waits for exactly one matching note, so a second note with the same words would also fail
    // here.
    if (!j.waitForRows(
            noteWith(text), [](const QStringList &rows) { return rows.value(0) == QLatin1String("1"); }))
        return QStringLiteral("the comment is not stored");
    return {};
}

QString startWithNote(Journey &j, const QString &words, const QString &book)
{
    if (!j.start())
        return QStringLiteral("the application did not start: ") + j.failure();
    // The note has to be in the store before the book is opened; the wait is long because it comes
    // from another computer.
    if (!j.waitForRows(
            noteWith(words), [](const QStringList &rows) { return rows.value(0) == QLatin1String("1"); },
            90000))
        return QStringLiteral("the note did not arrive: ")
            + j.rows("select notetitle from e_BookNote").join(',');
    if (!reopenBook(j, book))
        return QStringLiteral("the book did not open: ") + j.screen().describe();
    return {};
}

} // namespace vltest
