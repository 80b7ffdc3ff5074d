// The outline as a tree a person edits: three passages highlighted in a book become three rows of
// the notebook's outline (View > Outline, Ctrl+6). Clicks select rows, the row menu indents and
// outdents a row, the fold marker folds and opens a parent, and every step is read back from the
// store: the parent's child list and the notebook's root list. Mouse drags lift rows to another
// place and sideways drags indent them. A passage of the page dragged onto a row beside the page
// becomes a highlight linked into the row's note. A SIGKILL right after an indent, a drag or a drop loses
// nothing; after the kill the restored outline draws its rows at its width from the first look on.
#include "journeys/Journey.h"
#include "journeys/JourneyBooks.h"
#include "journeys/ReadingSteps.h"
#include "support/ShotChecks.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <algorithm>

using vltest::Journey;
using vltest::Screen;

namespace {

const QString kTitle = QStringLiteral("Field Notes");
// The first words of the three passages, as their rows show them.
const QString kFirst = QStringLiteral("Page 2 starts");
const QString kSecond = QStringLiteral("Vellum quinces");
const QString kThird = QStringLiteral("A student keeps");

// The row menu's pictures for a root note that may be edited, has no merged notes and is not
// followed by its own child: comment, voice, colour, tags, outdent, indent, ...; "Focus" last.
constexpr int kMenuOutdent = 4;
constexpr int kMenuIndent = 5;

// The outline's label that starts with `words` (empty when none shows).
QRect rowLabel(const Screen &s, const QString &words)
{
    for (const Screen::Label &label : s.labelsContaining(words)) {
        if (label.text.startsWith(words))
            return label.rect;
    }
    return {};
}

// The id of the note whose excerpt starts with `words`.
QString noteId(const Journey &j, const QString &words)
{
    return j.rows(QStringLiteral("select noteid from e_BookNote where highlight_text like '%1%'").arg(words))
        .value(0);
}

// A note's stored child list (empty for none).
QString childList(const Journey &j, const QString &noteid)
{
    return j
        .rows(
            QStringLiteral("select coalesce(mindlinks, '') from e_BookNote where noteid = '%1'").arg(noteid))
        .value(0);
}

// The notebook's stored root list.
QString rootList(const Journey &j, const QString &noteid)
{
    return j
        .rows(
            QStringLiteral("select coalesce(t.mindlinks, '') from e_Topic t join e_BookNote n on n.topicid = "
                           "t.topicid where n.noteid = '%1'")
                .arg(noteid))
        .value(0);
}

// The row menu (its pictures and its "Focus" item), waiting for it to show.
QVector<Screen::Label> rowMenu(Journey &j, Screen *last = nullptr)
{
    QVector<Screen::Label> items;
    j.waitForScreen(
        [&](const Screen &shown) {
            for (const Screen::Window &menu : shown.menus()) {
                if (!menu.item(QStringLiteral("Focus")).isEmpty() && menu.items.size() > kMenuIndent) {
                    items = menu.items;
                    return true;
                }
            }
            return false;
        },
        Journey::kWaitMs, last);
    return items;
}

// Right-clicks the row showing `words` and picks the menu's picture number `item`.
bool pickFromRowMenu(Journey &j, const QString &words, int item)
{
    const QRect row = rowLabel(j.screen(), words);
    if (row.isEmpty())
        return false;
    j.click(row.center(), 3);
    const QVector<Screen::Label> items = rowMenu(j);
    if (items.size() <= item)
        return false;
    j.click(items.at(item).rect.center());
    return j.waitForScreen([](const Screen &shown) { return shown.menus().isEmpty(); });
}

// The fold marker of the row whose label is `row`: the dark mark left of the row's bar, in its
// indentation; a null point when none shows.
QPoint foldMarker(Journey &j, const QRect &row)
{
    const QImage shot = j.grab();
    const QRect area(
        QPoint(j.screen().host.left(), row.top() - 6), QPoint(row.left() - 20, row.bottom() + 6));
    qint64 sx = 0, sy = 0, n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(shot.pixel(x, y)) < 150) {
                sx += x;
                sy += y;
                ++n;
            }
    return n > 10 ? QPoint(int(sx / n), int(sy / n)) : QPoint();
}

