// The note line's structure, width steps and modes: the saved width and the buttons' states, the
// SwitchNoteLine request after every width change, clicks through the column's empty parts, the
// picker made again on a theme change, review and mark modes and Escape.
#include "NoteLineFixture.h"

#include "base/InterfaceTheme.h"
#include "base/views/CvPaneSwichButton.h"
#include "base/views/FlatUIKit.h"
#include "base/views/NEOColorPickerBaseViewController.h"
#include "model/ModelNotifications.h"
#include "notes/FootNoteView.h"
#include "notes/NotesNotifications.h"
#include "platform/foundation/Clock.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Window.h"

#include <optional>

using vltest::NoteLineTest;
using vltest::PostRecorder;

namespace {
// A function, not a copy: a namespace-scope copy could be made before the library's constant.
const QString &widthKey()
{
    return NoteLineViewController::kNotelineWidthKey;
}
} // namespace

// 324 is the 300 points for the cards plus 24 for the strip that holds the pane switch. With
// nothing saved the width counts as 300, the middle step, so there is one step to go either way.
TEST_F(NoteLineTest, WithoutASavedWidthTheColumnIs300PointsAndBothButtonsWork)
{
    // A fresh controller reads the width in viewDidLoad (no shell services: the saved width).
    auto fresh = std::make_shared<NoteLineViewController>();
    EXPECT_EQ(fresh->view()->frame().width(), 300 + 24);
    EXPECT_TRUE(fresh->incWidthBtn()->isEnabled());
    EXPECT_TRUE(fresh->decWidthBtn()->isEnabled());
}

