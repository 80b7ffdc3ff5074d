// The outline's row cell and its measured heights: what a row shows for a note (indentation,
// badge, fold marker, title font, full or compact look) and the heights the row model keeps, as
// sums and relations of the measured parts rather than font pixels.
#include "OutlineFixture.h"

#include "base/media/MediaImageSources.h"
#include "base/views/CvUILabel.h"
#include "outline/OutlineDateText.h"
#include "platform/uikit/BadgeView.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/TextMeasure.h"
#include "support/FakeOutlineHost.h"

#include <QBuffer>
#include <QCoreApplication>

using namespace outlinetest;

namespace {

// Measures outline rows and looks at the cells that show them. A test adds notes to the fixture's
// store, builds an outline of a given width and calls initTemplate(), after which the row model
// holds the heights and the template cell can measure single notes. The notes have to exist before
// the table is built on them. What a row shows is read from a separate cell made by cellFor(), or
// from the cell on screen where picture loading matters.
class OutlineRowCellTest : public OutlineTest
{
protected:
    void SetUp() override
    {
        OutlineTest::SetUp();
        // The translator is set for the whole application, so the tear-down has to remove it
        // before m_texts goes.
        QCoreApplication::installTranslator(&m_texts);
        // The second book of this list is the one whose notes get "(2)" in their badge.
        topic("T1", { { "booklist", QStringLiteral("cccc|") + kBookB } });
    }
    void TearDown() override
    {
        QCoreApplication::removeTranslator(&m_texts);
        OutlineTest::TearDown();
    }
    // A table of `width` showing the store's notes of T1, and a cell showing `id` in it.
    std::shared_ptr<DigestTableViewCell> cellFor(DigestTableView &table, const QString &id)
    {
        // An id that has no row gives a null cell, so callers that use the result at once must ask
        // for a note the table has.
        const auto row = table.noteMap().value(id);
        if (!row)
            return nullptr;
        // A new cell outside the table's layout, so its frame and its content view's frame are set
        // by hand. Both are set before the note, so the note comes to a cell that already has its
        // row's size.
        auto cell = table.newCell();
        cell->initCell(&table);
        cell->setFrame(QRectF(0, 0, table.bounds().width(), row->currHeight));
        cell->contentView()->setFrame(cell->bounds());
        cell->setNote(row->note);
        return cell;
    }
    Texts m_texts;
};

} // namespace