// Starts the application on a book with three highlighted passages and opens View > Outline:
// three root rows in the order of the passages. Answers the notes' ids, first to third; none
// after a failure, with what went wrong in `why`.
QStringList threeRowsInTheOutline(Journey &j, QString *why)
{
    const auto fail = [&](const QString &what) {
        *why = what + QStringLiteral(": ") + j.failure() + QStringLiteral(" ") + j.screen().describe();
        return QStringList();
    };
    if (!j.addBook("Field Notes.pdf", vltest::journeyBook({ .title = kTitle, .pages = 4 }))
        || !j.profile().seedDefaults(vltest::AppRun::promptsSeen()) || !j.start()
        || !vltest::openBookFromCover(j, kTitle))
        return fail(QStringLiteral("the book did not open"));
    if (vltest::scrollToText(j).size() < 3)
        return fail(QStringLiteral("the reader shows no lines of text"));
    // Three passages, three notes.
    if (const QString passages = vltest::highlightNextPassages(j, 3); !passages.isEmpty())
        return fail(passages);
    const QStringList ids { noteId(j, QStringLiteral("Page 2")), noteId(j, QStringLiteral("Vellum")),
        noteId(j, QStringLiteral("A student")) };
    j.key("ctrl+6");
    if (!j.waitForScreen([&](const Screen &shown) {
            return !rowLabel(shown, kFirst).isEmpty() && !rowLabel(shown, kSecond).isEmpty()
                && !rowLabel(shown, kThird).isEmpty();
        }))
        return fail(QStringLiteral("the outline does not show three rows"));
    j.waitForQuiet();
    return ids;
}

} // namespace