TEST_F(NoteLineTest, WidthStepsFollowTheTableAndEveryChangeAsksForARelayout)
{
    struct Case
    {
        const char *why;
        std::optional<float> saved;
        bool widen;
        float stored;
    };
    // The steps are 160, 300 and 450. A saved width off the steps moves onto one and is not
    // changed by a fixed amount: 200 widens to 300 and 100 narrows to 160. The odd one is 500,
    // which "widens" down to 300 yet narrows straight to 160.
    const Case cases[] = {
        { "no saved width widens to the widest step", std::nullopt, true, 450 },
        { "no saved width narrows to the narrowest step", std::nullopt, false, 160 },
        { "a width past the steps widens to the middle step, not the widest", 500, true, 300 },
        { "widening at the widest step keeps it (and still asks for a relayout)", 450, true, 450 },
        { "a width between the first two steps widens to the middle", 200, true, 300 },
        { "the middle step widens to the widest", 300, true, 450 },
        { "narrowing from the widest goes to the middle", 450, false, 300 },
        { "narrowing from the middle goes to the narrowest", 300, false, 160 },
        { "narrowing at the narrowest keeps it", 160, false, 160 },
        { "a width below the steps narrows to the narrowest", 100, false, 160 },
        { "a width past the steps narrows to the narrowest", 500, false, 160 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        if (c.saved)
            defaults().setDouble(*c.saved, widthKey());
        else
            defaults().removeObjectForKey(widthKey());
        // Made anew for each case, so one call has to give exactly one request. It is expected
        // even where the width stays at 450 or 160, since the post follows the call and not the
        // change.
        PostRecorder posts({ "SwitchNoteLine" });
        if (c.widen)
            line->incWidth();
        else
            line->decWidth();
        EXPECT_FLOAT_EQ(defaults().objectForKey(widthKey()).toFloat(), c.stored);
        EXPECT_EQ(posts.take(), QStringList { "SwitchNoteLine refreshmargin=1" });
    }
}

TEST_F(NoteLineTest, AStepOutsideTheThreeSavesNothingButStillAsksForARelayout)
{
    // 200 is none of the three steps, so a step saved by mistake would show. The request still
    // goes out because refreshWidth posts whether or not it stored something.
    defaults().setDouble(200, widthKey());
    PostRecorder posts({ "SwitchNoteLine" });
    line->refreshWidth(3);
    EXPECT_EQ(defaults().objectForKey(widthKey()).toFloat(), 200.0f);
    EXPECT_EQ(posts.take(), QStringList { "SwitchNoteLine refreshmargin=1" });
}

TEST_F(NoteLineTest, TheButtonsStopAtTheWidestAndNarrowestSteps)
{
    struct Case
    {
        const char *why;
        std::optional<float> saved;
        bool widen, narrow;
    };
    const Case cases[] = {
        { "no saved width counts as 300: both work", std::nullopt, true, true },
        { "the widest step disables widen only", 450, false, true },
        { "the narrowest step disables narrow only", 160, true, false },
        { "the middle step disables neither", 300, true, true },
        { "a width between steps disables neither", 200, true, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        if (c.saved)
            defaults().setDouble(*c.saved, widthKey());
        else
            defaults().removeObjectForKey(widthKey());
        line->refreshButtons();
        EXPECT_EQ(line->incWidthBtn()->isEnabled(), c.widen);
        EXPECT_EQ(line->decWidthBtn()->isEnabled(), c.narrow);
    }
}

TEST_F(NoteLineTest, TheWidthButtonsEndInlineEditingAndSplitTheColumn)
{
    auto editing = std::make_shared<FootNoteView>(
        NoteLineLink { .url = QStringLiteral("https://example.org") }, QRectF(0, 0, 300, 1));
    line->setEditingFootNoteView(editing);
    line->decWidthBtn()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(line->editingFootNoteView(), nullptr);
    EXPECT_FLOAT_EQ(defaults().objectForKey(widthKey()).toFloat(), 160);

    // The buttons get their frames in the layout pass, so it is run by hand. 160 is saved by now,
    // but the view is still 324 wide: resizing is left to whoever answers SwitchNoteLine. Each
    // button therefore gets 162, and a height of 44 starting at 1000 - 44 = 956.
    line->view()->layoutIfNeeded();
    line->viewWillLayoutSubviews();
    EXPECT_EQ(line->incWidthBtn()->frame(), QRectF(0, 956, 162, 44));
    EXPECT_EQ(line->decWidthBtn()->frame(), QRectF(162, 956, 162, 44));
}

TEST_F(NoteLineTest, ClicksOnEmptyPartsPassThroughAndClicksOnControlsAndCardsReachThem)
{
    const auto n = note("N1");
    line->UpdateNoteline({ entry(n, 300) }, false);
    FootNoteView *c = card("N1");
    ASSERT_NE(c, nullptr);
    // The card's own frame starts out 1 point high at its anchor, so the click is aimed at the
    // centre of the inner frame view, converted to the tree's coordinates that hitTest expects
    // there.
    const QPointF inCard
        = c->noteFrameView()->convertPointTo(c->noteFrameView()->bounds().center(), tree.get());

    struct Case
    {
        const char *why;
        QPointF point; // in the tree
        std::function<bool(ui::View *)> expect;
    };
    // The column's view starts at x = 800 in the tree. The switch strip takes 800 to 824, so x =
    // 810 lies in it, on the switch at y = 500 and beside it at y = 100. The cards' area follows
    // from 824 to 1124, and the widen button covers the left half of the view from y = 956 down.
    const Case cases[] = {
        { "beside the pane switch the column is empty: the reader below gets it", { 810, 100 },
            [&](ui::View *hit) { return hit == tree.get(); } },
        { "the pane switch takes its click", { 810, 500 },
            [&](ui::View *hit) { return hit == line->paneSwitch(); } },
        { "a card takes its click", inCard,
            [&](ui::View *hit) { return hit && hit->isDescendantOfView(c); } },
        { "a width button takes its click", { 900, 980 },
            [&](ui::View *hit) { return hit && hit->isDescendantOfView(line->incWidthBtn()); } },
        { "the column between cards belongs to the cards' view (its gestures)", { 1000, 700 },
            [&](ui::View *hit) { return hit == line->notelineView(); } },
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.why);
        EXPECT_TRUE(k.expect(tree->hitTest(k.point, nullptr)));
    }
    // Local (10, 100) is the tree's (810, 100) from the first case. Because the root gives null
    // there, the search goes on to what lies beneath the column.
    EXPECT_EQ(line->view()->hitTest(QPointF(10, 100), nullptr), nullptr) << "the root itself is never hit";
}

// Clicks scripted through a window, so the column's recognisers see them before the views do.
TEST_F(NoteLineTest, TheWidthButtonsAndTheCardsKeepTheirClicksAndTheColumnTapsElsewhere)
{
    // Recognisers go by time, so the clock is driven by hand and set to the same times the touches
    // carry; the result then does not depend on how fast the test runs.
    ui::AnimationClock::shared().setManual(true);
    auto window = std::make_shared<ui::Window>(QRectF(0, 0, 1124, kHeight));
    window->addSubview(tree);
    line->UpdateNoteline({ entry(note("N1"), 300) }, false);
    line->view()->layoutIfNeeded();
    line->viewWillLayoutSubviews();
    auto centreOf = [&](const ui::View *v) { return v->convertPointTo(v->bounds().center(), nullptr); };
    const QPointF empty(1000, 700);

    struct Case
    {
        const char *why;
        QPointF point;
        bool editing;
        bool drawing;
        std::optional<float> stored; // the saved width after the click
        int taps; // the column's own tap: the reader's bars show or hide
    };
    const Case cases[] = {
        { "W- narrows the column: its click is the button's, not the column's tap",
            centreOf(line->decWidthBtn()), false, false, 160, 0 },
        { "W+ widens it", centreOf(line->incWidthBtn()), false, false, 450, 0 },
        { "a click on a card is the card's", centreOf(card("N1")->noteFrameView()), false, false,
            std::nullopt, 0 },
        { "an empty part of the column is the column's tap", empty, false, false, std::nullopt, 1 },
        { "no column tap while a card is edited inline", empty, true, false, std::nullopt, 0 },
        { "no column tap while the reader draws", empty, false, true, std::nullopt, 0 },
    };
    double t = 10;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // With the key removed the width counts as 300, so W- must store 160 and W+ 450, while a
        // click elsewhere must leave the key absent. Otherwise the second case would start from
        // the saved 160 and store 300.
        defaults().removeObjectForKey(widthKey());
        line->setEditingFootNoteView(c.editing ? card("N1")->sharedFromThis() : nullptr);
        host->drawing = c.drawing;
        const int toggles = host->barToggles;
        ui::AnimationClock::shared().setTime(t);
        // Held for only 0.05 seconds the touch is a click, and the next one starts 5 seconds
        // later, so neighbouring clicks are not joined into one gesture.
        const int id = window->beginTouch(c.point, t);
        window->endTouch(id, c.point, t + 0.05);
        t += 5;
        const QVariant stored = defaults().objectForKey(widthKey());
        EXPECT_EQ(stored.isValid() ? std::optional<float>(stored.toFloat()) : std::nullopt, c.stored);
        EXPECT_EQ(host->barToggles - toggles, c.taps);
    }
    line->setEditingFootNoteView(nullptr);
    host->drawing = false;
    // The clock is shared by the whole process; left manual, it would stand still for the tests
    // that follow.
    ui::AnimationClock::shared().setManual(false);
}

