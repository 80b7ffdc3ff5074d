// Page bookmarks, page notes and the focus-note services: location strings and the note fields they
// name, a bookmark made, refused and removed, where a page note lands, what its initial content
// becomes, the empty focus note that goes when the focus moves on, and a reader with no page that
// makes nothing.
#include "reader/HighlightFixture.h"

#include "base/MD5Additions.h"
#include "model/CvModelTool.h"
#include "model/ModelNotifications.h"
#include "platform/store/Context.h"
#include "platform/store/FetchRequest.h"
#include "reader/LocationString.h"
#include "reader/PageBookmarks.h"
#include "support/PngBytes.h"

#include <QImage>

using namespace vltest;

namespace {

// The notebook that page bookmarks are filed in. A bookmark's topicid and this topic's root list
// are compared with it, while the notebook being read is T1.
const QString kMarks = QStringLiteral("B8A3326A-A857-4C43-9C5D-FF49131DAE4A");

// One entry of a note's notes() list as the tests expect it. Whole lists are compared with it, so
// a missing or an additional key in the stored entry fails the test.
QVariantMap textComment(const QString &text)
{
    return { { QStringLiteral("text"), text }, { QStringLiteral("type"), QStringLiteral("TextNote") } };
}

} // namespace

TEST(LocationString, EachFormTurnsIntoTheSameNoteFields)
{
    // Stands for the main book's id. parse() falls back to it when the text has no ## part: "7"
    // gives MAIN, while "7##OTHER" gives OTHER.
    const QString main = QStringLiteral("MAIN");
    const struct
    {
        const char *why;
        const char *text;
        // nullopt means that parse() must answer nothing at all, which is different from fields
        // with page 0: "x##OTHER" still names a book and so still yields fields.
        std::optional<LocationString::Fields> fields;
    } cases[] = {
        { "a PDF bookmark of the main book", "7", LocationString::Fields { main, 7, "0,0" } },
        { "a PDF bookmark of another book", "7##OTHER", LocationString::Fields { "OTHER", 7, "0,0" } },
        { "a PDF page note of the main book", "3@@120,640", LocationString::Fields { main, 3, "120,640" } },
        { "a PDF page note of another book", "3@@120,640##OTHER",
            LocationString::Fields { "OTHER", 3, "120,640" } },
        { "an EPUB position keeps its fields", "5@@a|b|0.25",
            LocationString::Fields { main, 5, "a|b|0.25" } },
        { "an EPUB position of another book", "5@@a|b|0.25##OTHER",
            LocationString::Fields { "OTHER", 5, "a|b|0.25" } },
        { "a third part after the book is ignored", "2##OTHER##MORE",
            LocationString::Fields { "OTHER", 2, "0,0" } },
        { "no number reads as page 0", "x##OTHER", LocationString::Fields { "OTHER", 0, "0,0" } },
        { "an empty string names nothing", "", std::nullopt },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        // Both sides are optionals, so this one comparison covers the refused text as well as
        // book, page and position of the others. "5@@a|b|0.25##OTHER" must split at @@ and ## only
        // and keep the bars inside the position.
        EXPECT_EQ(LocationString::parse(QString::fromLatin1(c.text), main), c.fields);
    }
}

TEST(LocationString, TheMainBookMakesTheShortForm)
{
    // The third argument is the book the string is for and the fourth the main book. The ## part
    // is left out only when the two are equal, so an empty main book still gives "7##B". An empty
    // position drops the @@ part as well.
    EXPECT_EQ(LocationString::make(7, QString(), "B", "B"), QStringLiteral("7"));
    EXPECT_EQ(LocationString::make(7, QString(), "B", ""), QStringLiteral("7##B"));
    EXPECT_EQ(LocationString::make(3, "60,640", "B", "B"), QStringLiteral("3@@60,640"));
    EXPECT_EQ(LocationString::make(3, "60,640", "B", "M"), QStringLiteral("3@@60,640##B"));
}

