// The books of a notebook: a highlight in the first book, then the reader's book title opens the
// book switcher with the notebook's book; "Manage" offers the library's other books with
// notebooks, "+" makes one a reference (two books now, both listed), and the main book's link
// button rebinds the notebook's notes to the third book. The store, read after SIGKILL, holds the
// new main book, the reference, and the note on the new book.
#include "journeys/Journey.h"
#include "journeys/JourneyBooks.h"
#include "journeys/ReadingSteps.h"
#include "support/ShotChecks.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

using vltest::Journey;
using vltest::Screen;

const QString kMain = QStringLiteral("Garden Manual");
const QString kReference = QStringLiteral("Kitchen Manual");
const QString kNewEdition = QStringLiteral("Orchard Manual");
// The first book keeps the journeys' default cover, which the reading steps look for.
const QColor kMainCover = vltest::JourneyBookSpec().cover;
const QColor kReferenceCover(30, 120, 200);
const QColor kNewCover(40, 160, 70);
// Where the switcher's row buttons sit from its right edge (button centres).
constexpr int kEditButtonFromRight = 60;
constexpr int kLinkButtonFromRight = 20;

QString md5Of(const Journey &j, const QString &file)
{
    return j.rows(QStringLiteral("select ifnull(md5long, md5) from e_Book where file like '%") + file + "%'")
        .value(0);
}

// The switcher's area: from its first header down, as wide as the header.
QRect switcherArea(const Screen &s)
{
    const QRect top = s.label("Books of this notebook");
    return QRect(top.left(), top.top(), top.width(), 800);
}

// The topmost label inside `area` showing `text` exactly, or a row title ending in it
// ("(1) " + title). The library's labels lie under the workspace, drawn first.
QRect rowLabel(const Screen &s, const QString &text, const QRect &area)
{
    const QVector<Screen::Label> labels = s.labelsContaining(text);
    for (auto label = labels.crbegin(); label != labels.crend(); ++label) {
        if (area.contains(label->rect.center()) && (label->text == text || label->text.endsWith(") " + text)))
            return label->rect;
    }
    return {};
}

bool backToLibrary(Journey &j)
{
    j.key("ctrl+shift+l");
    return j.waitForScreen(
        [](const Screen &shown) { return !vltest::booksPaneLabel(shown, kMain).isEmpty(); }, 30000);
}

} // namespace

