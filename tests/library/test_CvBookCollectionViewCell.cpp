// The book grid's cells: the format and note count badges, the tags line, the fitted title, cloud
// setting mode, and taps (on the title: the title editor; on the tags: the tag editor; elsewhere,
// an empty tags line included: the item is selected).
#include "BookGridFixture.h"

#include "base/views/FUISegmentedControl.h"
#include "library/BookTitleEditView.h"
#include "library/CvBookCollectionViewCell.h"
#include "library/LibraryNotifications.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/BadgeView.h"
#include "platform/uikit/CollectionView.h"
#include "platform/uikit/Font.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/TextField.h"
#include "platform/uikit/Window.h"

#include <QCoreApplication>

using namespace vltest;

namespace {

// Notes in the notebook with this id are left out of a cell's note count.
const QString kBookmarks = QStringLiteral("B8A3326A-A857-4C43-9C5D-FF49131DAE4A");

class BookCells : public BookGridFixture
{
protected:
    // The editor is looked for among the direct subviews of the grid's view. Null means it is not
    // open, which is also how a test sees that it has closed.
    BookTitleEditView *editor()
    {
        for (const auto &v : grid().view()->subviews())
            if (auto *e = dynamic_cast<BookTitleEditView *>(v.get()))
                return e;
        return nullptr;
    }
};

TEST_F(BookCells, ShowFormatNoteCountAndTags)
{
    addTag("t1", "Alpha");
    // A tag whose name is empty, placed between two named ones in book b's list, to see that no
    // empty piece or double ";" is left in the tags line.
    addTag("t2", "");
    addTag("t3", "Gamma");
    addBook(md5Of("a"), "a-upper.EPUB", {}, Qt::red);
    addBook(md5Of("b"), "b-notes.pdf");
    addBook(md5Of("c"), "c-lower.epub");
    addBook(md5Of("d"), "d-other.epub.zip");
    addConfig(md5Of("b"), {}, "t1|t2|t3");
    for (const char *name : { "a", "b", "c", "d" })
        addTopic(QString("T") + name, md5Of(name), day(1));
    addNote("n1", "Tb", md5Of("b"));
    addNote("n2", "Tb", md5Of("b"));
    // The last argument puts this note in a group under n1. Of b's four notes, n1 and n2 count,
    // while n3 is grouped and n4 is a bookmark, which gives 2.
    addNote("n3", "Tb", md5Of("b"), "n1");
    addNote("n4", kBookmarks, md5Of("b"));
    // The note's group, n9, is not among the notes added here, and the note is still treated as
    // grouped. With n6 a bookmark, c has nothing to count.
    addNote("n5", "Tc", md5Of("c"), "n9");
    addNote("n6", kBookmarks, md5Of("c"));
    save();
    show();
    const struct
    {
        const char *format;
        const char *count; // "" for no badge
        const char *tags;
        const char *why;
    } kCases[] = {
        { "ePub", "", "", "an upper-case epub extension; no notes" },
        { "PDF", "2", "Alpha;Gamma", "grouped and bookmark notes are not counted; empty tag names left out" },
        { "ePub", "", "", "only grouped and bookmark notes: no count badge" },
        { "PDF", "", "", "an extension that only contains epub" },
    };
    // The expected values are matched to the cells by position, a to d, so the number of items has
    // to be right before the loop starts.
    ASSERT_EQ(grid().books().size(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(kCases[i].why);
        CvBookCollectionViewCell *cell = cellAt(i);
        ASSERT_NE(cell, nullptr);
        ASSERT_NE(cell->formatBadge(), nullptr);
        EXPECT_EQ(cell->formatBadge()->text(), kCases[i].format);
        // A cell without notes has no badge at all, so a null badge is compared as an empty text.
        EXPECT_EQ(cell->noteCountBadge() ? cell->noteCountBadge()->text() : QString(), kCases[i].count);
        EXPECT_EQ(cell->tagsLabel()->text(), kCases[i].tags);
        EXPECT_TRUE(cell->cloudModeSwitchControl()->isHidden());
        EXPECT_TRUE(cell->multiSelView()->isHidden());
    }
    EXPECT_FALSE(cellAt(0)->imageView()->image().isNull()) << "the cover is shown";
    EXPECT_EQ(cellAt(0)->titleLabel()->text(), "a-upper") << "the file name without its extension";

    // Switches the cells already checked to the other mode: the tags line empties, and the grey
    // cover and the switch appear.
    grid().cloudSetting();
    for (int i = 0; i < 4; ++i) {
        CvBookCollectionViewCell *cell = cellAt(i);
        EXPECT_EQ(cell->tagsLabel()->text(), "") << "no tags in cloud setting mode";
        EXPECT_FALSE(cell->cloudModeSwitchControl()->isHidden());
        EXPECT_FALSE(cell->grayView()->isHidden());
        EXPECT_EQ(cell->cloudModeSwitchControl()->selectedSegmentIndex(), 0)
            << "no cloud service: local only";
    }
}

TEST_F(BookCells, TitleTakesTheLargestSizeThatFits)
{
    // The height the title takes when wrapped to 90 points at the given font size. A size fits
    // when this is below 70.
    const auto measure = [](const QString &title, int size) {
        return CvUITopicSwitchController::heightFromString(
            title, ui::Font::fontWithNameOrSystem(QStringLiteral("Helvetica"), size), 90)
            .height();
    };
    // No exact size is given for the middle cases, because it depends on the metrics of the font
    // at hand, which may be the system's instead of Helvetica.
    const struct
    {
        QString title;
        const char *why;
    } kCases[] = {
        { "Dune", "a short title keeps the largest size" },
        { "The Structure and Interpretation of Computer Programs", "a long title shrinks" },
        { "An Extraordinarily Long Title About Everything That Could Possibly Be Written In One Book Ever",
            "a very long title shrinks further" },
        { QString(400, QLatin1Char('w')), "nothing fits: the smallest size" },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        const qreal size = CvUITopicSwitchController::titleFontSize(c.title);
        ASSERT_GE(size, 9);
        ASSERT_LE(size, 16);
        // Both sides of the choice are checked: the chosen size fits and one size larger does not.
        // At 9 the first check is left out, since there the title may not fit at all, and at 16
        // the second, since no larger size is tried.
        if (size > 9)
            EXPECT_LT(measure(c.title, int(size)), 70) << "the chosen size fits";
        if (size < 16)
            EXPECT_GE(measure(c.title, int(size) + 1), 70) << "the next larger does not";
    }
    // Fixes the two ends of the range, which the checks in the loop would not tell apart from a
    // size in the middle.
    EXPECT_EQ(CvUITopicSwitchController::titleFontSize("Dune"), 16);
    EXPECT_EQ(CvUITopicSwitchController::titleFontSize(QString(400, QLatin1Char('w'))), 9);
}

TEST_F(BookCells, TapsOnTagsTitleAndElsewhere)
{
    addTag("t1", "Alpha");
    addBook(md5Of("a"), "a.pdf");
    addBook(md5Of("b"), "b.pdf");
    addConfig(md5Of("b"), {}, "t1");
    addTopic("Ta", md5Of("a"), day(1));
    addTopic("Tb", md5Of("b"), day(1));
    save();
    show();
    int tagEditors = 0;
    // The handler counts into a local variable, so it is removed further down, before the test
    // ends.
    const auto observer = fnd::NotificationCenter::defaultCenter().addHandler(
        notif::kShelfEditTags, nullptr, [&](const fnd::Notification &) { ++tagEditors; });

    // In edit mode a selected item stays selected. Book a has no tags: a tap on its (empty) tags
    // line selects the item.
    grid().setEditing(true);
    tap(centreOf(*cellAt(0)->tagsLabel()));
    EXPECT_EQ(grid().collectionView()->indexPathsForSelectedItems(), QList<ui::IndexPath>({ { 0, 0 } }));
    EXPECT_EQ(tagEditors, 0);
    // Book b's tags open the tag editor and select nothing.
    tap(centreOf(*cellAt(1)->tagsLabel()));
    EXPECT_EQ(tagEditors, 1);
    // The one selected item is still book a from the first tap; the tap on b's tags has added
    // none.
    EXPECT_EQ(grid().collectionView()->indexPathsForSelectedItems().size(), 1);
    fnd::NotificationCenter::defaultCenter().removeObserverById(observer);

    // The title opens the editor with the book's title.
    tap(centreOf(*cellAt(1)->titleLabel()));
    ASSERT_NE(editor(), nullptr);
    // The book was added without a title, so the editor starts with its file name, b.pdf, less the
    // extension.
    EXPECT_EQ(editor()->textView()->text(), "b");
    EXPECT_EQ(grid().collectionView()->indexPathsForSelectedItems().size(), 1)
        << "a title tap selects nothing";
}

TEST_F(BookCells, TitleEditorScrollsTheTitleIntoViewAndStoresTheNewTitle)
{
    for (const char *name : { "a", "b", "c", "d", "e" }) {
        addBook(md5Of(name), QString(name) + ".pdf");
        addTopic(QString("T") + name, md5Of(name), day(1));
    }
    save();
    // A window only 420 high, so that the second row is cut off.
    show(420);
    // Items 3 and 4 are on the second row, whose title lies below the window.
    CvBookCollectionViewCell *cell = cellAt(3);
    ASSERT_NE(cell, nullptr);
    const QRectF before = cell->titleLabel()->convertRectTo(cell->titleLabel()->bounds(), m_window.get());
    // The test proves nothing unless the title starts out below the window's edge, so this is
    // checked before the editor opens.
    ASSERT_GT(before.bottom(), 420);
    cell->renameBookTitle();
    ASSERT_NE(editor(), nullptr);
    // The added inset lengthens the scroll range, so that even the last row can move up far
    // enough.
    EXPECT_EQ(grid().collectionView()->contentInset().bottom, BookTitleEditView::kExtraBottomInset);
    // Measured again, because opening the editor has scrolled the grid and the first rectangle no
    // longer applies.
    const QRectF after = cell->titleLabel()->convertRectTo(cell->titleLabel()->bounds(), m_window.get());
    EXPECT_NEAR(after.bottom(), 420, 0.5) << "scrolled just far enough";
    // The text field sits inside a box, and it is the box that has to cover the title exactly.
    const ui::View *box = editor()->textView()->superview();
    EXPECT_EQ(box->convertRectTo(box->bounds(), m_window.get()), after)
        << "the field lies where the title is";

    // The field takes the keyboard only after some time has passed on the animation clock.
    advance(500);
    EXPECT_TRUE(editor()->textView()->isFirstResponder());
    editor()->textView()->setText("Delta Blues");
    // Giving up the keyboard is what ends the editing: it stores the title, removes the editor and
    // takes the extra inset away, with no separate call to save.
    editor()->textView()->resignFirstResponder();
    EXPECT_EQ(editor(), nullptr) << "the editor leaves when editing ends";
    EXPECT_EQ(grid().collectionView()->contentInset().bottom, 0);
    // Item 3 is book d. The title is read back with a query on the store, so a change held only in
    // memory would not be enough.
    EXPECT_EQ(rows("SELECT title FROM e_BookConfig WHERE md5 = '" + md5Of("d").toUtf8() + "'"),
        QStringList({ "Delta Blues" }));
}

} // namespace
