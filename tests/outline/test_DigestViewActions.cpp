// The taps of the card's page as the card answers them: what is stored, what is posted, which
// neighbour call is made, and what is refused.
#include "model/ModelTestSupport.h"
#include "support/FakeNoteEditability.h"
#include "support/FakeStudyPaneQuestions.h"

#include "mindmap/ForumMindMapController.h"
#include "model/CvBookNote.h"
#include "model/CvUndoManager.h"
#include "model/ModelNotifications.h"
#include "notes/comments/NotePopoverEditor.h"
#include "outline/DigestView.h"
#include "outline/DigestViewNeighbor.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/ViewController.h"
#include "platform/uikit/Window.h"

#include <QTimeZone>
#include <QUrl>

namespace {

// Decodes literals as UTF-8, which matters for "#täg" in the hashtag check.
QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// Records the card's calls to its neighbour by name and in order; an empty list then proves that a
// tap was not passed on.
class Neighbour : public DigestViewNeighbor
{
public:
    void prevPage() override { calls << s("prevPage"); }
    void nextPage() override { calls << s("nextPage"); }
    void noteOperation() override { calls << s("noteOperation"); }
    void startNoteEditMode(const QVariantMap &) override { calls << s("startNoteEditMode"); }
    QStringList calls;
};

QVariantMap text(const char *t)
{
    return { { s("type"), CvBookNote::kTextNote }, { s("text"), s(t) } };
}

// Reduces a note's comments to one word each, in stored order, so a whole list compares at once.
// Complex question items are written as "hidden", which shows that they are kept and where they
// stand.
QStringList texts(const CvBookNote &note)
{
    QStringList out;
    for (const QVariant &v : note.notes())
        out << (CvBookNote::isComplexQuestionItem(v.toMap()) ? s("hidden")
                                                             : v.toMap().value(s("text")).toString());
    return out;
}

class DigestViewActionsTest : public modeltest::StoreTest
{
protected:
    void SetUp() override
    {
        fnd::Clock::setManual(QDateTime(QDate(2025, 3, 4), QTime(10, 0), QTimeZone::utc()));
        StoreTest::SetUp();
        // An empty name and no sender subscribe to everything posted on the default center.
        // `posted` keeps each name in order, while `info` keeps just the latest user info for a
        // name, so tests clear `posted` before the step they look at.
        m_observer = fnd::NotificationCenter::defaultCenter().addObserver(
            this, QString(), nullptr, [this](const fnd::Notification &n) {
                posted << n.name();
                info[n.name()] = n.userInfo();
            });
    }
    void TearDown() override
    {
        // The block holds a pointer to this fixture, so it is taken off before the store is torn
        // down and before the members it writes to are gone.
        fnd::NotificationCenter::defaultCenter().removeObserverById(m_observer);
        StoreTest::TearDown();
        fnd::Clock::setSystem();
    }
    // Saved at once, so that the note has a row on disk before a tap edits it and a later
    // noteOnDisk() has something to find.
    std::shared_ptr<CvBookNote> note(const QVariantMap &more = {})
    {
        QVariantMap values { { s("noteid"), s("n%1").arg(++m_ids) }, { s("topicid"), s("T1") },
            { s("startpage"), 1 } };
        values.insert(more);
        auto n = store::recordCast<CvBookNote>(insert(s("BookNote"), values));
        EXPECT_TRUE(tool()->savedb());
        return n;
    }
    // The page's tap on `path` (under the action host), as a click.
    bool tap(DigestView &card, const QString &path, bool clicked = true)
    {
        const bool answer = card.webViewShouldStartLoad(nullptr, QUrl(s("corvane://corvane/events/") + path),
            clicked ? ui::WebNavigationType::LinkClicked : ui::WebNavigationType::Other);
        // The lock lasts 500 ms and a web link opens after 200 ms, so 600 ms clears both and the
        // next tap in the same test is not refused.
        fnd::Clock::advance(600); // past the navigation lock and the delayed follow-ups
        return answer;
    }

    vltest::FakeNoteEditability editability;
    vltest::FakeStudyPaneQuestions host;
    QStringList posted;
    QHash<QString, QVariantMap> info;
    fnd::NotificationCenter::ObserverId m_observer = 0;
    int m_ids = 0;
};

} // namespace

