// The notebook pane opening a note other panes ask for: the reader's page first, then the card or
// the map 0.2 s later, a page still loading waiting 0.2 s more; and the window losing activation.
#include "notebook/NotebookPaneFixture.h"

#include "model/CvModelTool.h"
#include "model/ModelNotifications.h"
#include "notebook/NotebookNotifications.h"
#include "notes/comments/CommentsNotifications.h"
#include "outline/OutlineNotifications.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/BackgroundMonitor.h"

#include <gtest/gtest.h>

using notebooktest::NotebookPaneTest;

namespace {

// Keeps the notifications the pane sends as plain strings, so that a case can check their content,
// their order and the moment of the test clock at which they came. The handlers are in place
// before the pane opens, and the record is emptied once the opening has settled. A case then posts
// a request through ask and steps the clock with advance, looking at the record between the steps.
// The note p3, which starts on page 3, is the one requested.
class NotebookPaneOpeningTest : public NotebookPaneTest
{
protected:
    void SetUp() override
    {
        NotebookPaneTest::SetUp();
        note("p3", "On page three", { { "startpage", 3 } });
        for (const QString &name :
            { notif::kOpenLinkWithNote, notif::kDismissSummary, notif::kPopupEditNote, notif::kGoMindMap })
            m_ids << fnd::NotificationCenter::defaultCenter().addHandler(
                name, nullptr, [this](const fnd::Notification &n) { posted << describe(n); });
        open(800);
        advance(1000);
        posted.clear();
    }
    void TearDown() override
    {
        // The handlers hold this fixture's address, so they have to be gone before the fixture is.
        for (auto id : m_ids)
            fnd::NotificationCenter::defaultCenter().removeObserverById(id);
        NotebookPaneTest::TearDown();
    }
    // A QVariantMap is walked in key order, so the text doesn't depend on how the sender filled
    // it. A note, or the first note of a list, is shown by its id: a notes list holding p3 becomes
    // "notes=p3". A list has to start with a note, as its pointer is followed unchecked.
    static QString describe(const fnd::Notification &n)
    {
        QStringList parts { n.name() };
        const QVariantMap info = n.userInfo();
        for (auto it = info.begin(); it != info.end(); ++it) {
            if (const auto note = it.value().value<std::shared_ptr<CvBookNote>>())
                parts << it.key() + "=" + note->noteid();
            else if (it.value().typeId() == QMetaType::QVariantList)
                parts << it.key() + "="
                        + it.value().toList().value(0).value<std::shared_ptr<CvBookNote>>()->noteid();
            else
                parts << it.key() + "=" + it.value().toString();
        }
        return parts.join(' ');
    }
    void ask(const QVariantMap &info)
    {
        fnd::NotificationCenter::defaultCenter().post(notif::kOpenBookDigestView, nullptr, info);
    }

    QStringList posted;
    QList<int> m_ids;
};

} // namespace

TEST_F(NotebookPaneOpeningTest, TheReaderGoesToTheNoteThenTheCardOpens)
{
    const QVariantMap info { { "noteid", "p3" }, { "topicid", "T1" }, { "NoteClick", true },
        { "hasNoteLine", 1 }, { "FromNotebook", true }, { "lockDigestPos", true } };
    ask(info);
    EXPECT_EQ(posted,
        (QStringList { "openLinkWithNote FromNotebook=true NoteClick=true hasNoteLine=1 lockDigestPos=true "
                       "noteid=p3 topicid=T1",
            "DismissSummary" }));
    // The steps of 199 and 1 pin the delay to 200 ms exactly: nothing at 199, the card at 200.
    posted.clear();
    advance(199);
    EXPECT_TRUE(posted.isEmpty());
    advance(1);
    // The card's message carries the note itself in place of its id, leaves out topicid and
    // NoteClick, and turns the hasNoteLine number 1 into true.
    EXPECT_EQ(posted,
        QStringList { "PopupEditNote FromNotebook=true hasNoteLine=true lockDigestPos=true note=p3" });
}

TEST_F(NotebookPaneOpeningTest, ANoteOnAPageStillLoadingReachesTheReaderLater)
{
    // Page 3 is p3's start page, so the reader is told at 200 ms and the card follows at 400 ms.
    host.loadingPages = { 3 };
    ask({ { "noteid", "p3" }, { "NoteClick", true } });
    advance(199);
    EXPECT_TRUE(posted.isEmpty()) << "the page is still loading";
    advance(1);
    ASSERT_EQ(posted.size(), 2);
    EXPECT_TRUE(posted.first().startsWith("openLinkWithNote"));
    advance(200);
    ASSERT_EQ(posted.size(), 3);
    EXPECT_TRUE(posted.last().startsWith("PopupEditNote"));

    posted.clear();
    host.loadingPages = {};
    ask({ { "noteid", "p3" }, { "MindMap", true }, { "NoteClick", true } });
    advance(200);
    EXPECT_EQ(posted.last(), "GoMindMap notes=p3") << "the map, not the card";
    posted.clear();
    // With neither NoteClick nor MindMap set, 400 ms covers both delays and still adds nothing to
    // the reader's two messages.
    ask({ { "noteid", "p3" } });
    advance(400);
    EXPECT_EQ(posted.size(), 2) << "neither the map nor the card: the reader's page only";
}

TEST_F(NotebookPaneOpeningTest, LosingActivationStoresThePositionsAndDropsTheCachedView)
{
    fnd::NotificationCenter &center = fnd::NotificationCenter::defaultCenter();
    // An emptied status means that an entry for T1 can come from this notice alone.
    CvModelTool::sharedInstance()->setUiStatus({});
    center.post(ui::BackgroundMonitor::kWillResignActiveName);
    EXPECT_TRUE(CvModelTool::sharedInstance()
                    ->getUiStatus()
                    .value_or(QVariantMap())
                    .value("DigestViewScrollPos")
                    .toMap()
                    .contains("T1"))
        << "the outline's row is kept";

    // Closing the map leaves a cached view behind, which the second notice then has to drop.
    pane->closeMap();
    ASSERT_NE(pane->cacheView(), nullptr);
    center.post(ui::BackgroundMonitor::kWillResignActiveName);
    EXPECT_EQ(pane->cacheView(), nullptr);
}
