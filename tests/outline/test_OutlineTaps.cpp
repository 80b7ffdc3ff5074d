// The outline's clicks and gesture rules through real window events over the fixture store: what
// a click, a Shift-click, a double click and a right click select and announce, which clicks the
// row's own buttons keep, which swipes may begin, how the selection is announced to the note line
// and what a scroll tells the notebook pane.
#include "OutlineFixture.h"

#include "model/ModelNotifications.h"
#include "outline/OutlineNotifications.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/PanGestureRecognizer.h"
#include "platform/uikit/TapGestureRecognizer.h"
#include "platform/uikit/Window.h"
#include "support/FakeAppServices.h"
#include "support/FakeCoachingCounters.h"
#include "support/FakeNoteEditability.h"
#include "support/FakeStudyWorkspace.h"

using namespace outlinetest;

namespace {

class OutlineTapsTest : public OutlineTest
{
protected:
    void SetUp() override
    {
        OutlineTest::SetUp();
        fill();
        ui::AnimationClock::shared().setManual(true);
        window = std::make_shared<ui::Window>(QRectF(0, 0, 500, 900));
        table = outline();
        table->setFrame(QRectF(0, 0, 500, 900));
        window->addSubview(table);
        host.onEdit = [this] { table->setEditing(true, false); };
        auto &center = fnd::NotificationCenter::defaultCenter();
        for (const QString &name : { outline::kMindMapSelChanged, outline::kToggleEditMode,
                 notif::kActiveDigestNote, notif::kResetFirstResponderNS, notif::kShowHUD }) {
            observers.append(center.addHandler(name, nullptr, [this, name](const fnd::Notification &n) {
                posted.append(name);
                infos.append(n.userInfo());
            }));
        }
    }
    void TearDown() override
    {
        for (const auto id : std::as_const(observers))
            fnd::NotificationCenter::defaultCenter().removeObserverById(id);
        table.reset();
        window.reset();
        ui::AnimationClock::shared().setManual(false);
        OutlineTest::TearDown();
    }
    int rowOf(const QString &id) const
    {
        for (int i = 0; i < table->infoLst().size(); ++i) {
            if (table->infoLst()[i]->note->noteid() == id)
                return i;
        }
        return -1;
    }
    // The middle of a row's left part (clear of the row's buttons), in window coordinates.
    QPointF pointOf(const QString &id)
    {
        const QRectF r = table->rectForRowAtIndexPath(ui::IndexPath { 0, rowOf(id) });
        return table->convertPointTo(QPointF(r.left() + r.width() * 0.5, r.center().y()), nullptr);
    }
    void click(const QPointF &at)
    {
        time += 1;
        const int touch = window->beginTouch(at, time);
        time += 0.05;
        window->endTouch(touch, at, time);
    }
    void doubleClick(const QPointF &at)
    {
        time += 1;
        int touch = window->beginTouch(at, time);
        time += 0.05;
        window->endTouch(touch, at, time);
        time += 0.1;
        touch = window->beginTouch(at, time);
        time += 0.05;
        window->endTouch(touch, at, time);
    }
    // A drag of `by` in five steps; answers whether either row-swipe recogniser began.
    QString drag(const QPointF &from, const QPointF &by)
    {
        time += 1;
        const int touch = window->beginTouch(from, time);
        QString began;
        for (int step = 1; step <= 5; ++step) {
            time += 0.02;
            window->moveTouch(touch, from + by * (step / 5.0), time);
            if (began.isEmpty() && table->panG()->state() != ui::GestureRecognizer::State::Possible
                && table->panG()->state() != ui::GestureRecognizer::State::Failed)
                began = "panG";
            if (began.isEmpty() && table->panGM()->state() != ui::GestureRecognizer::State::Possible
                && table->panGM()->state() != ui::GestureRecognizer::State::Failed)
                began = "panGM";
        }
        time += 0.02;
        window->endTouch(touch, from + by, time);
        return began;
    }
    QStringList selectedIds() const
    {
        QStringList ids;
        for (const ui::IndexPath &p : table->sortedIndexPathsForSelectedRows())
            ids.append(table->rowAt(p)->note->noteid());
        return ids;
    }