TEST(Journey, OutlineRowsAreIndentedOutdentedAndFoldedAndTheTreeIsStored)
{
    // 1, 2. Three passages, three notes, three root rows in the outline in the passages' order.
    Journey j("outline");
    QString why;
    const QStringList ids = threeRowsInTheOutline(j, &why);
    ASSERT_EQ(ids.size(), 3) << why.toStdString();
    const QString first = ids[0], second = ids[1], third = ids[2];
    ASSERT_FALSE(first.isEmpty() || second.isEmpty() || third.isEmpty());
    Screen s = j.screen();
    const QRect rootRow = rowLabel(s, kSecond);
    EXPECT_LT(rowLabel(s, kFirst).top(), rootRow.top());
    EXPECT_LT(rootRow.top(), rowLabel(s, kThird).top());

    // 3. The row menu's indent puts the second note under the first.
    ASSERT_TRUE(pickFromRowMenu(j, kSecond, kMenuIndent)) << j.screen().describe().toStdString();
    EXPECT_TRUE(j.waitForRows(
        QStringLiteral("select coalesce(mindlinks, '') from e_BookNote where noteid = '%1'").arg(first),
        [&](const QStringList &rows) { return rows == QStringList { second }; }))
        << "the first note lists the second as its child";
    EXPECT_EQ(rootList(j, first), first + "|" + third) << "the root list no longer holds the second note";
    ASSERT_TRUE(j.waitForScreen(
        [&](const Screen &shown) { return rowLabel(shown, kSecond).left() > rootRow.left() + 10; },
        Journey::kWaitMs, &s))
        << "the second row is indented: " << s.describe().toStdString();

    // 4. A click selects the child's row; the shot shows it indented under its parent.
    j.click(rowLabel(s, kSecond).center());
    const QVector<Screen::Label> menu = rowMenu(j);
    ASSERT_FALSE(menu.isEmpty()) << "a click opens the row's menu a moment later";
    j.key("Escape");
    ASSERT_TRUE(j.waitForScreen([](const Screen &shown) { return shown.menus().isEmpty(); }));
    const QRect child = rowLabel(j.screen(), kSecond), parent = rowLabel(j.screen(), kFirst);
    EXPECT_TRUE(j.waitForShot("indented", [&](const QImage &shot) {
        return vltest::darkPixels(shot, menu.first().rect) < 5 && vltest::darkPixels(shot, child) > 100
            && vltest::darkPixels(shot, parent) > 100;
    })) << "the menu faded, both rows drawn, the child right of its parent";
    EXPECT_GT(child.left(), parent.left() + 10);

    // 5. The parent's fold marker folds it: the child's row goes, the fold is stored; a second
    // click opens it again.
    const QPoint marker = foldMarker(j, rowLabel(j.screen(), kFirst));
    ASSERT_FALSE(marker.isNull()) << "the parent shows its fold marker";
    j.click(marker);
    EXPECT_TRUE(j.waitForRows(
        QStringLiteral("select coalesce(mindclose, 0) from e_BookNote where noteid = '%1'").arg(first),
        [](const QStringList &rows) { return rows == QStringList { "1" }; }))
        << "the fold is stored";
    EXPECT_TRUE(j.waitForScreen(
        [&](const Screen &shown) { return rowLabel(shown, kSecond).isEmpty(); }, Journey::kWaitMs, &s))
        << "the folded parent hides its child: " << s.describe().toStdString();
    j.shot("folded");
    j.click(foldMarker(j, rowLabel(j.screen(), kFirst)));
    EXPECT_TRUE(j.waitForRows(
        QStringLiteral("select coalesce(mindclose, 0) from e_BookNote where noteid = '%1'").arg(first),
        [](const QStringList &rows) { return rows == QStringList { "0" }; }))
        << "the opening is stored";
    ASSERT_TRUE(j.waitForScreen(
        [&](const Screen &shown) { return !rowLabel(shown, kSecond).isEmpty(); }, Journey::kWaitMs, &s))
        << "the child shows again: " << s.describe().toStdString();

    // 6. The row menu's outdent makes the second note a root again, between the other two.
    ASSERT_TRUE(pickFromRowMenu(j, kSecond, kMenuOutdent)) << j.screen().describe().toStdString();
    EXPECT_TRUE(j.waitForRows(
        QStringLiteral("select coalesce(mindlinks, '') from e_BookNote where noteid = '%1'").arg(first),
        [&](const QStringList &rows) { return rows.value(0).isEmpty(); }))
        << "the first note has no child";
    EXPECT_EQ(rootList(j, first), first + "|" + second + "|" + third) << "the root list in display order";

    // 7. Indent again, then a SIGKILL at once: the child list was on disk.
    ASSERT_TRUE(pickFromRowMenu(j, kSecond, kMenuIndent)) << j.screen().describe().toStdString();
    j.kill();
    EXPECT_EQ(childList(j, first), second) << "the indent made right before the kill is stored";
    EXPECT_EQ(rootList(j, first), first + "|" + third);

    // 8. After the crash's start (the library), the book's cover in the shelf's grid opens the book
    // at its document, Ctrl+6 shows the notebook's outline, and the application is quit; the next
    // start restores the outline: its rows are drawn at the outline's width from the first look on,
    // as they stand once everything has settled (not squeezed at first).
    ASSERT_TRUE(j.start()) << j.failure().toStdString();
    ASSERT_TRUE(vltest::clickCover(j, kTitle)) << j.screen().describe().toStdString();
    ASSERT_FALSE(j.waitForLabel("Table of Contents").isEmpty()) << j.screen().describe().toStdString();
    ASSERT_TRUE(j.waitForQuiet());
    j.key("ctrl+6");
    ASSERT_TRUE(j.waitForScreen([&](const Screen &shown) { return !rowLabel(shown, kFirst).isEmpty(); }))
        << "Ctrl+6 shows the notebook's outline: " << j.screen().describe().toStdString();
    ASSERT_TRUE(j.waitForQuiet());
    j.key("ctrl+q");
    ASSERT_TRUE(j.waitForExit(30000));
    ASSERT_TRUE(j.start()) << j.failure().toStdString();
    Screen firstLook;
    ASSERT_TRUE(j.waitForScreen(
        [&](const Screen &shown) {
            return !rowLabel(shown, kFirst).isEmpty() && !rowLabel(shown, kThird).isEmpty();
        },
        Journey::kStartMs, &firstLook))
        << "the outline shows its rows again: " << firstLook.describe().toStdString();
    j.shot("restored-first-look");
    ASSERT_TRUE(j.waitForQuiet());
    const Screen settled = j.screen();
    j.shot("restored-settled");
    for (const QString &row : { kFirst, kThird }) {
        EXPECT_EQ(rowLabel(firstLook, row), rowLabel(settled, row))
            << row.toStdString() << " first " << vltest::describeRect(rowLabel(firstLook, row))
            << ", settled " << vltest::describeRect(rowLabel(settled, row));
    }
}