TEST_F(NoteLineTest, ALongPressReachesTheColumnOnlyWhileItIsOpen)
{
    ui::AnimationClock::shared().setManual(true);
    auto window = std::make_shared<ui::Window>(QRectF(0, 0, 1124, kHeight));
    window->addSubview(tree);
    struct Case
    {
        const char *why;
        qreal columnWidth;
        bool reaches;
    };
    const Case cases[] = {
        { "an open column takes the long press (a page note there)", 300, true },
        { "a column closed down to its switch does not", 40, false },
    };
    double t = 10;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // The frame is the switch strip plus the column, so the press below falls in the column's
        // middle: x = 974 for 300 points and 844 for 40. The ASSERT makes sure the cards' view
        // took up that width before the press is judged.
        line->view()->setFrame(
            QRectF(800, 0, NoteLineViewController::kPaneSwitchWidth + c.columnWidth, kHeight));
        ASSERT_EQ(line->notelineView()->bounds().width(), c.columnWidth);
        host->pageNoteAsks.clear();
        const QPointF at(800 + NoteLineViewController::kPaneSwitchWidth + c.columnWidth / 2, 500);
        ui::AnimationClock::shared().setTime(t);
        const int id = window->beginTouch(at, t);
        // The clock moves on by a second while the touch is still down, since a long press is
        // recognised during the hold. Ending the touch first would make it a plain click.
        ui::AnimationClock::shared().advanceTo(t + 1);
        window->endTouch(id, at, t + 1);
        t += 5;
        EXPECT_EQ(host->pageNoteAsks, c.reaches ? QList<QPointF> { at } : QList<QPointF> {})
            << "a page note asked for at the pressed point";
    }
    ui::AnimationClock::shared().setManual(false);
}