TEST_F(OutlineRowCellTest, HeightsAreSumsOfTheMeasuredParts)
{
    // Eighty words don't fit on one line, so the excerpt's height depends on the width it is
    // measured at.
    const QString longText = QString("word ").repeated(80);
    note("empty", 1);
    note("titled", 2, { { "notetitle", "A title" } });
    // A picture excerpt 200 points high at half size measures 100: 36 + 8 + 132 + 13 = 189.
    note("pic", 3,
        { { "notetitle", "A title" },
            { "highlight_pic", QVariantMap { { "size", QSizeF(100, 200) }, { "paint", "h1" } } } });
    note("text", 4, { { "highlight_text", longText } });
    // The first item's text is a number and not a string, so it counts as no text.
    note("comments", 5,
        { { "notes",
            QVariantList { QVariantMap { { "type", "TextNote" }, { "text", 5 } },
                QVariantMap { { "type", "AudioNote" } },
                QVariantMap { { "type", "HtmlNote" }, { "text", "x" } } } } });
    note(
        "blank", 6, { { "notes", QVariantList { QVariantMap { { "type", "TextNote" }, { "text", "" } } } } });
    note("nameless", 7, { { "noteid", QVariant() }, { "notetitle", "no id" } });
    ASSERT_TRUE(tool()->savedb());
    auto table = outline("T1", 500);
    table->initTemplate();
    // The cell the table measures with. Its labels' fonts and widths are what the expected heights
    // below are worked out from.
    DigestTableViewCell &m = *table->tempCell();

    auto row = [&](const QString &id) { return table->noteMap().value(id); };
    // Checked first because row() gives null for an id without a row, and the lines below use it
    // directly.
    ASSERT_TRUE(row("empty"));
    EXPECT_EQ(row("empty")->maxHeight, 58);
    // For a note without content the full and the compact height are the same, which the test of
    // the two looks builds on.
    EXPECT_EQ(row("empty")->minHeight, 58);
    // 36 for the title, and 8, 16 and 13 that don't depend on it, 73 in all.
    EXPECT_EQ(row("titled")->maxHeight, 36 + 8 + 16 + 13) << "a title; no excerpt adds 16";
    EXPECT_EQ(row("pic")->maxHeight, 189);
    EXPECT_EQ(row("pic")->minHeight, 58) << "the compact height is 58 whatever the note holds";

    const auto text = row("text")->note;
    const int E = DigestTableViewCell::getHighlightHeight(*text, m);
    EXPECT_GT(E, 40) << "a long excerpt wraps";
    // Without a title the 36 is missing. An excerpt of 100 would give 8 + 100 + 32 + 13 = 153,
    // which is the picture row's 189 less its title.
    EXPECT_EQ(row("text")->maxHeight, 8 + E + 32 + 13);
    const QFont excerptFont = m.highlightLabel()->font();
    // The measured height is cut to whole points, not rounded.
    EXPECT_EQ(E,
        int(ui::TextMeasure::sizeOfString(longText, excerptFont, m.highlightLabel()->frame().width())
                .height()))
        << "measured at the excerpt label's font and width";

    const auto comments = row("comments")->note;
    const qreal labelWidth = m.noteLabel2()->frame().width();
    // The sum is made in single precision and then cut to a whole number, as the measured height
    // is. For a label 300 wide it is 5 + 40 + 200 = 245.
    EXPECT_EQ(DigestTableViewCell::getNoteHeight2(*comments, m), int(float(5 + 40 + labelWidth * 2 / 3)))
        << "5, a non-text TextNote adds nothing, audio 40, HtmlNote without rtf or size 2/3 of the width";
    EXPECT_EQ(DigestTableViewCell::getNoteHeight2(*row("blank")->note, m), 5)
        << "an empty item still counts the 5";

    // A note without an id has height 0 (rows without ids are not in the note map: find it).
    bool sawNameless = false;
    for (const auto &r : table->infoLstBack()) {
        if (r->note->notetitle() == "no id") {
            sawNameless = true;
            EXPECT_EQ(r->currHeight, 0);
        }
    }
    EXPECT_TRUE(sawNameless);
}

TEST_F(OutlineRowCellTest, PictureExcerptsShowAtHalfSizeOrScaledToTheWidth)
{
    auto table = outline("T1", 500);
    table->initTemplate();
    DigestTableViewCell &m = *table->tempCell();
    // The width a picture may take: the excerpt block less the picture's left margin on both
    // sides.
    const qreal a = m.highlightView()->frame().width() - 2 * m.highlightImgView()->frame().x();
    ASSERT_GT(a, 100);
    struct Case
    {
        const char *why;
        QSizeF size;
        int height;
    };
    // With 400 to fill, a picture of 800 x 300 halves to exactly 400 and still counts as fitting,
    // so it is 150 high. One of 1600 x 400 would halve to 800, so it is scaled by a quarter and is
    // 100 high.
    const Case cases[] = {
        { "half its width fits: half size", QSizeF(2 * a, 300), 150 },
        { "wider: scaled to the width", QSizeF(4 * a, 400), 100 },
    };
    int minute = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // The note is measured directly, so it needs neither saving nor a row in the table.
        const auto n = note(QString::number(++minute), minute,
            { { "highlight_pic", QVariantMap { { "size", c.size }, { "paint", "p" } } } });
        EXPECT_EQ(DigestTableViewCell::getHighlightHeight(*n, m), c.height);
    }
}