TEST(Journey, OutlineRowsAreTypedIntoShowTheirMenuAndFoldToOneLine)
{
    Journey j("outline-work");
    QString why;
    const QStringList ids = threeRowsInTheOutline(j, &why);
    ASSERT_EQ(ids.size(), 3) << why.toStdString();
    const QString first = ids[0], second = ids[1], third = ids[2];
    ASSERT_FALSE(first.isEmpty() || second.isEmpty() || third.isEmpty());

    // 1. A double click at the end of the third row's excerpt puts the caret there; the words
    // typed are stored once a click outside the editor ends it (Return would break the line).
    Screen s = j.screen();
    const QRect excerpt = rowLabel(s, kThird);
    j.doubleClick(QPoint(excerpt.right() - 2, excerpt.center().y()));
    ASSERT_TRUE(j.waitForQuiet());
    j.type(QStringLiteral(" noted"));
    j.click(QPoint(excerpt.center().x(), s.host.bottom() - 200));
    EXPECT_TRUE(j.waitForRows(
        QStringLiteral(
            "select count(*) from e_BookNote where noteid = '%1' and highlight_text like '%noted%'")
            .arg(third),
        [](const QStringList &rows) { return rows == QStringList { "1" }; }))
        << "the typed words are stored: "
        << j.rows("select highlight_text from e_BookNote").join(" / ").toStdString();

    // 2. A right click opens the edited row's menu beside it, its pictures drawn dark on its light
    // ground.
    ASSERT_TRUE(j.waitForScreen([](const Screen &shown) { return shown.menus().isEmpty(); }));
    ASSERT_TRUE(j.waitForQuiet());
    const QRect row = rowLabel(j.screen(), kThird);
    j.click(row.center(), 3);
    Screen menuShown;
    const QVector<Screen::Label> items = rowMenu(j, &menuShown);
    ASSERT_GT(items.size(), kMenuIndent) << menuShown.describe().toStdString();
    EXPECT_TRUE(j.waitForShot("row-menu", [&](const QImage &shot) {
        return vltest::darkPixels(shot, items.first().rect) > 20
            && vltest::darkPixels(shot, items.at(kMenuIndent).rect) > 20;
    })) << "the menu's pictures are drawn";
    j.key("Escape");
    ASSERT_TRUE(j.waitForScreen([](const Screen &shown) { return shown.menus().isEmpty(); }));

    // 3. Ctrl with the wheel turned down folds the rows to their compact one-line form: the rows
    // come closer.
    ASSERT_TRUE(j.waitForQuiet());
    s = j.screen();
    const int fullGap = rowLabel(s, kThird).top() - rowLabel(s, kFirst).top();
    j.wheel(rowLabel(s, kThird).center(), 8, "ctrl");
    Screen folded;
    EXPECT_TRUE(j.waitForScreen(
        [&](const Screen &shown) {
            const QRect a = rowLabel(shown, kFirst), b = rowLabel(shown, kThird);
            return !a.isEmpty() && !b.isEmpty() && b.top() - a.top() < fullGap * 9 / 10;
        },
        Journey::kWaitMs, &folded))
        << "one-line rows: " << folded.describe().toStdString();
    ASSERT_TRUE(j.waitForQuiet());
    j.shot("one-line-rows");

    // 4. A click on the first row, then a Shift-click on the third: all three rows are selected,
    // their ground drawn apart from the outline's empty part below them.
    j.click(rowLabel(j.screen(), kFirst).center());
    ASSERT_FALSE(rowMenu(j).isEmpty()) << "the click opens the row's menu";
    j.key("Escape");
    ASSERT_TRUE(j.waitForScreen([](const Screen &shown) { return shown.menus().isEmpty(); }));
    j.click(rowLabel(j.screen(), kThird).center(), 1, "shift");
    ASSERT_TRUE(j.waitForQuiet());
    s = j.screen();
    const QRect a = rowLabel(s, kFirst), c = rowLabel(s, kThird);
    ASSERT_FALSE(a.isEmpty() || c.isEmpty()) << s.describe().toStdString();
    const auto ground = [&](const QImage &shot, const QRect &label) {
        return shot.pixel(s.host.center().x(), label.center().y());
    };
    EXPECT_TRUE(j.waitForShot("multi-selection", [&](const QImage &shot) {
        const QRgb empty = shot.pixel(s.host.center().x(), c.bottom() + 150);
        const QRect b = rowLabel(s, kSecond);
        return ground(shot, a) != empty && ground(shot, b) == ground(shot, a)
            && ground(shot, c) == ground(shot, a);
    })) << "the three rows are drawn selected";

    // 5. Words on the clipboard, pasted with Ctrl+V while several rows are selected, go into a
    // new last row's note (an empty note takes them as its title).
    QProcess clip;
    clip.start(QStringLiteral("xclip"),
        { QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-i") });
    ASSERT_TRUE(clip.waitForStarted());
    clip.write("Pasted lamp words");
    clip.closeWriteChannel();
    ASSERT_TRUE(clip.waitForFinished());
    j.key("ctrl+v");
    EXPECT_TRUE(j.waitForRows(
        QStringLiteral("select count(*) from e_BookNote where notetitle like '%Pasted lamp words%' or "
                       "notes_text like '%Pasted lamp words%'"),
        [](const QStringList &rows) { return rows == QStringList { "1" }; }))
        << "the pasted words are stored in a note: "
        << j.rows("select notetitle from e_BookNote").join(" / ").toStdString();
    j.shot("pasted");
}

TEST(Journey, OutlineOpensTheFoldedAncestorsOfALinkedNoteAndSelectsIt)
{
    Journey j("outline-link");
    QString why;
    const QStringList ids = threeRowsInTheOutline(j, &why);
    ASSERT_EQ(ids.size(), 3) << why.toStdString();
    const QString first = ids[0], second = ids[1], third = ids[2];
    const QString folded
        = QStringLiteral("select noteid from e_BookNote where mindclose = 1 order by noteid");

    // 1. The row menu's indent makes a chain: the second note under the first, the third under
    // the second (indented twice).
    ASSERT_TRUE(pickFromRowMenu(j, kSecond, kMenuIndent)) << j.screen().describe().toStdString();
    ASSERT_TRUE(j.waitForRows(
        QStringLiteral("select coalesce(mindlinks, '') from e_BookNote where noteid = '%1'").arg(first),
        [&](const QStringList &rows) { return rows == QStringList { second }; }));
    ASSERT_TRUE(j.waitForQuiet());
    ASSERT_TRUE(pickFromRowMenu(j, kThird, kMenuIndent)) << j.screen().describe().toStdString();
    ASSERT_TRUE(j.waitForRows(
        QStringLiteral("select coalesce(mindlinks, '') from e_BookNote where noteid = '%1'").arg(first),
        [&](const QStringList &rows) { return rows == QStringList { second + "|" + third }; }));
    ASSERT_TRUE(j.waitForQuiet());
    ASSERT_TRUE(pickFromRowMenu(j, kThird, kMenuIndent)) << j.screen().describe().toStdString();
    ASSERT_TRUE(j.waitForRows(
        QStringLiteral("select coalesce(mindlinks, '') from e_BookNote where noteid = '%1'").arg(second),
        [&](const QStringList &rows) { return rows == QStringList { third }; }))
        << "the third note under the second";
    ASSERT_TRUE(j.waitForQuiet());

    // 2. Both ancestors folded by their markers: only the first row shows.
    const QPoint secondMarker = foldMarker(j, rowLabel(j.screen(), kSecond));
    ASSERT_FALSE(secondMarker.isNull());
    j.click(secondMarker);
    ASSERT_TRUE(
        j.waitForRows(folded, [&](const QStringList &rows) { return rows == QStringList { second }; }));
    ASSERT_TRUE(j.waitForQuiet());
    j.click(foldMarker(j, rowLabel(j.screen(), kFirst)));
    ASSERT_TRUE(j.waitForRows(folded, [&](const QStringList &rows) {
        return rows.size() == 2 && rows.contains(first) && rows.contains(second);
    }));
    Screen s;
    ASSERT_TRUE(j.waitForScreen(
        [&](const Screen &shown) {
            return rowLabel(shown, kSecond).isEmpty() && rowLabel(shown, kThird).isEmpty();
        },
        Journey::kWaitMs, &s))
        << s.describe().toStdString();
    ASSERT_TRUE(j.waitForQuiet());

    // 3. The third note's link, opened from outside (a second start hands it to the running
    // application): both ancestors open, stored so, and the note's row shows selected.
    const vltest::AppRun::Result handed
        = j.profile().run({ QStringLiteral("revuvivudivud://note/") + third }, {}, 20000);
    EXPECT_FALSE(handed.timedOut || handed.crashed) << handed.stderrText.toStdString();
    EXPECT_TRUE(j.waitForRows(folded, [](const QStringList &rows) { return rows.isEmpty(); }))
        << "both ancestors open: " << j.rows(folded).join(" ").toStdString();
    ASSERT_TRUE(j.waitForScreen(
        [&](const Screen &shown) {
            return !rowLabel(shown, kThird).isEmpty() && !rowLabel(shown, kSecond).isEmpty();
        },
        Journey::kWaitMs, &s))
        << "the linked note's row shows: " << s.describe().toStdString();
    ASSERT_TRUE(j.waitForQuiet());
    s = j.screen();
    const QRect row = rowLabel(s, kThird), top = rowLabel(s, kFirst);
    EXPECT_GT(row.left(), rowLabel(s, kSecond).left() + 10) << "two levels in";
    EXPECT_TRUE(j.waitForShot("link-opened", [&](const QImage &shot) {
        // Right of both rows' words, inside the outline (the page lies right of it).
        const int x = std::max(row.right(), top.right()) + 15;
        const QPoint inRow(x, row.center().y()), inTop(x, top.center().y());
        return shot.pixel(inRow) != shot.pixel(inTop);
    })) << "the linked note's row is drawn selected, unlike the first row";
}

TEST(Journey, OutlineRowsAreDraggedIntoPlaceAndSwipedInAndTheTreeIsStored)
{
    Journey j("outline-drag");
    QString why;
    const QStringList ids = threeRowsInTheOutline(j, &why);
    ASSERT_EQ(ids.size(), 3) << why.toStdString();
    const QString first = ids[0], second = ids[1], third = ids[2];
    ASSERT_FALSE(first.isEmpty() || second.isEmpty() || third.isEmpty());

    // 1. A mouse drag lifts the third row and drops it above its previous sibling, the second:
    // the root list holds the new order.
    Screen s = j.screen();
    QRect from = rowLabel(s, kThird), onto = rowLabel(s, kSecond);
    ASSERT_FALSE(from.isEmpty() || onto.isEmpty()) << s.describe().toStdString();
    j.drag(from.center(), QPoint(from.center().x(), onto.center().y() - 6));
    EXPECT_TRUE(j.waitForRows(
        QStringLiteral("select coalesce(t.mindlinks, '') from e_Topic t join e_BookNote n on n.topicid = "
                       "t.topicid where n.noteid = '%1'")
            .arg(first),
        [&](const QStringList &rows) { return rows == QStringList { first + "|" + third + "|" + second }; }))
        << "the root list in the new order: " << rootList(j, first).toStdString();
    ASSERT_TRUE(j.waitForScreen(
        [&](const Screen &shown) {
            const QRect a = rowLabel(shown, kThird), b = rowLabel(shown, kSecond);
            return !a.isEmpty() && !b.isEmpty() && a.top() < b.top();
        },
        Journey::kWaitMs, &s))
        << "the third row shows above the second: " << s.describe().toStdString();
    ASSERT_TRUE(j.waitForQuiet());

    // 2. A sideways drag to the right on the second row, now the last, puts it under the third.
    s = j.screen();
    const QRect swiped = rowLabel(s, kSecond);
    j.drag(swiped.center(), swiped.center() + QPoint(70, 0));
    EXPECT_TRUE(j.waitForRows(
        QStringLiteral("select coalesce(mindlinks, '') from e_BookNote where noteid = '%1'").arg(third),
        [&](const QStringList &rows) { return rows == QStringList { second }; }))
        << "the third note lists the second as its child";
    EXPECT_EQ(rootList(j, first), first + "|" + third);
    ASSERT_TRUE(j.waitForScreen(
        [&](const Screen &shown) {
            return rowLabel(shown, kSecond).left() > rowLabel(shown, kThird).left() + 10;
        },
        Journey::kWaitMs, &s))
        << "the second row is indented: " << s.describe().toStdString();
    ASSERT_TRUE(j.waitForQuiet());

    // 3. Ctrl with the wheel folds the rows to one line; the shot shows the compact rows with the
    // indented one under its parent.
    s = j.screen();
    const int fullGap = rowLabel(s, kSecond).top() - rowLabel(s, kFirst).top();
    j.wheel(rowLabel(s, kThird).center(), 8, "ctrl");
    ASSERT_TRUE(j.waitForScreen(
        [&](const Screen &shown) {
            const QRect a = rowLabel(shown, kFirst), c = rowLabel(shown, kSecond);
            return !a.isEmpty() && !c.isEmpty() && c.top() - a.top() < fullGap * 9 / 10;
        },
        Journey::kWaitMs, &s))
        << "one-line rows: " << s.describe().toStdString();
    ASSERT_TRUE(j.waitForQuiet());
    s = j.screen();
    const QRect parentRow = rowLabel(s, kThird), childRow = rowLabel(s, kSecond),
                topRow = rowLabel(s, kFirst);
    EXPECT_GT(childRow.left(), parentRow.left() + 10);
    EXPECT_LT(topRow.top(), parentRow.top());
    EXPECT_LT(parentRow.top(), childRow.top());
    EXPECT_TRUE(j.waitForShot("compact-indented", [&](const QImage &shot) {
        return vltest::darkPixels(shot, topRow) > 50 && vltest::darkPixels(shot, parentRow) > 50
            && vltest::darkPixels(shot, childRow) > 50;
    })) << "the three compact rows are drawn";

    // 4. The third row, with its child, dragged above the first; a SIGKILL as soon as the outline
    // shows it there: the tree was on disk.
    from = rowLabel(j.screen(), kThird);
    onto = rowLabel(j.screen(), kFirst);
    j.drag(from.center(), QPoint(from.center().x(), onto.center().y() - 4));
    EXPECT_TRUE(j.waitForScreen(
        [&](const Screen &shown) {
            const QRect a = rowLabel(shown, kThird), b = rowLabel(shown, kFirst);
            return !a.isEmpty() && !b.isEmpty() && a.top() < b.top();
        },
        Journey::kWaitMs, &s))
        << "the third row shows first: " << s.describe().toStdString();
    j.kill();
    EXPECT_EQ(rootList(j, first), third + "|" + first) << "the drag made right before the kill is stored";
    EXPECT_EQ(childList(j, third), second) << "the subtree travelled with its parent";
}

TEST(Journey, APassageDraggedFromThePageOntoAnOutlineRowIsAHighlightLinkedIntoItsNote)
{
    // 1. A highlighted passage is the outline's one row; Side Notes (Ctrl+2) shows the page right of
    // the outline.
    Journey j("outline-drop");
    const QString highlighted = vltest::startWithOneHighlight(j, { .title = kTitle, .pages = 4 });
    ASSERT_TRUE(highlighted.isEmpty()) << highlighted.toStdString();
    const QString first = noteId(j, QStringLiteral("Page 2"));
    ASSERT_FALSE(first.isEmpty());
    j.key("ctrl+6");
    ASSERT_TRUE(j.waitForScreen([](const Screen &shown) { return !rowLabel(shown, kFirst).isEmpty(); }))
        << j.screen().describe().toStdString();
    j.key("ctrl+2");
    Screen s;
    ASSERT_TRUE(j.waitForScreen(
        [&](const Screen &shown) {
            return !rowLabel(shown, kFirst).isEmpty() && shown.shows("Table of Contents");
        },
        Journey::kWaitMs, &s))
        << "the outline beside the page: " << s.describe().toStdString();
    ASSERT_TRUE(j.waitForQuiet());

    // 2. The next line of the page selected with a drag: its selection menu shows.
    s = j.screen();
    QRect row = rowLabel(s, kFirst);
    // The browse strip's first item stands a little right of the reader pane's left edge (the
    // tool bar's words stand after its tool buttons).
    const int pageLeft = s.label("Back").left() - 20;
    ASSERT_GT(pageLeft, row.right()) << "the page right of the outline: " << s.describe().toStdString();
    const QRect page(
        pageLeft, vltest::readerArea(s).top(), s.host.right() - pageLeft, vltest::readerArea(s).height());
    QImage shot = j.grab();
    QVector<QRect> lines = vltest::textLines(shot, page);
    QRect line;
    for (const QRect &l : lines)
        if (vltest::yellowPixels(shot, l.adjusted(0, -2, 0, 2)) < 200 && l.top() > lines.value(0).bottom()) {
            line = l;
            break;
        }
    ASSERT_FALSE(line.isEmpty()) << "a plain line on the page beside the outline";
    j.drag(QPoint(line.left() + 2, line.center().y()), QPoint(line.right() - 2, line.center().y()));
    ASSERT_FALSE(vltest::selectionMenu(j).isEmpty())
        << "the selection's menu: " << j.screen().describe().toStdString();
    // A click on the passage closes the menu over the page; the passage stays selected.
    j.click(line.center());
    ASSERT_TRUE(j.waitForScreen([](const Screen &shown) { return shown.menus().isEmpty(); }))
        << j.screen().describe().toStdString();
    ASSERT_TRUE(j.waitForQuiet());

    // 3. The selection dragged onto the middle of the row: while the button is held the row is
    // framed in blue.
    s = j.screen();
    row = rowLabel(s, kFirst);
    const QRect rowBand(s.host.left(), row.top() - 40, pageLeft - s.host.left() - 2, row.height() + 80);
    j.dragTo(QPoint(line.center().x(), line.center().y()), row.center(), 30);
    const auto blue = [](const QImage &image, const QRect &area) {
        int n = 0;
        const QRect a = area & image.rect();
        for (int y = a.top(); y <= a.bottom(); ++y)
            for (int x = a.left(); x <= a.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                n += c.blue() > 200 && c.red() < 60 && c.green() < 60;
            }
        return n;
    };
    EXPECT_TRUE(j.waitForShot("drop-hover", [&](const QImage &image) { return blue(image, rowBand) > 200; }))
        << "the target row's blue border";
    j.release();

    // 4. The dragged passage becomes a highlight of its own, linked into the row's note; the page
    // shows it yellow and the row shows its words. A SIGKILL right after keeps both.
    const QString made = QStringLiteral("select noteid from e_BookNote where groupnoteid = '%1' and "
                                        "highlight_text like '%Vellum quinces%'")
                             .arg(first);
    EXPECT_TRUE(j.waitForRows(made, [](const QStringList &rows) { return rows.size() == 1; }))
        << "the passage is a highlight linked into the row's note: "
        << j.rows(QStringLiteral("select noteid, coalesce(groupnoteid, ''), coalesce(highlight_text, '') "
                                 "from e_BookNote"))
               .join("; ")
               .toStdString();
    const QString highlight = j.rows(made).value(0);
    const QString linked = QStringLiteral("select count(*) from e_BookNote where noteid = '%1' and "
                                          "instr(notes, cast('%2' as blob)) > 0")
                               .arg(first, highlight);
    EXPECT_FALSE(highlight.isEmpty());
    EXPECT_TRUE(j.waitForRows(linked, [](const QStringList &rows) { return rows == QStringList { "1" }; }))
        << "the row's note links the new highlight";
    EXPECT_TRUE(j.waitForScreen([](const Screen &shown) {
        return !shown.labelsContaining(QStringLiteral("Vellum quinces judge the foxes")).isEmpty();
    })) << "the row shows the dropped words: "
        << j.screen().describe().toStdString();
    EXPECT_TRUE(j.waitForShot("dropped", [&](const QImage &image) {
        return blue(image, rowBand) < 50 && vltest::yellowPixels(image, line.adjusted(0, -2, 0, 2)) > 200;
    })) << "the border goes with the drop, and the passage on the page is yellow";
    j.kill();
    EXPECT_EQ(j.rows(made), QStringList { highlight }) << "the highlight is stored before the kill";
    EXPECT_EQ(j.rows(linked), QStringList { "1" }) << "and so is the link to it";
    EXPECT_EQ(vltest::storedNotes(j), 2) << "one note made: the passage's highlight";
}

// A title edited in place in the outline ends with Return, as the touch keyboard's Done key ends
// it: the words typed are stored on one line (no line break), the row shows the new title, and a
// SIGKILL right after loses nothing.
TEST(Journey, ReturnEndsATitlesEditInTheOutlineAndTheTitleIsStoredOnOneLine)
{
    Journey j("outline-title");
    ASSERT_TRUE(j.addBook("Field Notes.pdf", vltest::journeyBook({ .title = kTitle, .pages = 4 })));
    ASSERT_TRUE(j.profile().seedDefaults(vltest::AppRun::promptsSeen()));
    ASSERT_TRUE(j.start()) << j.failure().toStdString();
    ASSERT_TRUE(vltest::openBookFromCover(j, kTitle)) << j.screen().describe().toStdString();
    const QString question = QStringLiteral("Which tree bears quinces?");
    QVector<QRect> lines;
    const QString titled = vltest::highlightSecondLineTitled(j, question, &lines);
    ASSERT_TRUE(titled.isEmpty()) << titled.toStdString();
    const QString noteid
        = j.rows(QStringLiteral("select noteid from e_BookNote where notetitle = '%1'").arg(question))
              .value(0);
    ASSERT_FALSE(noteid.isEmpty()) << j.rows("select notetitle from e_BookNote").join(" / ").toStdString();

    // View > Outline: the row shows the title; a double click at its end puts the caret there.
    ASSERT_TRUE(j.waitForQuiet());
    j.key("ctrl+6");
    Screen s;
    ASSERT_TRUE(j.waitForScreen(
        [&](const Screen &shown) { return !rowLabel(shown, question).isEmpty(); }, Journey::kWaitMs, &s))
        << s.describe().toStdString();
    ASSERT_TRUE(j.waitForQuiet());
    const QRect title = rowLabel(j.screen(), question);
    j.doubleClick(QPoint(title.right() - 2, title.center().y()));
    ASSERT_TRUE(j.waitForQuiet());
    j.type(QStringLiteral(" Ripe"));
    j.shot("title-typed");
    // Return ends the edit: the title is stored on one line and the row shows it.
    j.key("Return");
    const QString stored = question + QStringLiteral(" Ripe");
    const QString query
        = QStringLiteral("select notetitle, instr(notetitle, char(10)) from e_BookNote where noteid = '%1'")
              .arg(noteid);
    EXPECT_TRUE(
        j.waitForRows(query, [&](const QStringList &rows) { return rows == QStringList { stored + "|0" }; }))
        << "stored: " << j.rows(query).join(" / ").toStdString();
    EXPECT_TRUE(j.waitForScreen([&](const Screen &shown) { return !rowLabel(shown, stored).isEmpty(); }))
        << "the row shows the new title: " << j.screen().describe().toStdString();
    j.shot("title-stored");
    // Typing now goes nowhere near the title: the edit has ended.
    j.type(QStringLiteral("x"));
    ASSERT_TRUE(j.waitForQuiet());
    j.kill();
    EXPECT_EQ(j.rows(query), QStringList { stored + "|0" }) << "kept after the SIGKILL, on one line";
}