TEST_F(NoteLineTest, TheColumnsPaneSwitchAsksThePaneToToggle)
{
    PostRecorder posts({ "SwitchNoteLine" });
    line->paneSwitch()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    // The width steps post the same name with refreshmargin=1; the bare name is the form that asks
    // for a toggle.
    EXPECT_EQ(posts.take(), QStringList { "SwitchNoteLine" }) << "no user info: a toggle";
}

TEST_F(NoteLineTest, AThemeChangeRecoloursTheColumnAndMakesThePickerAgain)
{
    QList<QList<QColor>> made;
    QList<std::shared_ptr<NEOColorPickerBaseViewController>> pickers; // alive: addresses stay distinct
    // The picker function records the colours it is given, so the size of made counts the pickers:
    // one when the column is built and a second after the theme change, which reaches the column
    // before setCurrentTheme returns.
    makeLine([&](const QList<QColor> &colours) {
        made.append(colours);
        pickers.append(std::make_shared<NEOColorPickerBaseViewController>());
        return pickers.last();
    });
    ASSERT_EQ(made.size(), 1);
    EXPECT_EQ(made.first().size(), 16);
    const NEOColorPickerBaseViewController *before = line->colorPickerController();

    const QString gray = QStringLiteral("Gray");
    InterfaceTheme::setCurrentTheme(gray, nullptr);
    ASSERT_EQ(made.size(), 2) << "RefreshTheme made the picker again";
    EXPECT_NE(line->colorPickerController(), before) << "the old picker is not reused";
    EXPECT_EQ(made.last().first(), toQColor(CvBookNote::colorFromIndex(0)))
        << "the new picker gets the colours of the new theme";
    EXPECT_EQ(line->notelinePane()->backgroundColor(), toQColor(InterfaceTheme::defaultMarginColor()));
    EXPECT_EQ(line->statusViewBottom()->backgroundColor(), toQColor(InterfaceTheme::defaultMarginColor()));
    EXPECT_EQ(line->incWidthBtn()->titleColorForState(ui::ControlStateNormal),
        toQColor(InterfaceTheme::defaultTintColor()));
    // The theme is process-wide and has to be put back for later tests. This is done while made
    // and pickers are still in scope, because the change calls the picker function again and that
    // captures both by reference.
    InterfaceTheme::setCurrentTheme(QStringLiteral("Default"), nullptr);
}

