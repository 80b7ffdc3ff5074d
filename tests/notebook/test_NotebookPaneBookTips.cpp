// The notebook pane's book tip: what the bubble says for notes of the notebook's books and of a
// participant, the page button for PDF and EPUB positions, where the bubble stands, and the
// button opening the note a moment after the tip went.
#include "notebook/NotebookPaneFixture.h"

#include "base/views/JDFTooltipView.h"
#include "mindmap/MindMapNotifications.h"
#include "notes/comments/CommentsNotifications.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Label.h"

#include <QTranslator>
#include <gtest/gtest.h>

using notebooktest::NotebookPaneTest;

namespace {

// Four ids as long as an MD5 in hex, told apart by their letter. The first three are the books of
// notebook T2; kStranger has a title but belongs to no notebook.
const QString kMain = QString(32, QLatin1Char('a'));
const QString kExtra1 = QString(32, QLatin1Char('b'));
const QString kExtra2 = QString(32, QLatin1Char('c'));
const QString kStranger = QString(32, QLatin1Char('d'));

// The English texts of the two page formats, as the application's string table has them.
class PageFormats : public QTranslator
{
public:
    QString translate(const char *, const char *key, const char *, int) const override
    {
        if (qstrcmp(key, "MarkTitlePDF") == 0)
            return QStringLiteral("Page %d");
        // The doubled percent sign prints as one, so page 3 and 45 give "Page 3, 45%".
        if (qstrcmp(key, "MarkTitleEPUB") == 0)
            return QStringLiteral("Page %d, %d%%");
        // A null string tells Qt that this translator has no text for the key, so the lookup goes
        // on elsewhere.
        return {};
    }
    // No translation file is loaded, so the base class would answer true and the translator would
    // count as empty.
    bool isEmpty() const override { return false; }
};

class NotebookPaneBookTipsTest : public NotebookPaneTest
{
protected:
    void SetUp() override
    {
        NotebookPaneTest::SetUp();
        QCoreApplication::installTranslator(&formats);
        // The extra books are joined by "|", and their place in the list gives the number in the
        // tip: kExtra1 is (1), kExtra2 is (2).
        insert(QStringLiteral("Topic"),
            { { "topicid", "T2" }, { "title", "Shared" }, { "localbookmd5", kMain },
                { "booklist", kExtra1 + "|" + kExtra2 } });
        for (const auto &[md5, title] : { std::pair { kMain, "Botany" }, { kExtra1, "Herbs" },
                 { kExtra2, "Trees of Europe" }, { kStranger, "Moss" } })
            insert(QStringLiteral("BookConfig"), { { "md5", md5 }, { "title", title } });
        // Keyed by the id that a note carries as its author.
        shared.participants = { { "u7", QVariantMap { { "name", "Ada" } } } };
        m_opened = fnd::NotificationCenter::defaultCenter().addHandler(notif::kOpenBookDigestView, nullptr,
            [this](const fnd::Notification &n) { opened << n.userInfo(); });
    }
    void TearDown() override
    {
        // The handler writes into this fixture's list and the center lives on after it, so the
        // handler has to go first.
        fnd::NotificationCenter::defaultCenter().removeObserverById(m_opened);
        QCoreApplication::removeTranslator(&formats);
        NotebookPaneTest::TearDown();
    }

    // Puts the note into T2 instead of the base fixture's T1. Entries in `more` replace equal
    // keys, and the id serves as the title as well.
    std::shared_ptr<CvBookNote> bookNote(const QString &id, const QString &book, const QVariantMap &more = {})
    {
        QVariantMap values { { "topicid", "T2" }, { "bookmd5", book } };
        values.insert(more);
        return note(id, id, values);
    }
    // The tip the pane shows after a tap on the note's marker at `rect`, or null.
    JDFTooltipView *tap(const std::shared_ptr<CvBookNote> &n, const QRectF &rect)
    {
        // Stands in for the tap by posting the marker's notification. The pane answers during the
        // post, so its tip can be read right after it.
        fnd::NotificationCenter::defaultCenter().post(mindmap::kShowBookTips, nullptr,
            { { "note", QVariant::fromValue(n) }, { "bookmd5", n->bookmd5() }, { "rect", rect } });
        return dynamic_cast<JDFTooltipView *>(pane->bookToolTip());
    }

    PageFormats formats;
    QList<QVariantMap> opened;
    int m_opened = 0;
};

} // namespace

TEST_F(NotebookPaneBookTipsTest, TheTipNamesTheBookAndTheParticipant)
{
    // The pane is on T1, which has no books, so the numbers in the tips have to come from T2, the
    // note's own notebook.
    open(800);
    // A text is built from up to three parts: a known participant's name with a line break, " (n)
    // " for an extra book, and the title. Author u9 is not among the participants, so nothing
    // precedes "Botany".
    const struct
    {
        const char *name;
        QString book;
        QVariantMap more;
        QString text;
    } cases[] = {
        { "the main book: its title alone", kMain, {}, "Botany" },
        { "the first extra book", kExtra1, {}, " (1) Herbs" },
        { "the second extra book", kExtra2, {}, " (2) Trees of Europe" },
        { "a book not in the notebook: its title alone", kStranger, {}, "Moss" },
        { "a participant's note: the name and a line break first", kExtra2, { { "author", "u7" } },
            "Ada\n (2) Trees of Europe" },
        { "an author not among the participants", kMain, { { "author", "u9" } }, "Botany" },
    };
    int i = 0;
    for (const auto &c : cases) {
        // A fresh id for each case, b0, b1 and so on, so that no two cases share a note.
        const auto n = bookNote(QStringLiteral("b%1").arg(i++), c.book, c.more);
        JDFTooltipView *tip = tap(n, QRectF(100, 100, 20, 20));
        ASSERT_NE(tip, nullptr) << c.name;
        EXPECT_EQ(tip->tooltipText(), c.text) << c.name;
        EXPECT_EQ(tip->superview(), pane->view()) << c.name;
    }
}