    vltest::FakeOutlineHost host;
    vltest::FakeAppServices services;
    vltest::FakeNoteEditability editability;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<DigestTableView> table;
    double time = 100;
    QList<int> observers;
    QStringList posted;
    QList<QVariantMap> infos;
};

} // namespace

TEST_F(OutlineTapsTest, AClickSelectsTheRowAndTellsTheMindMapUnlessHiddenNotesAreListed)
{
    for (const bool hidden : { false, true }) {
        SCOPED_TRACE(hidden ? "hidden notes listed" : "notes listed");
        table->setShowHidden(hidden);
        table->initTemplate();
        ASSERT_FALSE(table->infoLst().isEmpty());
        const QString id = table->infoLst().first()->note->noteid();
        posted.clear();
        click(pointOf(id));
        ASSERT_TRUE(table->getFocusNote());
        EXPECT_EQ(table->getFocusNote()->noteid(), id);
        EXPECT_EQ(selectedIds(), QStringList { id });
        EXPECT_EQ(posted.count(outline::kMindMapSelChanged), hidden ? 0 : 1);
        EXPECT_EQ(posted.count(notif::kResetFirstResponderNS), 1);
    }
}

TEST_F(OutlineTapsTest, AShiftClickEntersMultiSelectionWithTheRangeAndAPlainClickMovesTheAnchor)
{
    table->initTemplate();
    click(pointOf("nb"));
    services.shift = true;
    click(pointOf("e2"));
    EXPECT_EQ(host.editCalls, 1);
    ASSERT_TRUE(table->isEditing());
    EXPECT_EQ(selectedIds(), (QStringList { "nb", "na", "x", "y", "e2" })) << "from the anchor to the click";
    EXPECT_EQ(table->selNotes().size(), 5);

    services.shift = false;
    click(pointOf("top"));
    EXPECT_EQ(table->shiftStartIndexPath(), (ui::IndexPath { 0, rowOf("top") })) << "the anchor moved";
    EXPECT_TRUE(selectedIds().contains("top"));
    services.shift = true;
    click(pointOf("b1"));
    EXPECT_EQ(selectedIds(), (QStringList { "top", "low", "b1" }));
    EXPECT_EQ(host.editCalls, 1) << "already in multi-selection";
}

TEST_F(OutlineTapsTest, ADoubleClickInMultiSelectionLeavesItInsteadOfOpeningTheRow)
{
    table->initTemplate();
    doubleClick(pointOf("na"));
    EXPECT_EQ(posted.count(outline::kToggleEditMode), 0);
    EXPECT_EQ(table->getFocusNote()->noteid(), "na");
    table->setEditing(true, false);
    doubleClick(pointOf("x"));
    EXPECT_EQ(posted.count(outline::kToggleEditMode), 1);
}

TEST_F(OutlineTapsTest, TheRowsFoldButtonKeepsItsClick)
{
    table->initTemplate();
    table->layoutIfNeeded();
    auto *cell
        = dynamic_cast<DigestTableViewCell *>(table->cellForRowAtIndexPath(ui::IndexPath { 0, rowOf("x") }));
    ASSERT_TRUE(cell && cell->levelBtn() && cell->levelPoint());
    ASSERT_NE(cell->levelPoint()->tag(), 0) << "x has a child";
    const QPointF at = cell->levelBtn()->convertPointTo(cell->levelBtn()->bounds().center(), nullptr);
    posted.clear();
    click(at);
    EXPECT_FALSE(table->getFocusNote()) << "the outline's click did not run";
    EXPECT_EQ(posted.count(outline::kMindMapSelChanged), 0);
}

TEST_F(OutlineTapsTest, ARightClickSelectsTheRowWithoutLookingAtEditing)
{
    table->initTemplate();
    posted.clear();
    window->sendRightClick(pointOf("e1"), time += 1);
    EXPECT_EQ(table->getFocusNote()->noteid(), "e1");
    EXPECT_EQ(posted, QStringList { outline::kMindMapSelChanged });
}