class BookmarkTest : public HighlightTest
{
protected:
    // Counts the BookNote records of every notebook, so a bookmark filed outside T1 is counted
    // too.
    qint64 noteCount() { return main()->count(store::FetchRequest(QStringLiteral("BookNote"))); }
    QStringList rootIds(const QString &topicid)
    {
        // mindlinks holds the root ids joined by bars. Skipping empty parts turns an empty field
        // into an empty list instead of a list with one empty id. The topic has to exist, since
        // the result is used without a check.
        return tool()
            ->getTopicFromId(topicid)
            ->string(attr::kMindlinks)
            .split(QLatin1Char('|'), Qt::SkipEmptyParts);
    }
    // The point of a page view in window coordinates.
    QPointF inWindow(PDFPageView *page, const QPointF &point) const
    {
        // A null target view stands for the window, as the null source does where convertPointFrom
        // is used below.
        return page->convertPointTo(point, nullptr);
    }
};

TEST_F(BookmarkTest, APdfBookmarkIsMadeOnceRefusedTwiceAndRemovedOnce)
{
    showPages();
    reader->position().setCurrPage(3);
    // The book follows the ##, the form that LocationString::make gives when the book is not the
    // main one.
    EXPECT_EQ(reader->bookmarks().getCurrentBookMark(), QStringLiteral("3##") + book->md5real());
    EXPECT_FALSE(reader->bookmarks().isCurrentPageBookmarking());
    // Taken before the first bookmark, so that the later counts do not depend on notes the fixture
    // already holds.
    const qint64 before = noteCount();

    ASSERT_TRUE(reader->bookmarks().addBookmarkForCurrentPage());
    const auto mark = reader->bookmarks().currentBookmark();
    ASSERT_TRUE(mark);
    // 36 is the length of a UUID written with its hyphens and without braces.
    EXPECT_EQ(mark->noteid().size(), 36);
    EXPECT_EQ(mark->topicid(), kMarks);
    EXPECT_EQ(mark->bookmd5(), book->md5real());
    EXPECT_EQ(mark->startpage().toInt(), 3);
    EXPECT_EQ(mark->endpage().toInt(), 3);
    EXPECT_EQ(mark->startpos(), QStringLiteral("0,0"));
    EXPECT_EQ(mark->endpos(), QStringLiteral("0,0"));
    EXPECT_EQ(mark->notes(), QVariantList { textComment(QStringLiteral("#bookmarks Page 3")) });
    // Null, not merely empty: an excerpt text set to "" counts as text when an empty focus note is
    // judged, as a later test shows, so a bookmark has to leave the field unset.
    EXPECT_TRUE(mark->highlight_text().isNull());
    EXPECT_TRUE(mark->highlight_pic().isEmpty());
    EXPECT_TRUE(mark->highlight_style().isNull());
    // An exact match works only because the clock stands still between the call and this check.
    EXPECT_EQ(mark->highlight_date(), fnd::Clock::now());
    EXPECT_EQ(rootIds(kMarks), QStringList { mark->noteid() }) << "the bookmark notebook lists it";
    EXPECT_FALSE(rootIds(QStringLiteral("T1")).contains(mark->noteid())) << "the reading notebook does not";
    // The test itself never calls savedb(), so finding the note here means that adding the
    // bookmark also saved it.
    const auto markOnDisk = diskNote(mark->noteid());
    ASSERT_TRUE(markOnDisk) << "on disk when the call returns";
    EXPECT_EQ(markOnDisk->notes(), mark->notes());
    EXPECT_EQ(markOnDisk->topicid(), kMarks);
    EXPECT_EQ(markOnDisk->startpage().toInt(), 3);
    // This one announcement is the base for the checks below: the refused second add must leave it
    // at 1, and of the two removals only the first may raise it to 2.
    ASSERT_EQ(postedNamed(notif::kRefreshAfterDBChange).size(), 1);
    EXPECT_EQ(postedNamed(notif::kRefreshAfterDBChange).last().value("topicid").toString(), kMarks);

    EXPECT_FALSE(reader->bookmarks().addBookmarkForCurrentPage()) << "one bookmark a page";
    EXPECT_EQ(noteCount(), before + 1);
    EXPECT_EQ(postedNamed(notif::kRefreshAfterDBChange).size(), 1) << "nothing changed, nothing announced";

    // A visit to page 4 shows that the check goes by page and not by book. Page 3 must be current
    // again before the removal, which acts on the current page.
    reader->position().setCurrPage(4);
    EXPECT_FALSE(reader->bookmarks().isCurrentPageBookmarking()) << "another page has none";
    reader->position().setCurrPage(3);
    // Copied while the note still exists, because the disk is searched for this id after the
    // removal.
    const QString markId = mark->noteid();
    EXPECT_TRUE(reader->bookmarks().removeBookmarkOfCurrentPage());
    // With no bookmark left on the page, the second removal answers false and, by the count below,
    // announces nothing.
    EXPECT_FALSE(reader->bookmarks().removeBookmarkOfCurrentPage());
    EXPECT_EQ(noteCount(), before);
    EXPECT_FALSE(diskNote(markId)) << "gone from the disk too";
    EXPECT_EQ(postedNamed(notif::kRefreshAfterDBChange).size(), 2);
}

