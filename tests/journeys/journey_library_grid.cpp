// The library's book grid: a book added to the library has its notebook, so the books pane shows it
// as an item with its cover and title; once a passage is highlighted the item counts the note, and
// a click on the item opens the book with that notebook again.
#include "journeys/Journey.h"
#include "journeys/JourneyBooks.h"
#include "journeys/ReadingSteps.h"
#include "support/ShotChecks.h"

#include <QImage>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

using vltest::booksPane;
using vltest::centreOf;
using vltest::Journey;
using vltest::Screen;

const QString kTitle = QStringLiteral("Garden Manual");
const QColor kCover = vltest::JourneyBookSpec().cover;

} // namespace

TEST(Journey, TheBookGridShowsABookWithItsNotebookAndOpensIt)
{
    Journey j("library-grid");
    ASSERT_TRUE(j.addBook("Garden Manual.pdf", vltest::journeyBook({ .title = kTitle, .cover = kCover })));
    ASSERT_TRUE(j.profile().seedDefaults(vltest::AppRun::promptsSeen()));
    ASSERT_TRUE(j.start()) << j.failure().toStdString();

    // The new book's notebook puts it in the grid: its cover and title, no note count yet.
    Screen s;
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &shown) { return !vltest::booksPaneLabel(shown, kTitle).isEmpty(); }, 60000, &s))
        << s.describe().toStdString();
    EXPECT_TRUE(vltest::booksPaneLabel(s, QStringLiteral("1")).isEmpty())
        << "no notes, no count: " << s.describe().toStdString();
    const QStringList topics = j.rows("select topicid from e_Topic where localbookmd5 != ''");
    ASSERT_EQ(topics.size(), 1) << "the book's notebook is stored";
    ASSERT_TRUE(j.waitForShot(
        "grid-new-book",
        [&](const QImage &shot) { return vltest::pixelsOf(shot, booksPane(s), kCover) > 2000; }, 20000))
        << "the item shows the book's cover";

    // Reading the book and highlighting a line puts a note in its notebook.
    const QString opened = vltest::openAndHighlightFirstLine(j, kTitle);
    ASSERT_TRUE(opened.isEmpty()) << opened.toStdString();

    // Back in the library the books pane shows the book: its cover, its title and its count badge.
    j.key("ctrl+shift+l");
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &shown) {
            return !vltest::booksPaneLabel(shown, kTitle).isEmpty()
                && !vltest::booksPaneLabel(shown, QStringLiteral("1")).isEmpty();
        },
        30000, &s))
        << "the grid shows the book with one note: " << s.describe().toStdString();
    const QRect pane = booksPane(s);
    QImage grid;
    ASSERT_TRUE(j.waitForShot(
        "grid",
        [&](const QImage &shot) {
            grid = shot;
            return vltest::pixelsOf(shot, pane, kCover) > 2000;
        },
        20000))
        << "the item shows the book's cover";
    const QRect title = vltest::booksPaneLabel(s, kTitle);
    const QPoint cover = centreOf(grid, pane, kCover);
    ASSERT_FALSE(cover.isNull());
    EXPECT_LT(cover.y(), title.top()) << "the title is under the cover";
    EXPECT_LT(qAbs(cover.x() - title.center().x()), 40) << "the title is centred under the cover";
    EXPECT_GT(vltest::darkPixels(grid, title), 20) << "the title is drawn";

    // A click on the cover opens the book with its notebook where it was left: the highlighted
    // passage shows again.
    const int before = j.traceCount("ChangeCurrentTopic");
    j.click(cover);
    ASSERT_TRUE(j.waitForTrace("ChangeCurrentTopic", before + 1));
    QString topicid;
    for (const QJsonObject &line : j.trace())
        if (line.value("name").toString() == "ChangeCurrentTopic")
            topicid = line.value("info").toObject().value("topicid").toString();
    EXPECT_EQ(topicid, topics.first()) << "the book's own notebook opens";
    ASSERT_FALSE(j.waitForLabel("Library").isEmpty())
        << "the reader shows: " << j.screen().describe().toStdString();
    const QRect reader = vltest::readerArea(j.screen());
    ASSERT_TRUE(j.waitForShot(
        "grid-opened", [&](const QImage &shot) { return vltest::yellowPixels(shot, reader) > 2000; }, 20000))
        << "the book opens with its notebook's highlight";
    EXPECT_EQ(j.rows("select count(*) from e_Topic where localbookmd5 != ''"), QStringList { "1" })
        << "no second notebook is made";
    EXPECT_EQ(j.rows("select currenttopicid from e_Book"), topics) << "the book keeps its notebook";
}

