// The page bookmarks on their own, over a stand-in reader that shows page 3 of a PDF: the bookmark
// of the page made once, refused twice, found and removed, and saved each time; a page note at the
// page point the reader answers, with its initial content as title or comment, saved as one undo
// step and handed to the reader to focus; and a reader with no PDF page that makes nothing.
#include "reader/PageBookmarks.h"

#include "model/ModelNotifications.h"
#include "model/ModelTestSupport.h"
#include "support/FakeAppServices.h"

#include "model/CorvaneSchema.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/CvUndoManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/store/Record.h"

namespace {

const QString kBook = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString kMarks = QStringLiteral("B8A3326A-A857-4C43-9C5D-FF49131DAE4A");

// A reader showing `page` of the book in notebook T1; the page point it answers for any window
// point is (x, 640) of a 600-unit page, at the fraction asked for.
struct StandInReader : PageBookmarks::Reader
{
    QString bookMd5() const override { return kBook; }
    QString topicId() const override { return QStringLiteral("T1"); }
    int currentPdfPage() const override { return page; }
    std::optional<PageBookmarks::PagePoint> pagePointAt(const QPointF &, double xFraction) const override
    {
        if (page < 1)
            return std::nullopt;
        return PageBookmarks::PagePoint { page, QPointF(600 * xFraction, 640) };
    }
    std::shared_ptr<CvBookNote> notebookFocusNote() const override { return nullptr; }
    void focusNewNote(const std::shared_ptr<CvBookNote> &note) override { focused = note; }
    const void *sender() const override { return this; }

    int page = 3;
    std::shared_ptr<CvBookNote> focused;
};

class PageBookmarksTest : public modeltest::StoreTest
{
protected:
    void SetUp() override
    {
        modeltest::StoreTest::SetUp();
        insert(entity::kTopic, { { attr::kTopicid, QStringLiteral("T1") }, { attr::kLocalbookmd5, kBook } });
        ASSERT_TRUE(tool()->savedb());
        auto stand = std::make_unique<StandInReader>();
        reader = stand.get();
        bookmarks = std::make_unique<PageBookmarks>(std::move(stand));
        m_id = fnd::NotificationCenter::defaultCenter().addHandler(
            notif::kRefreshAfterDBChange, nullptr, [this](const fnd::Notification &n) {
                if (n.sender() == reader)
                    refreshed << n.value(QStringLiteral("topicid")).toString();
            });
    }
    void TearDown() override
    {
        fnd::NotificationCenter::defaultCenter().removeObserverById(m_id);
        bookmarks.reset();
        modeltest::StoreTest::TearDown();
    }
    // The note as the disk holds it, read through a fresh store.
    std::shared_ptr<CvBookNote> onDisk(const QString &noteid) const
    {
        return store::recordCast<CvBookNote>(noteOnDisk(noteid));
    }

    vltest::FakeAppServices services;
    StandInReader *reader = nullptr;
    std::unique_ptr<PageBookmarks> bookmarks;
    QStringList refreshed;

private:
    fnd::NotificationCenter::ObserverId m_id {};
};

} // namespace

TEST_F(PageBookmarksTest, TheCurrentPagesBookmarkIsMadeOnceFoundAndRemovedOnce)
{
    EXPECT_EQ(bookmarks->getCurrentBookMark(), QStringLiteral("3##") + kBook);
    EXPECT_FALSE(bookmarks->isCurrentPageBookmarking());

    ASSERT_TRUE(bookmarks->addBookmarkForCurrentPage());
    const std::shared_ptr<CvBookNote> mark = bookmarks->currentBookmark();
    ASSERT_TRUE(mark);
    const auto stored = onDisk(mark->noteid());
    ASSERT_TRUE(stored) << "on disk when the call returns";
    EXPECT_EQ(stored->topicid(), kMarks);
    EXPECT_EQ(stored->bookmd5(), kBook);
    EXPECT_EQ(stored->startpage().toInt(), 3);
    EXPECT_EQ(stored->startpos(), "0,0");
    EXPECT_EQ(stored->notes().value(0).toMap().value("text").toString(), "#bookmarks Page 3");
    EXPECT_FALSE(bookmarks->addBookmarkForCurrentPage()) << "one bookmark a page";

    reader->page = 4;
    EXPECT_FALSE(bookmarks->isCurrentPageBookmarking()) << "another page has none";
    reader->page = 3;
    EXPECT_TRUE(bookmarks->removeBookmarkOfCurrentPage());
    EXPECT_FALSE(onDisk(mark->noteid())) << "gone from the disk when the call returns";
    EXPECT_FALSE(bookmarks->removeBookmarkOfCurrentPage());
    EXPECT_EQ(refreshed, (QStringList { kMarks, kMarks })) << "one announcement per change";
}

TEST_F(PageBookmarksTest, APageNoteLandsAtThePagePointWithItsContentAsTitleOrComment)
{
    const struct
    {
        const char *why;
        QString content;
        QString title; // null: none
        bool comment; // the content itself as a text comment
    } cases[] = {
        { "a short one-line string: the title", "Photosynthesis", "Photosynthesis", false },
        { "a hashtag: a comment", "#plants Photosynthesis", QString(), true },
        { "over 250 characters: a comment", QString(251, QLatin1Char('a')), QString(), true },
        { "nothing: neither", QString(), QString(), false },
    };
    EXPECT_EQ(bookmarks->getCurrentBookMarkFromWindowPos({ 10, 10 }), "3@@60,640");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const auto note = bookmarks->addBookmarkForCurrentPageFromWindowPos(
            { 10, 10 }, c.content.isNull() ? QVariant() : QVariant(c.content));
        ASSERT_TRUE(note);
        EXPECT_EQ(reader->focused, note) << "the reader focuses the new note";
        const auto stored = onDisk(note->noteid());
        ASSERT_TRUE(stored) << "on disk when the call returns";
        EXPECT_EQ(stored->topicid(), "T1");
        EXPECT_EQ(stored->startpage().toInt(), 3);
        EXPECT_EQ(stored->startpos(), "60,640");
        EXPECT_EQ(stored->notetitle(), c.title.isNull() ? QString() : c.title);
        EXPECT_EQ(stored->notes().size(), c.comment ? 1 : 0);
    }
    const QString last = reader->focused->noteid();
    ASSERT_TRUE(CvUndoManager::sharedInstance()->canUndo());
    CvUndoManager::sharedInstance()->undo();
    EXPECT_FALSE(onDisk(last)) << "one undo step takes the page note away";
}

TEST_F(PageBookmarksTest, WithoutAPdfPageNothingIsMade)
{
    reader->page = 0;
    EXPECT_TRUE(bookmarks->getCurrentBookMark().isEmpty());
    EXPECT_TRUE(bookmarks->getCurrentBookMarkFromWindowPos({ 10, 10 }).isEmpty());
    EXPECT_EQ(bookmarks->currentBookmark(), nullptr);
    EXPECT_FALSE(bookmarks->addBookmarkForCurrentPage());
    EXPECT_FALSE(bookmarks->removeBookmarkOfCurrentPage());
    EXPECT_EQ(
        bookmarks->addBookmarkForCurrentPageFromWindowPos({ 10, 10 }, QStringLiteral("title")), nullptr);
    EXPECT_EQ(reader->focused, nullptr);
    EXPECT_TRUE(refreshed.isEmpty());
}