TEST_F(BookmarkTest, AReaderWithoutAPageMakesNothing)
{
    showPages();
    // The book's id and its record are both cleared while notebook T1 stays, so the calls below
    // have a notebook to write to but no page to name.
    reader->setCurrentBook(QString(), QStringLiteral("T1"));
    reader->setCurrBook(nullptr);
    const qint64 before = noteCount();
    EXPECT_TRUE(reader->bookmarks().getCurrentBookMark().isEmpty());
    EXPECT_TRUE(reader->bookmarks().getCurrentBookMarkFromWindowPos({ 400, 300 }).isEmpty());
    EXPECT_EQ(reader->bookmarks().currentBookmark(), nullptr);
    EXPECT_FALSE(reader->bookmarks().addBookmarkForCurrentPage());
    EXPECT_FALSE(reader->bookmarks().removeBookmarkOfCurrentPage());
    EXPECT_EQ(
        reader->bookmarks().addBookmarkForCurrentPageFromWindowPos({ 400, 300 }, QStringLiteral("title")),
        nullptr);
    EXPECT_EQ(noteCount(), before);
    // The refused calls must not leave an undo step either, or the user could undo something that
    // never happened.
    EXPECT_FALSE(CvUndoManager::sharedInstance()->canUndo());
}

TEST_F(BookmarkTest, APageNoteAtTheFarRightLandsOnThePageAtTheViewsMiddleATenthIn)
{
    reader->layout().transLayoutDir();
    // The case needs the layout in which two pages can share the view, so the test stops here if
    // the switch led to another mode.
    ASSERT_EQ(reader->viewmode(), 1);
    // The index counts from 0, so 3 is page 4.
    reader->layout().setPageAtIndex(3);
    // Page 4's lower part and page 5's upper part share the view; the point lies on page 5's
    // height at the window's right edge.
    auto *scroll = reader->pagingScrollView();
    scroll->setContentOffset(scroll->contentOffset() + QPointF(0, 800));
    // Tiling after the scroll gives page 5 its view. pageView(5) on the next line depends on it.
    reader->layout().tilePages();
    PDFPageView *page5 = pageView(5);
    ASSERT_TRUE(page5);
    const QPointF farRight(799, 500);
    const QPointF onPage = page5->convertPointFrom(farRight, nullptr);
    // Guards the set-up: with a negative y the point would lie above page 5 and the expected
    // string would describe the wrong place.
    ASSERT_GT(onPage.y(), 0) << "the point is at page 5's height";
    // The expected place takes only its height from the point. Its x is a tenth of the page view's
    // width, and the point's own x of 799 is dropped. The result is then turned into page
    // coordinates.
    const QPointF cvt = page5->viewToCvt(QPointF(page5->bounds().width() * 0.1, onPage.y()));
    // int() cuts the fraction off, so the string holds whole numbers. With x at 60 it has the form
    // 5@@60,y##book.
    const QString expected
        = QStringLiteral("5@@%1,%2##%3").arg(int(cvt.x())).arg(int(cvt.y())).arg(book->md5real());
    EXPECT_EQ(reader->bookmarks().getCurrentBookMarkFromWindowPos(farRight), expected);
    EXPECT_EQ(int(cvt.x()), 60) << "a tenth of the 600-point page";

    // The empty content leaves the note without a title or a comment, so only its place is under
    // test.
    const auto note = reader->bookmarks().addBookmarkForCurrentPageFromWindowPos(farRight, {});
    ASSERT_TRUE(note);
    EXPECT_EQ(note->startpage().toInt(), 5);
    EXPECT_EQ(note->startpos(), QStringLiteral("%1,%2").arg(int(cvt.x())).arg(int(cvt.y())));
    EXPECT_EQ(note->endpos(), note->startpos());
    EXPECT_EQ(note->topicid(), QStringLiteral("T1"));
    const auto stored = diskNote(note->noteid());
    ASSERT_TRUE(stored) << "on disk when the call returns";
    EXPECT_EQ(stored->highlight_style(), QStringLiteral("tarnel-annotation0"));
    EXPECT_EQ(stored->startpos(), note->startpos());
    EXPECT_EQ(stored->startpage().toInt(), 5);
    EXPECT_EQ(reader->focusNote(), note);
    EXPECT_TRUE(rootIds(QStringLiteral("T1")).contains(note->noteid()));
    EXPECT_EQ(host.velloranceNotes(), 1);
    EXPECT_EQ(
        postedNamed(notif::kRefreshAfterDBChange).last().value("topicid").toString(), QStringLiteral("T1"));
    // Copied before the undo, which takes the note away.
    const QString noteid = note->noteid();
    ASSERT_TRUE(CvUndoManager::sharedInstance()->canUndo());
    CvUndoManager::sharedInstance()->undo();
    EXPECT_FALSE(diskNote(noteid)) << "one undo step takes the page note away"
                                   << ", from the disk when the undo returns";
}