TEST(Journey, TheBookSwitcherAddsAReferenceAndRebindsTheNotebooksNotes)
{
    Journey j("book-switcher");
    ASSERT_TRUE(j.addBook(kMain + ".pdf", vltest::journeyBook({ .title = kMain, .cover = kMainCover })));
    ASSERT_TRUE(j.addBook(
        kReference + ".pdf", vltest::journeyBook({ .title = kReference, .cover = kReferenceCover })));
    ASSERT_TRUE(
        j.addBook(kNewEdition + ".pdf", vltest::journeyBook({ .title = kNewEdition, .cover = kNewCover })));
    ASSERT_TRUE(j.profile().seedDefaults(vltest::AppRun::promptsSeen()));
    ASSERT_TRUE(j.start()) << j.failure().toStdString();

    // The other two books get their notebooks by being opened once.
    for (const auto &[title, cover] :
        { std::pair(kReference, kReferenceCover), std::pair(kNewEdition, kNewCover) }) {
        // The home page may load anew or place the covers again under the first click (the
        // library sorts the book just read first): a person goes back and clicks the cover again.
        ASSERT_TRUE(vltest::openBookFromCover(j, title, cover)
            || (backToLibrary(j) && vltest::openBookFromCover(j, title, cover)))
            << title.toStdString() << " opens";
        ASSERT_TRUE(backToLibrary(j)) << j.screen().describe().toStdString();
    }
    // The first book with one highlight: the notebook has a note on it.
    const QString opened = vltest::openAndHighlightFirstLine(j, kMain);
    ASSERT_TRUE(opened.isEmpty()) << opened.toStdString();
    ASSERT_TRUE(j.waitForRows(
        "select count(*) from e_BookNote", [](const QStringList &r) { return r == QStringList { "1" }; }));
    const QString mainMd5 = md5Of(j, kMain);
    const QString referenceMd5 = md5Of(j, kReference);
    const QString newMd5 = md5Of(j, kNewEdition);
    ASSERT_EQ(mainMd5.size(), 64);
    const QString topicid = j.rows("select topicid from e_BookNote").value(0);
    ASSERT_FALSE(topicid.isEmpty());

    // The book title in the reader's header opens the switcher: the notebook's one book.
    Screen s;
    ASSERT_TRUE(
        j.waitForScreen([](const Screen &shown) { return !shown.labelsContaining("  " + kMain).isEmpty(); },
            Journey::kWaitMs, &s))
        << s.describe().toStdString();
    j.click(s.labelsContaining("  " + kMain).first().rect.center());
    const QRect header = j.waitForLabel("Books of this notebook");
    ASSERT_FALSE(header.isEmpty()) << j.screen().describe().toStdString();
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &shown) {
            return !rowLabel(shown, kMain, switcherArea(shown)).isEmpty() && shown.shows("Manage");
        },
        Journey::kWaitMs, &s))
        << s.describe().toStdString();
    j.shot("switcher-one-book");

    // Manage: the catalogue offers the two other books.
    j.click(s.label("Manage").center());
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &shown) {
            const QRect area = switcherArea(shown);
            return shown.shows("Add a Book…") && !rowLabel(shown, kReference, area).isEmpty()
                && !rowLabel(shown, kNewEdition, area).isEmpty();
        },
        Journey::kWaitMs, &s))
        << s.describe().toStdString();
    // The switcher's right edge: its header spans it.
    const auto rightOf = [](const Screen &shown) {
        const QRect top = shown.label("Books of this notebook");
        return top.left() + top.width();
    };
    ASSERT_TRUE(j.waitForShot("switcher-manage", [&](const QImage &shot) {
        return vltest::pixelsOf(shot, QRect(header.left(), header.bottom(), 60, 200), kReferenceCover) > 20
            && vltest::pixelsOf(shot, QRect(header.left(), header.bottom(), 60, 200), kNewCover) > 20;
    })) << "the catalogue rows show their covers";

    // "+" on the reference's row: the notebook has two books.
    const QRect area = switcherArea(s);
    const QRect referenceRow = rowLabel(s, kReference, area);
    ASSERT_FALSE(referenceRow.isEmpty()) << s.describe().toStdString();
    j.click(QPoint(rightOf(s) - kEditButtonFromRight, referenceRow.center().y()));
    ASSERT_TRUE(j.waitForRows("select booklist from e_Topic where topicid = '" + topicid + "'",
        [&](const QStringList &r) { return r == QStringList { referenceMd5 }; }))
        << "the reference is stored: " << j.rows("select booklist from e_Topic").join(",").toStdString();
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &shown) { return shown.shows("(1) " + kReference); }, Journey::kWaitMs, &s))
        << s.describe().toStdString();
    // The two books' rows: each title a line of text in the title column.
    const QRect top = s.label("Books of this notebook");
    const QRect titles(top.left() + 80, top.bottom(), top.width() - 170, 2 * 50 + 10);
    ASSERT_TRUE(j.waitForShot("switcher-two-books", [&](const QImage &shot) {
        return vltest::textBands(shot, titles, 4).size() >= 2;
    })) << "both books' titles show";

    // The main book's link button: rebind mode offers every other book.
    const QRect mainRow = rowLabel(s, kMain, area);
    ASSERT_FALSE(mainRow.isEmpty()) << s.describe().toStdString();
    const int right = rightOf(s);
    j.click(QPoint(right - kLinkButtonFromRight, mainRow.center().y()));
    ASSERT_TRUE(j.waitForScreen(
        [&](const Screen &shown) {
            return !shown.labelsContaining("Move the notes of").isEmpty()
                && !rowLabel(shown, kNewEdition, area).isEmpty() && shown.shows("Cancel");
        },
        Journey::kWaitMs, &s))
        << s.describe().toStdString() << " clicked " << right << "," << mainRow.center().y() << " row "
        << vltest::describeRect(mainRow) << " area " << vltest::describeRect(area);
    j.shot("switcher-rebind");
    const QRect newRow = rowLabel(s, kNewEdition, area);
    ASSERT_FALSE(newRow.isEmpty()) << s.describe().toStdString();
    j.click(QPoint(right - kEditButtonFromRight, newRow.center().y()));
    const QRect yes = j.waitForLabel("Yes");
    ASSERT_FALSE(yes.isEmpty()) << j.screen().describe().toStdString();
    ASSERT_FALSE(j.screen().labelsContaining("1 notes will move").isEmpty()) << "the warning counts the note";
    j.shot("rebind-warning");
    j.click(yes.center());
    ASSERT_TRUE(j.waitForRows("select localbookmd5 from e_Topic where topicid = '" + topicid + "'",
        [&](const QStringList &r) { return r == QStringList { newMd5 }; }))
        << j.rows("select topicid || ' ' || localbookmd5 || ' ' || ifnull(booklist, '') from e_Topic")
               .join("\n")
               .toStdString()
        << " new " << newMd5.toStdString() << "\n"
        << j.stderrText().right(3000).toStdString();
    j.kill();

    // Read back after the kill.
    EXPECT_EQ(j.rows("select localbookmd5 || '/' || booklist from e_Topic where topicid = '" + topicid + "'"),
        QStringList { newMd5 + "/" + referenceMd5 });
    EXPECT_EQ(
        j.rows("select bookmd5 from e_BookNote where topicid = '" + topicid + "'"), QStringList { newMd5 })
        << "the note is on the new book";
    EXPECT_EQ(
        j.rows("select count(*) from e_Topic where localbookmd5 = '" + mainMd5 + "' and historydate is null")
            .value(0)
            .toInt(),
        1)
        << "the old book keeps a notebook of the user's own";
    EXPECT_EQ(j.rows("PRAGMA integrity_check"), QStringList { "ok" });
}