namespace {

const QString kListPrompt = QStringLiteral("The notebooks of this book");

// Study > Notebooks of the Book: the open book's notebooks in manage mode, beside its title.
bool openNotebookList(Journey &j, Screen *shown)
{
    Screen s;
    if (!j.waitForScreen(
            [](const Screen &x) { return !x.menuItem("Study").isEmpty(); }, Journey::kWaitMs, &s))
        return false;
    j.click(s.menuItem("Study").center());
    if (!j.waitForScreen([](const Screen &x) { return !x.menuItem("Notebooks of the Book").isEmpty(); },
            Journey::kWaitMs, &s))
        return false;
    j.click(s.menuItem("Notebooks of the Book").center());
    return j.waitForScreen([](const Screen &x) { return x.shows(kListPrompt); }, Journey::kWaitMs, shown);
}

// The menu button of the list's row titled `title`: at the row's right edge, below its clone
// button. The row's title spans from 30 points in to 70 points before the row's right edge, 10
// points down; the button is 40 points square, 20 points in from the right and 100 down.
QPoint rowMenuButton(const Screen &s, const QString &title)
{
    const QRect name = s.label(title);
    if (name.isEmpty())
        return {};
    return QPoint(name.right() + 1 + 70 - 40, name.top() - 10 + 120);
}

QString storedTitle(const Journey &j, const QString &topicid)
{
    return j.rows(QStringLiteral("select title from e_Topic where topicid = '%1'").arg(topicid)).value(0);
}

} // namespace