TEST_F(BookmarkTest, InitialContentBecomesTheTitleOrOneComment)
{
    showPages();
    // One character over the limit. The last but one case cuts it to 250, so the pair pins the
    // border between title and comment from both sides.
    const QString longText(251, QLatin1Char('a'));
    const struct
    {
        const char *why;
        QString content;
        QString title; // null: none
        bool comment; // the content itself as a text comment
    } cases[] = {
        { "a short one-line string: the title", "Photosynthesis", "Photosynthesis", false },
        { "a hashtag: a comment, uncleaned", "#plants Photosynthesis", QString(), true },
        { "a line break: a comment", "first\nsecond", QString(), true },
        { "surrounding spaces: a comment", " padded ", QString(), true },
        { "over 250 characters: a comment", longText, QString(), true },
        { "exactly 250 characters: the title", longText.left(250), longText.left(250), false },
        { "a web address: a comment", "HTTPS://example.org/page", QString(), true },
    };
    PDFPageView *page = pageView(3);
    ASSERT_TRUE(page);
    // Every case adds its note at the same point of page 3, and each must succeed: unlike
    // bookmarks, page notes are not limited to one a page.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const auto note = reader->bookmarks().addBookmarkForCurrentPageFromWindowPos(
            inWindow(page, { 300, 300 }), c.content);
        ASSERT_TRUE(note);
        const auto stored = diskNote(note->noteid());
        ASSERT_TRUE(stored) << "on disk when the call returns";
        // QString treats null and empty as equal, so this accepts a title that is unset as well as
        // one stored empty.
        EXPECT_EQ(stored->notetitle(), c.title.isNull() ? QString() : c.title);
        // The whole list is compared: a comment must be the only entry and hold the content
        // unchanged, with its hash sign, line break or outer spaces, and a title must leave no
        // comment beside it.
        EXPECT_EQ(stored->notes(), c.comment ? QVariantList { textComment(c.content) } : QVariantList());
    }
}