TEST_F(OutlineRowCellTest, TheNoteBlockFollowsTheOutlineWidth)
{
    note("n", 1);
    ASSERT_TRUE(tool()->savedb());
    // The margin is not a fixed amount: the block is 24 narrower than an outline of 400 but 64
    // narrower than one of 500.
    for (const auto &[width, bound] : { std::pair { 400.0, 376.0 }, std::pair { 500.0, 436.0 } }) {
        auto table = outline("T1", width);
        table->initTemplate();
        // Called for what it does to the template cell, whose block it lays out; the height it
        // answers is not used.
        DigestTableViewCell::getHeight(*table->noteMap().value("n")->note, *table->tempCell(), 0);
        EXPECT_EQ(table->tempCell()->boundView()->frame().width(), bound) << width;
    }
}

TEST_F(OutlineRowCellTest, IndentationBySteps)
{
    struct Case
    {
        int level;
        qreal width;
        qreal indent;
    };
    // Three levels take 26 each at 400 and 17 each at 350. Twelve take 164 and 103, far less than
    // 12 x 26 = 312 or 12 x 17 = 204, so deep levels add less. Level 0 and negative levels give no
    // indentation.
    const Case cases[] = { { 3, 400, 78 }, { 3, 350, 51 }, { 12, 400, 164 }, { 12, 350, 103 }, { 0, 400, 0 },
        { -1, 400, 0 } };
    for (const Case &c : cases)
        EXPECT_EQ(DigestTableViewCell::levelWidth(c.level, c.width), c.indent)
            << c.level << " at " << c.width;

    // A level-3 row in a tree outline 400 wide starts its note block at 100.
    note("l0", 4, { { "mindlinks", "l1" } });
    note("l1", 3, { { "mindlinks", "l2" } });
    note("l2", 2, { { "mindlinks", "l3" } });
    note("l3", 1, { { "notetitle", "deep" } });
    ASSERT_TRUE(tool()->savedb());
    auto table = outline("T1", 400);
    table->initTemplate();
    EXPECT_EQ(table->getNoteLevel("l3"), 3);
    const auto cell = cellFor(*table, "l3");
    ASSERT_TRUE(cell);
    // The fold marker is at the indentation, 78, and the block starts 22 to its right.
    EXPECT_EQ(cell->boundView()->frame().x(), 100);
    EXPECT_EQ(cell->levelPoint()->frame().x(), 78);
    // A row without children gets the leaf marker, one whose children are shown gets the open one.
    EXPECT_EQ(cell->levelPoint()->tag(), DigestTableViewCell::kLevelPointLeaf);
    EXPECT_EQ(cellFor(*table, "l0")->levelPoint()->tag(), DigestTableViewCell::kLevelPointOpen);
}

TEST_F(OutlineRowCellTest, BadgesPerSortMode)
{
    note("pdf", 1, { { "startpage", 12 }, { "startpos", "10.5,20" } });
    note("second", 2, { { "bookmd5", kBookB }, { "startpage", 12 }, { "startpos", "10,20" } });
    // The last part of this position is a fraction of 0.356, shown as 35 after the page: it is
    // cut, not rounded to 36.
    note("epub", 3, { { "startpage", 7 }, { "startpos", "/4/2|3|0.356" } });
    note("shared", 4, { { "author", "u1" }, { "startpage", 1 } });
    note("stranger", 5, { { "author", "u2" } });
    review("pdf", kNow.addDays(-45));
    ASSERT_TRUE(tool()->savedb());
    // Two spaces between the names: the initials have to come out as "RF", with nothing for the
    // gap.
    host.userNames.insert("u1", "Red  Fox");

    auto tree = outline("T1", 500);
    tree->initTemplate();
    // Makes a new cell for each question, so no badge is left over from a row looked at earlier.
    auto badge = [&](DigestTableView &t, const QString &id) {
        return cellFor(t, id)->badgeFor(*t.noteMap().value(id)->note);
    };
    EXPECT_EQ(badge(*tree, "pdf").text, "12");
    EXPECT_EQ(badge(*tree, "second").text, " (2) 12");
    EXPECT_EQ(badge(*tree, "second").scale, 4.0 / 7);
    EXPECT_EQ(badge(*tree, "epub").text, "7:35");
    EXPECT_EQ(badge(*tree, "epub").scale, 0.8);
    ASSERT_NE(cellFor(*tree, "pdf")->badgeView(), nullptr);

    auto byDate = outline("T1", 500);
    // The sort type decides what the badge tells: page or position in the tree, author initials or
    // date for 1, age of the review date for 2. It is set before initTemplate() builds the rows.
    byDate->setSortType(1);
    byDate->initTemplate();
    EXPECT_EQ(badge(*byDate, "shared").text, "RF");
    EXPECT_EQ(badge(*byDate, "stranger").text, "01/01") << "an author without a known name shows the date";
    EXPECT_EQ(badge(*byDate, "stranger").scale, 0.6);

    auto byDue = outline("T1", 500);
    byDue->setSortType(2);
    byDue->initTemplate();
    EXPECT_EQ(badge(*byDue, "pdf").text, "1 months");
    EXPECT_EQ(badge(*byDue, "epub").text, "") << "no due date, no badge";
    // An empty badge text means that no badge view is made at all, not an empty one.
    EXPECT_EQ(cellFor(*byDue, "epub")->badgeView(), nullptr);
}

