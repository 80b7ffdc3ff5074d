// The outline's note card as the card editor uses it: the page it shows for a note, the title and
// excerpt edits it stores, and the clicks near its edges that page to the neighbouring card.
#include "model/ModelTestSupport.h"

#include "model/CvBookNote.h"
#include "model/CvUndoManager.h"
#include "outline/DigestView.h"
#include "outline/DigestViewNeighbor.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/Window.h"

#include <QTimeZone>

namespace {

class Neighbour : public DigestViewNeighbor
{
public:
    void prevPage() override { calls << "prevPage"; }
    void nextPage() override { calls << "nextPage"; }
    void noteOperation() override { calls << "noteOperation"; }
    void startNoteEditMode(const QVariantMap &) override { calls << "startNoteEditMode"; }
    QStringList calls;
};

class DigestViewTest : public modeltest::StoreTest
{
protected:
    void SetUp() override
    {
        fnd::Clock::setManual(QDateTime(QDate(2025, 3, 4), QTime(10, 0), QTimeZone::utc()));
        StoreTest::SetUp();
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey(DigestView::kLastTitleFirstKey);
    }
    void TearDown() override
    {
        StoreTest::TearDown();
        fnd::Clock::setSystem();
    }
    std::shared_ptr<CvBookNote> note(const QVariantMap &more = {})
    {
        QVariantMap values { { "noteid", QStringLiteral("n%1").arg(++m_ids) }, { "topicid", "T1" },
            { "startpage", 1 }, { "startpos", "10,10" } };
        values.insert(more);
        return store::recordCast<CvBookNote>(insert(QStringLiteral("BookNote"), values));
    }
    static QVariantMap rich(const QString &html)
    {
        return { { "type", CvBookNote::kHtmlNote }, { "html", html } };
    }
    int m_ids = 0;
};

} // namespace

TEST_F(DigestViewTest, TheCardPageShowsTheNoteAndNothingThatRunsOrReachesOut)
{
    const auto n = note({ { "notetitle", "Fox & <hound>" }, { "highlight_text", "a < b" },
        { "notes",
            QVariantList { QVariantMap { { "type", CvBookNote::kTextNote }, { "text", "plain 1 < 2" } },
                rich(
                    "<p><b onclick=\"steal()\">bold</b><script>steal()</script>"
                    "<img src=\"http://far.example/x.png\"><a href=\"javascript:steal()\">go</a></p>") } } });
    const QString page = DigestView::cardPage(*n, QString::fromStdString(vltest::makeTempDir("card")));
    struct Case
    {
        const char *why;
        const char *text;
        bool present;
    };
    const Case kCases[] = {
        { "the title shows, escaped", "Fox &amp; &lt;hound&gt;", true },
        { "the excerpt shows, escaped", "a &lt; b", true },
        { "a text comment shows, escaped", "plain 1 &lt; 2", true },
        { "a rich comment keeps its formatting", "<b>bold</b>", true },
        { "no script element", "<script", false },
        { "no event attribute", "onclick", false },
        { "no javascript: link", "javascript:", false },
        { "no remote picture", "far.example", false },
        { "a whole document", "<!DOCTYPE html>", true },
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(page.contains(QLatin1String(c.text)), c.present) << page.toStdString();
    }
}

TEST_F(DigestViewTest, TitleEditsAreCleanedAndStoredInOneUndoStep)
{
    const QString longTitle(300, QLatin1Char('t'));
    struct Case
    {
        const char *why;
        QString old;
        QString text;
        QString stored;
        bool changed;
    };
    const Case kCases[] = {
        { "the same title is no change", "Same", "Same", "Same", false },
        { "empty over empty is no change", "", "", "", false },
        { "line breaks go, ends are trimmed", "Old", " two\nlines\r\n ", "twolines", true },
        { "cut to 250 characters", "Old", longTitle, longTitle.left(250), true },
        { "an empty text clears the title", "Old", "", "", true },
    };
    DigestView card(QRectF(0, 0, 300, 400), true);
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.why);
        const auto n = note({ { "notetitle", c.old } });
        ASSERT_TRUE(tool()->savedb());
        card.setNotes({ n });
        const int renders = card.renderCount();
        card.setNoteTitle(c.text, n);
        EXPECT_EQ(n->notetitle(), c.stored);
        EXPECT_EQ(card.renderCount() - renders, c.changed ? 1 : 0) << "the card renders what changed";
        EXPECT_EQ(CvUndoManager::sharedInstance()->canUndo(), c.changed);
        if (c.changed) {
            CvUndoManager::sharedInstance()->undo();
            EXPECT_EQ(n->notetitle(), c.old) << "one step takes it back";
        }
    }
}

TEST_F(DigestViewTest, AFirstTitleOnANoteWithoutCommentsIsRemembered)
{
    auto &defaults = fnd::UserDefaults::standardUserDefaults();
    DigestView card(QRectF(0, 0, 300, 400), true);
    const auto commented = note(
        { { "notes", QVariantList { QVariantMap { { "type", CvBookNote::kTextNote }, { "text", "c" } } } } });
    card.setNoteTitle("First", commented);
    EXPECT_FALSE(defaults.boolForKey(DigestView::kLastTitleFirstKey)) << "the note has a comment";
    card.setNoteTitle("First", note());
    EXPECT_TRUE(defaults.boolForKey(DigestView::kLastTitleFirstKey));
}

TEST_F(DigestViewTest, AnEmptyExcerptEditKeepsTheExcerpt)
{
    DigestView card(QRectF(0, 0, 300, 400), true);
    const auto n = note({ { "highlight_text", "kept words" } });
    const QDateTime before = n->note_date();
    fnd::Clock::advance(1000);
    card.setNoteHighlight("", n);
    EXPECT_EQ(n->highlight_text(), "kept words");
    EXPECT_NE(n->note_date(), before) << "dated all the same";
    card.setNoteHighlight("new words", n);
    EXPECT_EQ(n->highlight_text(), "new words");
    CvUndoManager::sharedInstance()->undo();
    EXPECT_EQ(n->highlight_text(), "kept words");
}

TEST_F(DigestViewTest, ClicksNearTheEdgesPageToTheNeighbour)
{
    ui::AnimationClock::shared().setManual(true);
    auto window = std::make_shared<ui::Window>(QRectF(0, 0, 400, 500));
    auto card = std::make_shared<DigestView>(QRectF(0, 0, 400, 500), true);
    window->addSubview(card);
    Neighbour neighbour;
    auto click = [&](qreal x) {
        const double t = ui::AnimationClock::shared().now();
        const int id = window->beginTouch(QPointF(x, 250), t);
        window->endTouch(id, QPointF(x, 250), t + 0.05);
        ui::AnimationClock::shared().advanceTo(t + 0.5);
    };
    struct Case
    {
        const char *why;
        qreal x;
        bool neighbour;
        QStringList calls;
    };
    const Case kCases[] = {
        { "the left strip pages back", 53, true, { "prevPage" } },
        { "the right strip pages on", 400 - 53, true, { "nextPage" } },
        { "the middle belongs to the note", 200, true, {} },
        { "just outside the left strip", 55, true, {} },
        { "no neighbour, no paging", 10, false, {} },
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.why);
        neighbour.calls.clear();
        card->setNeighborDelegate(c.neighbour ? &neighbour : nullptr);
        click(c.x);
        EXPECT_EQ(neighbour.calls, c.calls);
    }
    card->setNeighborDelegate(nullptr);
    ui::AnimationClock::shared().setManual(false);
}