TEST_F(NotebookPaneBookTipsTest, ThePageButtonReadsThePositionAndIsMissingWithoutOne)
{
    // An EPUB position has three parts divided by "|", the last being the fraction of the page:
    // 0.456 becomes 45, cut off and not rounded. With only two parts there is no fraction, and the
    // title stays empty although a page is set.
    const struct
    {
        const char *name;
        QVariantMap more;
        QString title;
    } cases[] = {
        { "a PDF note on page 12", { { "startpage", 12 }, { "startpos", "120.5,300.25" } }, "Page 12 >>" },
        { "an EPUB note at 0.456 of page 3", { { "startpage", 3 }, { "startpos", "2|/4/2|0.456" } },
            "Page 3, 45% >>" },
        { "a PDF position without a page", { { "startpos", "120.5,300.25" } }, "" },
        { "no position at all", {}, "" },
        { "an EPUB position of two parts", { { "startpage", 3 }, { "startpos", "2|/4/2" } }, "" },
    };
    open(800);
    int i = 0;
    for (const auto &c : cases) {
        const auto n = bookNote(QStringLiteral("p%1").arg(i++), kMain, c.more);
        EXPECT_EQ(NoteSearchViewController::pageNoStringForNote(*n), c.title) << c.name;
        JDFTooltipView *tip = tap(n, QRectF(100, 100, 20, 20));
        ASSERT_NE(tip, nullptr) << c.name;
        // An empty title hides the button alone; the tip with the book's name still appears.
        EXPECT_EQ(tip->tooltipButton()->isHidden(), c.title.isEmpty()) << c.name;
    }
}

TEST_F(NotebookPaneBookTipsTest, TheBubbleStandsAwayFromTheNearerEdgeAndOneTipShowsAtATime)
{
    open(800);
    const auto n = bookNote("n", kMain, { { "startpage", 2 }, { "startpos", "1,2" } });
    // The pane is 800 high, so a marker at 100 lies in the upper half and one at 600 in the lower.
    // The limits 110 and 610 are the vertical middles of the 20-point markers.
    JDFTooltipView *upper = tap(n, QRectF(300, 100, 20, 20));
    ASSERT_NE(upper, nullptr);
    EXPECT_EQ(upper->arrowDirection(), 0) << "upper half: the bubble below the marker";
    EXPECT_GE(upper->frame().top(), 110);
    // The next tap may free this tip, so from then on it is reached only through the weak
    // reference, never through `upper`.
    const std::weak_ptr<ui::View> first = upper->sharedFromThis();

    JDFTooltipView *lower = tap(n, QRectF(300, 600, 20, 20));
    ASSERT_NE(lower, nullptr);
    EXPECT_EQ(lower->arrowDirection(), 2) << "lower half: the bubble above the marker";
    EXPECT_LE(lower->frame().bottom(), 610);
    EXPECT_TRUE(first.expired() || !first.lock()->superview()) << "the first tip went";
    EXPECT_FALSE(pane->bookToolTipDismissDate().isValid()) << "a replaced tip is no dismissal";
}

TEST_F(NotebookPaneBookTipsTest, TheButtonOpensTheNoteAMomentAfterTheTipWent)
{
    open(800);
    const auto onPage = bookNote("onpage", kMain, { { "startpage", 4 }, { "startpos", "10,20" } });
    JDFTooltipView *tip = tap(onPage, QRectF(300, 100, 20, 20));
    ASSERT_NE(tip, nullptr);
    // The button closes the tip at once but posts the opening only after a delay. The clock is
    // manual, so the dismissal is dated exactly kNow and the post waits for advance().
    tip->tooltipButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(pane->bookToolTip(), nullptr) << "the tip goes at once";
    EXPECT_EQ(pane->bookToolTipDismissDate(), notebooktest::kNow);
    EXPECT_TRUE(opened.isEmpty()) << "not before 0.1 s";
    advance(100);
    ASSERT_EQ(opened.size(), 1);
    // The topicid is the note's own T2, not the T1 the pane shows.
    EXPECT_EQ(
        opened.first(), (QVariantMap { { "noteid", "onpage" }, { "topicid", "T2" }, { "noselect", false } }));
}

TEST_F(NotebookPaneBookTipsTest, ADismissedTipForgetsItsNoteAndOpensNothing)
{
    open(800);
    const auto n = bookNote("n", kMain, { { "startpage", 4 }, { "startpos", "10,20" } });
    ASSERT_NE(tap(n, QRectF(300, 100, 20, 20)), nullptr);
    pane->dismissBookTips();
    EXPECT_EQ(pane->bookToolTip(), nullptr);
    EXPECT_EQ(pane->tooltipNote(), nullptr);
    // Well past the 0.1 s that the button's opening takes, so an opening still pending would have
    // shown up by now.
    advance(500);
    EXPECT_TRUE(opened.isEmpty()) << "a dismissed tip opens nothing";
}