TEST_F(DigestViewActionsTest, CommentEditsFromThePage)
{
    const QVariantMap hidden { { s("type"), CvBookNote::kPaintNote },
        { s("multiquestionindices"), QVariantList { 1 } } };
    struct Case
    {
        const char *why;
        QVariantList items;
        QString path; // %1 is the note id
        QStringList stored;
    };
    // Moving 0 to 2 takes "a" out and puts it back behind "c", while the hidden item stays last.
    // With two items the last index is 1, so the same move to 2 is out of range and leaves the
    // list as it was, as does deleting index 3 of a single item.
    const Case cases[] = {
        { "reorder 0 to 2 of three", { text("a"), text("b"), text("c"), hidden }, s("reorderNote/%1/0/2/"),
            { s("b"), s("c"), s("a"), s("hidden") } },
        { "delete the only shown item", { text("a"), hidden }, s("delNote/%1/0/"), { s("hidden") } },
        { "reorder past the end does nothing", { text("a"), text("b") }, s("reorderNote/%1/0/2/"),
            { s("a"), s("b") } },
        { "an index outside the list does nothing", { text("a") }, s("delNote/%1/3/"), { s("a") } },
        { "an unknown note does nothing", { text("a") }, s("delNote/nobody/0/"), { s("a") } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        DigestView card(QRectF(0, 0, 700, 500), false);
        const auto n = note({ { s("notes"), c.items } });
        card.loadBookNotes({ n });
        // The "nobody" path has no %1. QString::arg then returns it unchanged with a warning, so
        // the tap names a note that does not exist.
        EXPECT_FALSE(tap(card, c.path.arg(n->noteid())));
        EXPECT_EQ(texts(*n), c.stored);
        const auto onDisk = store::recordCast<CvBookNote>(noteOnDisk(n->noteid()));
        ASSERT_TRUE(onDisk);
        EXPECT_EQ(texts(*onDisk), c.stored) << "on disk when the call returns";
    }
}

TEST_F(DigestViewActionsTest, DeletingALinkCommentReleasesItsNote)
{
    const auto leader = note();
    const auto member = note({ { s("highlight_text"), s("member text") } });
    // Linking sets the member's groupnoteid to the leader and gives the leader a comment for it.
    // The leader had no comments before, so the link is the one at index 0 that the tap deletes.
    leader->addNoteLink(member);
    ASSERT_TRUE(tool()->savedb());
    ASSERT_EQ(member->groupnoteid(), leader->noteid());
    DigestView card(QRectF(0, 0, 700, 500), false);
    card.loadBookNotes({ leader });
    tap(card, s("delNote/%1/0/").arg(leader->noteid()));
    EXPECT_TRUE(member->groupnoteid().isEmpty()) << "the merged note is its own again";
}

TEST_F(DigestViewActionsTest, StyleAndFillChanges)
{
    struct Case
    {
        const char *why;
        QString style;
        QString path;
        QString stored;
        bool dated;
    };
    // The style's ending is an optional fill digit followed by the colour. "21" is fill 2 with
    // colour 1, so c5 gives "25" and keeps the 2. On plain "3", f3 puts a 2 in front and gives
    // "23"; f0 takes the digit away again, so "23" goes back to "3".
    const Case cases[] = {
        { "colour keeps the fill and dates the note", s("tarnel-annotation21"), s("changeNoteStyle/%1/c5/"),
            s("tarnel-annotation25"), true },
        { "a letter gives colour 0", s("tarnel-annotation3"), s("changeNoteStyle/%1/cx/"),
            s("tarnel-annotation0"), true },
        { "fill keeps the colour and the date", s("tarnel-annotation3"), s("changeFillStyle/%1/f3/"),
            s("tarnel-annotation23"), false },
        { "fill 0 has no digit", s("tarnel-annotation23"), s("changeFillStyle/%1/f0/"),
            s("tarnel-annotation3"), false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        DigestView card(QRectF(0, 0, 700, 500), false);
        const auto n = note({ { s("highlight_style"), c.style } });
        const QDateTime before = n->note_date();
        card.loadBookNotes({ n });
        // A second passes before the tap, so a renewed note_date is sure to differ from the one
        // read above.
        fnd::Clock::advance(1000);
        // Sent directly and not through tap(), which would also move the clock 600 ms. The date is
        // thus checked right after the edit, before any delayed follow-up has run.
        card.webViewShouldStartLoad(nullptr, QUrl(s("corvane://corvane/events/") + c.path.arg(n->noteid())),
            ui::WebNavigationType::LinkClicked);
        EXPECT_EQ(n->highlight_style(), c.stored);
        EXPECT_EQ(n->note_date() != before, c.dated) << "the edit itself";
        fnd::Clock::advance(600);
        // The stored style also becomes the default, for a change of fill as much as for one of
        // colour. It is read after the follow-ups have had their time.
        EXPECT_EQ(
            fnd::UserDefaults::standardUserDefaults().stringForKey(s("default_highlightStyle")), c.stored);
        EXPECT_TRUE(CvUndoManager::sharedInstance()->canUndo());
    }
}

TEST_F(DigestViewActionsTest, PageTurnsNearTheEdgesInWideNormalMode)
{
    struct Case
    {
        const char *why;
        bool mini;
        qreal width;
        int x;
        QStringList calls;
    };
    // At width 700 the strips are probed at 53 and 647, with 54 just outside the left one. The
    // last two cases tap at 10, deep inside the strip, so only mini mode or the width of 639 can
    // stop the turn.
    const Case cases[] = {
        { "53 turns back", false, 700, 53, { s("prevPage") } },
        { "54 does nothing", false, 700, 54, {} },
        { "width - 53 turns on", false, 700, 700 - 53, { s("nextPage") } },
        { "mini mode never turns", true, 700, 10, {} },
        { "under 640 never turns", false, 639, 10, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        DigestView card(QRectF(0, 0, c.width, 500), c.mini);
        Neighbour neighbour;
        card.setNeighborDelegate(&neighbour);
        EXPECT_FALSE(tap(card, s("bodyTap/%1/").arg(c.x)));
        EXPECT_EQ(neighbour.calls, c.calls);
        // The neighbour is destroyed before the card in each round, so the card's pointer to it is
        // cleared first.
        card.setNeighborDelegate(nullptr);
    }
}

TEST_F(DigestViewActionsTest, LinksLocksAndRefusals)
{
    DigestView card(QRectF(0, 0, 700, 500), false);
    Neighbour neighbour;
    card.setNeighborDelegate(&neighbour);
    const auto n = note({ { s("notes"), QVariantList { text("a") } } });
    card.loadBookNotes({ n });

    // A second click within 0.5 s is refused.
    const QUrl body(s("corvane://corvane/events/bodyTap/10/"));
    // x = 10 lies in the left strip of a 700 wide card, so an accepted click shows as prevPage.
    // The answer is false whether the click was accepted or refused, and only the neighbour's list
    // tells the two apart.
    EXPECT_FALSE(card.webViewShouldStartLoad(nullptr, body, ui::WebNavigationType::LinkClicked));
    EXPECT_EQ(neighbour.calls, QStringList { s("prevPage") });
    fnd::Clock::advance(499);
    EXPECT_FALSE(card.webViewShouldStartLoad(nullptr, body, ui::WebNavigationType::LinkClicked));
    EXPECT_EQ(neighbour.calls, QStringList { s("prevPage") }) << "refused while locked";
    // The last of the 500 ms. From here the lock is open again, which the web link below depends
    // on.
    fnd::Clock::advance(1);
    neighbour.calls.clear();

    // A web link answers NO and opens 0.2 s later.
    posted.clear();
    EXPECT_FALSE(card.webViewShouldStartLoad(
        nullptr, QUrl(s("https://example.org/a")), ui::WebNavigationType::LinkClicked));
    EXPECT_FALSE(posted.contains(notif::kWebDownload));
    fnd::Clock::advance(200);
    EXPECT_TRUE(posted.contains(notif::kWebDownload));
    EXPECT_EQ(info[notif::kWebDownload].value(s("url")), s("https://example.org/a"));
    // Together with the 200 ms above this makes 600 ms since the click, past the lock it set.
    fnd::Clock::advance(400);

    // A hashtag searches.
    posted.clear();
    // %C3%A4 is the UTF-8 form of "ä". The fragment is decoded and gets its "#" back before it is
    // sent as search text.
    card.webViewShouldStartLoad(
        nullptr, QUrl(s("corvane://tok/digest.html#t%C3%A4g")), ui::WebNavigationType::LinkClicked);
    EXPECT_EQ(info[notif::kUpdateSearch].value(s("text")), s("#täg"));
    fnd::Clock::advance(600);

    // A tapped text comment opens in the card editor.
    neighbour.calls.clear();
    // The navigation is passed as Other and not as a click: the answer is true, yet the tap is
    // still acted on. noteOperation has to reach the neighbour before startNoteEditMode.
    EXPECT_TRUE(tap(card, s("tapNote/%1/0/").arg(n->noteid()), false)) << "an Other navigation goes on";
    EXPECT_EQ(neighbour.calls, QStringList({ s("noteOperation"), s("startNoteEditMode") }));

    // A link a comment brings resolves to the page's own site and acts on nothing.
    EXPECT_FALSE(card.webViewShouldStartLoad(nullptr,
        QUrl(s("corvane://sometoken/events/delNote/%1/0/").arg(n->noteid())),
        ui::WebNavigationType::LinkClicked));
    fnd::Clock::advance(600);
    EXPECT_EQ(texts(*n), QStringList { s("a") });

    // Another author's note: refused with the message, nothing changed.
    editability.editable = false;
    posted.clear();
    tap(card, s("delNote/%1/0/").arg(n->noteid()));
    EXPECT_EQ(texts(*n), QStringList { s("a") });
    EXPECT_EQ(info[notif::kShowHUD].value(s("message")), s("ReadOnlyWarning"));
    card.setNeighborDelegate(nullptr);
}

TEST_F(DigestViewActionsTest, ProgressAndStyleTexts)
{
    // 3725 s is 1 h 2 min 5 s; the hour is dropped and "02:05" stays. Parts of a second are cut
    // and not rounded, so 59.9 does not become a minute.
    EXPECT_EQ(DigestView::progressText(3725), s("02:05"));
    EXPECT_EQ(DigestView::progressText(59.9), s("00:59"));
    // The colour is written as one hexadecimal digit, 11 as "b". A fill of -1 writes no digit,
    // while 2 goes in front of the colour.
    EXPECT_EQ(DigestView::getHighlightStyleFromColorType(11, -1), s("tarnel-annotationb"));
    EXPECT_EQ(DigestView::getHighlightStyleFromColorType(11, 2), s("tarnel-annotation2b"));
    // The band keeps x and width and is centred in height: of the 60 from 100 to 160 it takes 120
    // to 140, with 20 left free on each side.
    EXPECT_EQ(DigestView::bandRect(QRectF(5, 100, 50, 60)), QRectF(5, 120, 50, 20));
}

TEST_F(DigestViewActionsTest, TheMapButtonShowsTheNotesSubtreeInASheet)
{
    const auto child = note({ { s("notetitle"), s("child") } });
    const auto n = note({ { s("notetitle"), s("parent") }, { s("mindlinks"), child->noteid() } });
    // The card sits in the view of a window's root controller because the map sheet is presented
    // from that root, which is where the test looks for it.
    auto window = std::make_shared<ui::Window>(QRectF(0, 0, 1000, 800));
    auto root = std::make_shared<ui::ViewController>();
    window->setRootViewController(root);
    auto card = std::make_shared<DigestView>(QRectF(0, 0, 700, 500), false);
    root->view()->addSubview(card);
    card->setNotes({ n });
    card->loadBookNotes({ n });
    // Reset after the card is filled, so that the single dismissal and the posts checked below
    // come from the tap alone.
    host.workspaceTipDismissals = 0;
    posted.clear();

    EXPECT_FALSE(tap(*card, s("tapNoteMap/")));
    auto *navigation = dynamic_cast<ui::NavigationController *>(root->presentedViewController());
    ASSERT_TRUE(navigation) << "the map opens over the window";
    EXPECT_EQ(navigation->modalPresentationStyle(), ui::ModalPresentationStyle::FormSheet);
    auto *viewer = dynamic_cast<ForumMindMapController *>(navigation->topViewController());
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->note(), n);
    EXPECT_TRUE(viewer->titleBar());
    EXPECT_EQ(viewer->holderController().get(), root.get()) << "the root takes it down again";
    EXPECT_TRUE(posted.contains(notif::kFocusNoteInDigestView));
    // The payload is compared as a shared pointer, so it must be the very note object the card
    // holds and not another record with the same id.
    EXPECT_EQ(info[notif::kFocusNoteInDigestView].value(s("note")).value<std::shared_ptr<CvBookNote>>(), n);
    EXPECT_EQ(host.workspaceTipDismissals, 1) << "the notebook pane's book tips go first";
    // Takes the sheet down while the window and its root still exist, so nothing stays presented
    // when they are destroyed.
    root->dismissViewController(false);
}