TEST_F(OutlineRowCellTest, DateAges)
{
    struct Case
    {
        int daysAgo;
        const char *text;
    };
    // Only whole units count: 45 days are one month and 400 days one year. Thirty days are still
    // told in days, and a date one day ahead gives a negative age.
    const Case cases[] = { { 30, "30 days" }, { 45, "1 months" }, { 400, "1 years" }, { -1, "-1 days" } };
    for (const Case &c : cases)
        EXPECT_EQ(FormatDateAge(kNow.addDays(-c.daysAgo)), c.text) << c.daysAgo;
    // Month before day, each with two digits.
    EXPECT_EQ(FormatMonthDay(QDateTime(QDate(2025, 3, 7), QTime(12, 0))), "03/07");
}

TEST_F(OutlineRowCellTest, ALongTitleShrinksButNeverBelowNine)
{
    note("long", 1, { { "notetitle", QString("unbreakablewordsthatgoonandon ").repeated(12) } });
    note("short", 2, { { "notetitle", "Short" } });
    note("untitled", 3, { { "highlight_text", "an excerpt" } });
    ASSERT_TRUE(tool()->savedb());
    auto table = outline("T1", 400);
    table->initTemplate();
    // The font goes down step by step while the title doesn't fit. The next step after 11 would be
    // 8, which is below the limit, so the title stays at 11 although it is still too long.
    EXPECT_EQ(cellFor(*table, "long")->noteLabel()->font().pointSizeF(), 11)
        << "18, 14, 11; 8 is not applied";
    EXPECT_EQ(cellFor(*table, "short")->noteLabel()->font().pointSizeF(), 18);
    const auto untitled = cellFor(*table, "untitled");
    // Without a title the label has its own size of 14 and not the 18 that the search starts from.
    EXPECT_EQ(untitled->noteLabel()->font().pointSizeF(), 14);
    EXPECT_EQ(untitled->noteLabel()->frame().y(), 0);
    EXPECT_EQ(untitled->noteLabel()->frame().height(), untitled->highlightView()->frame().y() + 10)
        << "a row without title spans to 10 points into the excerpt block";
}