TEST_F(NoteLineTest, EndingAReviewRelistsOnlyAfterStoreChanges)
{
    listedNotebook();
    // The clock stands still so that the review's start date can be compared for equality with
    // now().
    fnd::Clock::setManual(QDateTime::fromSecsSinceEpoch(1'800'000'000));
    struct Case
    {
        const char *why;
        bool dirty;
        int listed;
    };
    const Case cases[] = {
        { "no store change during the review: the list stays", false, 0 },
        { "the store changed during the review: one listing at its end", true, 1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // Both cases start with no list and a clear flag, so a list found at the end was read on
        // leaving the review. The flag has to be cleared by hand because ending a review leaves it
        // as it was.
        line->forgetNoteList();
        line->setDbDirtyInReview(false);
        line->setReviewMode(2);
        EXPECT_EQ(line->reviewStartDate(), fnd::Clock::now());
        line->reviewNoteStates().insert("N1", 1);
        line->setDbDirtyInReview(c.dirty);
        line->setReviewMode(0);
        EXPECT_EQ(line->noteInfoLst() ? int(line->noteInfoLst()->size()) : 0, c.listed)
            << "the notebook's note is listed again only after a change";
        EXPECT_EQ(line->reviewMode(), 0);
        EXPECT_FALSE(line->reviewStartDate().isValid());
        EXPECT_TRUE(line->reviewNoteStates().isEmpty());
        EXPECT_EQ(line->dbDirtyInReview(), c.dirty) << "the flag keeps its value";
    }
    fnd::Clock::setSystem();
}

// Each mode is set on one controller and read from the next. 0 is tried after 1, so the second
// check shows that the kept 1 was overwritten and not merely that a new column starts at 0.
TEST_F(NoteLineTest, TheMarkModeIsKeptForTheNextColumn)
{
    line->setMarkMode(1);
    makeLine();
    EXPECT_EQ(line->markMode(), 1);
    line->setMarkMode(0);
    makeLine();
    EXPECT_EQ(line->markMode(), 0);
}

TEST_F(NoteLineTest, EscapeWithNothingEditedInlineDoesNothing)
{
    const auto n = note("N1");
    line->UpdateNoteline({ entry(n, 300) }, false);
    PostRecorder posts({ "SwitchNoteLine", "CancelEditNote", "CancelPopupLink" });
    fnd::NotificationCenter::defaultCenter().post(notif::kEscapeCommand);
    EXPECT_TRUE(posts.take().isEmpty());
    EXPECT_EQ(line->footnoteViewLst().size(), 1);
    EXPECT_EQ(line->editingFootNoteView(), nullptr);

    // With a card being edited inline, Escape ends the editing.
    line->setEditingFootNoteView(card("N1")->sharedFromThis());
    // The recorder is still listening, so the last check shows that Escape ends the editing within
    // the column, without posting a relayout request or either cancel request.
    fnd::NotificationCenter::defaultCenter().post(notif::kEscapeCommand);
    EXPECT_EQ(line->editingFootNoteView(), nullptr);
    EXPECT_TRUE(posts.take().isEmpty());
}

TEST_F(NoteLineTest, AResetDropsTheCardsClosesTheEditorsAndForgetsTheList)
{
    listedNotebook();
    line->setSearchFilter(QStringLiteral("Listed"));
    line->listNotes();
    ASSERT_TRUE(line->noteInfoLst());
    line->UpdateNoteline({ entry(note("N1"), 300), entry(note("N2"), 500) }, false);
    // Started once the cards are in place, so it holds only what the reset posts. The order counts
    // too: CancelEditNote comes first, then CancelPopupLink.
    PostRecorder posts({ "CancelEditNote", "CancelPopupLink" });
    fnd::NotificationCenter::defaultCenter().post(notif::kResetNoteline);
    EXPECT_TRUE(line->footnoteViewLst().isEmpty());
    EXPECT_EQ(posts.take(), (QStringList { "CancelEditNote", "CancelPopupLink" }));
    EXPECT_FALSE(line->noteInfoLst()) << "the next listing reads the store again";
    EXPECT_TRUE(line->searchFilter().isEmpty()) << "and lists without the old filter";
}