TEST_F(OutlineTapsTest, OnlyMainlyHorizontalSwipesOnRowsOfAnEditableTreeBegin)
{
    struct Case
    {
        const char *why;
        int sort;
        QString filter;
        bool editable;
        QPointF by;
        bool offRows;
        QString began;
    };
    const Case cases[] {
        { "horizontal on a row", 0, {}, true, { 80, 5 }, false, "any" },
        { "mainly vertical", 0, {}, true, { 30, 60 }, false, "" },
        { "sorted list", 1, {}, true, { 80, 5 }, false, "" },
        { "off the rows", 0, {}, true, { 80, 5 }, true, "" },
        { "another author's notes", 0, {}, false, { 80, 5 }, false, "" },
        { "filtered: the touch pan may", 0, "apple", true, { 80, 5 }, false, "panGM" },
    };
    // Tall enough to leave room below the last row.
    window->setFrame(QRectF(0, 0, 500, 4000));
    table->setFrame(QRectF(0, 0, 500, 4000));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        table->setSortType(c.sort);
        table->setSearchText(c.filter);
        editability.editable = c.editable;
        table->initTemplate();
        table->layoutIfNeeded();
        const QRectF last = table->rectForRowAtIndexPath(
            ui::IndexPath { int(table->sectionLst().size()) - 1, table->sectionLst().last().count - 1 });
        const QPointF from = c.offRows ? table->convertPointTo(QPointF(100, last.bottom() + 30), nullptr)
                                       : pointOf(table->infoLst().first()->note->noteid());
        ASSERT_TRUE(!c.offRows || last.bottom() + 40 < table->bounds().height());
        const QString began = drag(from, c.by);
        if (c.began == "any")
            EXPECT_FALSE(began.isEmpty());
        else
            EXPECT_EQ(began, c.began);
    }
}

TEST_F(OutlineTapsTest, TheSelectionReachesTheNoteLineOnlyWithNotebookAndDocumentSideBySide)
{
    table->initTemplate();
    table->setSelIndexPath(ui::IndexPath { 0, rowOf("e1") });
    for (const auto mode :
        { StudyDisplayMode::SideBySide, StudyDisplayMode::NotebookOnly, StudyDisplayMode::DocumentOnly }) {
        vltest::FakeStudyWorkspace workspace(mode);
        posted.clear();
        infos.clear();
        table->delaySelChange();
        const bool side = mode == StudyDisplayMode::SideBySide;
        EXPECT_EQ(posted.count(notif::kActiveDigestNote), side ? 1 : 0);
        EXPECT_EQ(posted.first(), outline::kMindMapSelChanged);
        if (side)
            EXPECT_EQ(infos.last().value("noteid").toString(), "e1");
    }
}

TEST_F(OutlineTapsTest, TheEditPromptShowsForThreeSecondsOverTheWindow)
{
    table->delayShowEditPrompt();
    ASSERT_EQ(posted, QStringList { notif::kShowHUD });
    EXPECT_EQ(infos.first().value("message").toString(), "CurrentEditing");
    EXPECT_EQ(infos.first().value("duration").toDouble(), 3.0);
    EXPECT_EQ(infos.first().value("frame").toRectF(), window->bounds());
}

TEST_F(OutlineTapsTest, ScrollingTellsTheNotebookPaneAndADragClosesItsBookTips)
{
    table->initTemplate();
    const int before = host.scrollReports;
    table->setContentOffset(QPointF(0, 40));
    EXPECT_GT(host.scrollReports, before);
    drag(pointOf(table->infoLst().value(2)->note->noteid()), QPointF(0, -120));
    EXPECT_GE(host.tipDismissals, 1);
}

TEST_F(OutlineTapsTest, AnOutdentCountsForTheCoach)
{
    vltest::FakeCoachingCounters coach;
    table->initTemplate();
    table->decreaseLineLevel("c1");
    EXPECT_EQ(coach.count(CoachingTask::OutlineSwipe), 1);
}