TEST_F(BookmarkTest, APictureBecomesAPaintCommentStoredByItsMd5)
{
    showPages();
    // Unequal sides, so that a swapped width and height would show in the size check below.
    QImage image(30, 20, QImage::Format_ARGB32);
    image.fill(Qt::red);
    // The comment must name the picture by this hash, so the app has to encode the image to the
    // same PNG bytes as pngOf does.
    const QString md5 = DataMD5Hex(vltest::pngOf(image));

    const auto note = reader->bookmarks().addBookmarkForCurrentPageFromWindowPos(
        inWindow(pageView(3), { 300, 300 }), QVariant(image));
    ASSERT_TRUE(note);
    const auto stored = diskNote(note->noteid());
    ASSERT_TRUE(stored) << "on disk when the call returns";
    ASSERT_EQ(stored->notes().size(), 1);
    const QVariantMap item = stored->notes().first().toMap();
    EXPECT_EQ(item.value("type").toString(), QStringLiteral("PaintNote"));
    // The comment carries only the hash. The picture itself goes to the media store, which
    // hasMedia asks for under the same key.
    EXPECT_EQ(item.value("paint").toString(), md5);
    EXPECT_EQ(item.value("size").toSizeF(), QSizeF(30, 20));
    EXPECT_TRUE(tool()->hasMedia(md5));
    EXPECT_TRUE(stored->notetitle().isEmpty());
}

TEST_F(BookmarkTest, AnEmptyFocusNoteGoesWhenTheFocusMovesOnButAnEmptyExcerptTextKeepsIt)
{
    showPages();
    const auto bare = storedNote(3, 1);
    const auto emptyText = storedNote(3, 1, { { "highlight_text", QStringLiteral("") } });
    const auto titled = storedNote(3, 1, { { "notetitle", QStringLiteral("kept") } });
    const auto other = storedNote(4, 1, { { "notetitle", QStringLiteral("next") } });
    // The notes must be on disk before the loop: otherwise diskNote would find nothing for a note
    // that was never saved, and that would look like a removal.
    ASSERT_TRUE(tool()->savedb());
    const struct
    {
        const char *why;
        std::shared_ptr<CvBookNote> focus;
        bool removed;
    } cases[] = {
        { "an excerpt text set but empty counts as text", emptyText, false },
        { "a title keeps it", titled, false },
        { "nothing at all: it goes", bare, true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const QString id = c.focus->noteid();
        reader->setFocusNote(c.focus, false);
        // `other` has a title, so it survives when the next round takes the focus away from it,
        // and it can serve in every round.
        reader->setFocusNote(other, true);
        settle();
        // Both sides are truth values: the note must be missing exactly when the case says it
        // goes.
        EXPECT_EQ(diskNote(id) == nullptr, c.removed) << "on disk";
    }
}

TEST_F(BookmarkTest, AppendingASubnoteShowsTheNoteLineThenStartsEditingTheNote)
{
    showPages();
    const auto note = storedNote(3, 1);
    QStringList switches;
    // The handler is registered without a sender, so it has to sort out notifications of other
    // senders itself.
    const auto id = fnd::NotificationCenter::defaultCenter().addHandler(
        notif::kSwitchNoteLine, nullptr, [&](const fnd::Notification &n) {
            if (n.sender() == reader.get())
                switches << n.value("notemode").toString();
        });
    reader->appendSubnoteToNote(note);
    EXPECT_EQ(switches, QStringList { "1" });
    // 0.4 s and then 0.1 s add up to the half second after which editing starts. The first check
    // catches a start that comes too early.
    advance(0.4);
    EXPECT_TRUE(pane->editingStarted.isEmpty()) << "not before half a second";
    advance(0.1);
    EXPECT_EQ(pane->editingStarted, QList<std::shared_ptr<CvBookNote>> { note });
    // The handler refers to locals of this test, so it must be gone before they are.
    fnd::NotificationCenter::defaultCenter().removeObserverById(id);
}