TEST(Journey, TheNotebookListOpensChoosesRenamesAndDeletesABooksNotebooks)
{
    const QString title = QStringLiteral("River Atlas");
    const QColor cover(40, 110, 190);
    Journey j("notebook-list");
    ASSERT_TRUE(j.addBook("River Atlas.pdf", vltest::journeyBook({ .title = title, .cover = cover })));
    ASSERT_TRUE(j.profile().seedDefaults(vltest::AppRun::promptsSeen()));
    ASSERT_TRUE(j.start()) << j.failure().toStdString();

    Screen s;
    ASSERT_TRUE(j.waitForScreen(
        [&](const Screen &shown) { return !vltest::booksPaneLabel(shown, title).isEmpty(); }, 60000, &s))
        << s.describe().toStdString();
    QImage grid;
    ASSERT_TRUE(j.waitForShot(
        "list-grid",
        [&](const QImage &shot) {
            grid = shot;
            return vltest::pixelsOf(shot, booksPane(s), cover) > 2000;
        },
        20000));
    const QPoint coverAt = centreOf(grid, booksPane(s), cover);
    ASSERT_FALSE(coverAt.isNull());
    const QStringList own = j.rows("select topicid from e_Topic where localbookmd5 != ''");
    ASSERT_EQ(own.size(), 1) << "the book comes with its notebook";
    const QString ownTitle = storedTitle(j, own.first());
    ASSERT_FALSE(ownTitle.isEmpty());

    // A book with one notebook opens at once with it.
    int changes = j.traceCount("ChangeCurrentTopic");
    j.click(coverAt);
    ASSERT_TRUE(j.waitForTrace("ChangeCurrentTopic", changes + 1));
    ASSERT_FALSE(j.waitForLabel("Library").isEmpty()) << j.screen().describe().toStdString();
    EXPECT_FALSE(j.screen().shows("Another book of the notebook")) << "the book is the notebook's own";

    // Study > Notebooks of the Book lists the open book's notebooks; New adds a second one.
    ASSERT_TRUE(openNotebookList(j, &s)) << s.describe().toStdString();
    EXPECT_TRUE(s.shows(ownTitle)) << s.describe().toStdString();
    j.shot("list-manage-one");
    j.click(s.label(QStringLiteral("New")).center());
    ASSERT_FALSE(j.waitForLabel("The title of the new notebook:").isEmpty())
        << j.screen().describe().toStdString();
    j.type("Second thoughts");
    s = j.screen();
    j.shot("list-new-title");
    j.click(s.label(QStringLiteral("OK")).center());
    ASSERT_TRUE(j.waitForRows("select count(*) from e_Topic where localbookmd5 != ''",
        [](const QStringList &r) { return r == QStringList { "2" }; }))
        << "the new notebook is stored";
    const QString second = j.rows("select topicid from e_Topic where title = 'Second thoughts'").value(0);
    ASSERT_FALSE(second.isEmpty());
    ASSERT_TRUE(j.waitForScreen(
        [&](const Screen &shown) { return shown.shows("Second thoughts") && shown.shows(ownTitle); },
        Journey::kWaitMs, &s))
        << "the list shows both: " << s.describe().toStdString();
    j.shot("list-manage-two");
    j.key("Escape");
    ASSERT_TRUE(
        j.waitForScreen([](const Screen &shown) { return !shown.shows(kListPrompt); }, Journey::kWaitMs, &s))
        << "Escape closes the list: " << s.describe().toStdString();

    // Back in the library the book now offers its two notebooks; a click picks the second.
    j.key("ctrl+shift+l");
    ASSERT_TRUE(j.waitForScreen(
        [&](const Screen &shown) { return !vltest::booksPaneLabel(shown, title).isEmpty(); }, 30000, &s))
        << s.describe().toStdString();
    ASSERT_TRUE(j.waitForShot(
        "list-grid-again",
        [&](const QImage &shot) {
            grid = shot;
            return vltest::pixelsOf(shot, booksPane(s), cover) > 2000;
        },
        20000));
    changes = j.traceCount("ChangeCurrentTopic");
    j.click(centreOf(grid, booksPane(s), cover));
    ASSERT_TRUE(j.waitForScreen(
        [&](const Screen &shown) {
            return shown.shows("Choose a notebook") && shown.shows("Second thoughts")
                && shown.shows(ownTitle);
        },
        Journey::kWaitMs, &s))
        << "the sheet lists both notebooks: " << s.describe().toStdString();
    EXPECT_EQ(j.traceCount("ChangeCurrentTopic"), changes) << "nothing opens before the choice";
    j.shot("list-sheet");
    j.click(s.label(QStringLiteral("Second thoughts")).center());
    ASSERT_TRUE(j.waitForTrace("ChangeCurrentTopic", changes + 1));
    QString chosen;
    for (const QJsonObject &line : j.trace())
        if (line.value("name").toString() == "ChangeCurrentTopic")
            chosen = line.value("info").toObject().value("topicid").toString();
    EXPECT_EQ(chosen, second) << "the picked notebook opens";
    EXPECT_TRUE(j.waitForRows("select currenttopicid from e_Book", [&](const QStringList &r) {
        return r == QStringList { second };
    })) << "the book remembers the notebook picked";
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &shown) { return !shown.shows("Choose a notebook") && shown.shows("Library"); },
        Journey::kWaitMs, &s))
        << "the sheet is gone and the book shows: " << s.describe().toStdString();

    // Managing: the open notebook's Clone adds a copy titled with the time of its cloning.
    ASSERT_TRUE(openNotebookList(j, &s)) << s.describe().toStdString();
    const QRect secondTitle = s.label(QStringLiteral("Second thoughts"));
    ASSERT_FALSE(secondTitle.isEmpty()) << s.describe().toStdString();
    // The row's Clone button: 20 points in from its right edge, 50 down.
    j.click(QPoint(secondTitle.right() + 1 + 70 - 40, secondTitle.top() - 10 + 70));
    ASSERT_TRUE(j.waitForRows("select count(*) from e_Topic where title like 'Second thoughts(%)'",
        [](const QStringList &r) { return r == QStringList { "1" }; }))
        << "the copy is stored";
    const QString copy = j.rows("select topicid from e_Topic where title like 'Second thoughts(%)'").value(0);
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &shown) { return !shown.labelsContaining("Second thoughts(").isEmpty(); },
        Journey::kWaitMs, &s))
        << "the list shows the copy: " << s.describe().toStdString();
    j.shot("list-cloned");
    // Shown again, the list is sized to its three rows.
    j.key("Escape");
    ASSERT_TRUE(j.waitForScreen([](const Screen &shown) { return !shown.shows(kListPrompt); }));
    ASSERT_TRUE(openNotebookList(j, &s)) << s.describe().toStdString();

    // The first notebook is renamed in place through its row's menu.
    const QPoint menu = rowMenuButton(s, ownTitle);
    ASSERT_FALSE(menu.isNull()) << s.describe().toStdString();
    j.click(menu);
    ASSERT_FALSE(j.waitForLabel("Rename").isEmpty()) << j.screen().describe().toStdString();
    j.shot("list-row-menu");
    j.click(j.screen().label("Rename").center());
    // The title editor takes the keys once it is over the row.
    ASSERT_TRUE(
        j.waitForScreen([](const Screen &shown) { return !shown.shows("Rename"); }, Journey::kWaitMs, &s));
    ASSERT_TRUE(j.waitForQuiet());
    j.key("ctrl+a");
    j.type("Field notes");
    j.shot("list-renaming");
    // A click beside the box, on the other row's picture, ends the edit.
    const QRect other = s.label(QStringLiteral("Second thoughts"));
    ASSERT_FALSE(other.isEmpty()) << s.describe().toStdString();
    j.click(other.center() + QPoint(0, 70));
    EXPECT_TRUE(j.waitForRows(
        QStringLiteral("select title, syncdirty from e_Topic where topicid = '%1'").arg(own.first()),
        [](const QStringList &r) { return r == QStringList { "Field notes|1" }; }))
        << "the new title is stored, marked for sync";
    ASSERT_TRUE(
        j.waitForScreen([](const Screen &shown) { return shown.shows("Field notes"); }, Journey::kWaitMs, &s))
        << "the row shows it: " << s.describe().toStdString();

    // The renamed notebook is not the open one: its row's Delete removes it after asking.
    j.click(rowMenuButton(s, QStringLiteral("Field notes")));
    ASSERT_FALSE(j.waitForLabel("Delete").isEmpty()) << j.screen().describe().toStdString();
    j.click(j.screen().label("Delete").center());
    ASSERT_FALSE(j.waitForLabel("Delete Notebook").isEmpty()) << j.screen().describe().toStdString();
    j.shot("list-delete-question");
    j.click(j.screen().label("OK").center());
    const QString left
        = QStringLiteral("select topicid from e_Topic where localbookmd5 != '' order by topicid = '%1' desc")
              .arg(second);
    ASSERT_TRUE(j.waitForRows(left, [&](const QStringList &r) {
        return r == QStringList { second, copy };
    })) << "the open notebook and its copy are left";
    // Power goes right after the delete: what was stored stays.
    j.kill();
    EXPECT_EQ(j.rows(left), (QStringList { second, copy }));
    EXPECT_EQ(
        j.rows(QStringLiteral("select count(*) from e_Setting where instr(uistatus, cast('%1' as blob)) > 0")
                   .arg(own.first())),
        QStringList { "1" })
        << "the deletion is recorded for sync";
    EXPECT_EQ(j.rows(QStringLiteral("select count(*) from e_BookNote where topicid = '%1'").arg(own.first())),
        QStringList { "0" });
}