TEST_F(OutlineRowCellTest, TheLookSwitchesToCompactBelowTheFullHeight)
{
    note("plain", 1);
    note("rich", 2, { { "notetitle", "Title" }, { "highlight_text", "excerpt" } });
    ASSERT_TRUE(tool()->savedb());
    auto table = outline("T1", 500);
    table->initTemplate();
    struct Case
    {
        const char *why;
        const char *id;
        qreal height;
        bool compact;
    };
    const qreal richFull = table->noteMap().value("rich")->maxHeight;
    // A row has the full look when it is at least as high as the note's full height, so 58 means
    // full for the plain note and compact for the rich one.
    const Case cases[] = {
        { "equal heights keep the full look at 58", "plain", 58, false },
        { "below 58 the compact look", "plain", 57, true },
        { "a full row", "rich", richFull, false },
        { "a folded row", "rich", 58, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const auto cell = cellFor(*table, c.id);
        cell->setFrame(QRectF(0, 0, 500, c.height));
        // The look is chosen during layout, so after changing the height by hand the layout has to
        // be run for it to follow.
        cell->layoutSubviews();
        EXPECT_EQ(cell->compactLook(), c.compact);
        EXPECT_EQ(cell->noteLabel()->isHidden(), c.compact);
    }
}

TEST_F(OutlineRowCellTest, AMissingExcerptPictureLoadsInTheBackgroundIntoTheCacheAndTheRow)
{
    QImage picture(40, 20, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    const QString md5 = QString(32, QLatin1Char('e'));
    // The handler refers to the local picture data and hash, so the test's last line takes it out
    // again before they go.
    MediaImageSources::setMediaData([&](const QString &hash) { return hash == md5 ? png : QByteArray(); });
    note("pic", 1, { { "highlight_pic", QVariantMap { { "size", QSizeF(40, 20) }, { "paint", md5 } } } });
    ASSERT_TRUE(tool()->savedb());
    auto table = outline("T1", 500);
    table->initTemplate();
    table->layoutIfNeeded();
    auto *shown = dynamic_cast<DigestTableViewCell *>(table->cellForRowAtIndexPath(ui::IndexPath { 0, 0 }));
    ASSERT_NE(shown, nullptr) << "the row is on screen";
    // The key under which the row's picture is kept in the cache; it is filled before the picture
    // has loaded.
    const QString key = shown->excerptImageKey();
    ASSERT_FALSE(key.isEmpty());
    // The event loop hasn't run since the layout, so a picture from a background load can't have
    // arrived yet.
    EXPECT_TRUE(shown->highlightImgView()->image().isNull()) << "not loaded yet";
    // Runs the event loop until no load is left, so the checks after it don't depend on how fast
    // the load is.
    modeltest::pumpUntil([&] { return table->pendingImageLoads() == 0; });
    EXPECT_TRUE(table->imageCache().contains(key));
    EXPECT_FALSE(shown->highlightImgView()->image().isNull()) << "the shown row takes the picture";
    // Looked at without running the event loop again, so its picture can only come from the cache.
    const auto later = cellFor(*table, "pic");
    EXPECT_FALSE(later->highlightImgView()->image().isNull()) << "a new row takes it from the cache at once";
    EXPECT_EQ(table->pendingImageLoads(), 0);
    table->didReceiveMemoryWarning();
    EXPECT_FALSE(table->imageCache().contains(key)) << "a memory warning empties the picture cache";
    MediaImageSources::setMediaData({});
}

TEST_F(OutlineRowCellTest, WhileTheOutlineIsRenderedAMissingPictureLoadsAtOnce)
{
    // Set before the table is laid out, because that is when the row asks for its picture.
    host.syncLoad = true;
    QImage picture(40, 20, QImage::Format_ARGB32);
    picture.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    const QString md5 = QString(32, QLatin1Char('f'));
    MediaImageSources::setMediaData([&](const QString &hash) { return hash == md5 ? png : QByteArray(); });
    note("pic", 1, { { "highlight_pic", QVariantMap { { "size", QSizeF(40, 20) }, { "paint", md5 } } } });
    ASSERT_TRUE(tool()->savedb());
    auto table = outline("T1", 500);
    table->initTemplate();
    table->layoutIfNeeded();
    auto *shown = dynamic_cast<DigestTableViewCell *>(table->cellForRowAtIndexPath(ui::IndexPath { 0, 0 }));
    ASSERT_NE(shown, nullptr) << "the row is on screen";
    // No event loop runs between layout and this check, so the picture must have been loaded
    // within the layout itself.
    EXPECT_FALSE(shown->highlightImgView()->image().isNull()) << "drawn with its picture, no waiting";
    // A picture loaded at once goes into the cache just as a background one does, and leaves no
    // load pending.
    EXPECT_TRUE(table->imageCache().contains(shown->excerptImageKey()));
    EXPECT_EQ(table->pendingImageLoads(), 0);
    MediaImageSources::setMediaData({});
}
