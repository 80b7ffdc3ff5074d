// The note line's column beyond its cards: clicks, double clicks and long presses on its empty
// parts, the colour picker that recolours notes, and the column as a drop target.
#include "NoteLineFixture.h"

#include "base/views/CvUIPopoverController.h"
#include "base/views/FlatUIKit.h"
#include "base/views/NEOColorPickerBaseViewController.h"
#include "model/CvUndoManager.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/Clock.h"
#include "platform/pasteboard/DragInfo.h"
#include "platform/pasteboard/PasteboardTypes.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Layer.h"
#include "platform/uikit/Popover.h"
#include "platform/uikit/PopoverPlacement.h"
#include "platform/uikit/TapGestureRecognizer.h"
#include "platform/uikit/Window.h"

#include <QMimeData>

#include <gtest/gtest.h>

using vltest::NoteLineTest;
using vltest::PostRecorder;

namespace {

// The reader pane as the column's gestures ask it: bar toggles and page notes, logged; a page note
// is made only while `pageNote` is set.
class GestureHost : public vltest::FakeNoteLineHost
{
public:
    void noteLineToggleBar() override { asked << QStringLiteral("toggleBar"); }
    // The request is logged before the answer is given, so a test can tell a gesture that asked
    // and was refused from one that never asked. For a gesture at 1000,700 the entry is
    // "addPageNote 1000,700".
    std::shared_ptr<CvBookNote> noteLineAddPageNote(const QPointF &windowPoint) override
    {
        asked << QStringLiteral("addPageNote %1,%2").arg(windowPoint.x()).arg(windowPoint.y());
        return pageNote;
    }
    QStringList asked;
    // Null until a test sets it, which stands for a reader that has no page under the point.
    std::shared_ptr<CvBookNote> pageNote;
};

// The two defaults entries that recolouring writes: a list of colour indexes with the newest
// first, and the whole style string of the last note recoloured on its own.
const QString kQueueKey = QStringLiteral("corvane_colorqueue");
const QString kDefaultStyleKey = QStringLiteral("default_highlightStyle");

// Puts the line's tree in a real window and holds both clocks still, so that touches, animations
// and delayed calls happen just when a helper moves time on. Helpers that touch move the animation
// clock alone; wait() moves both.
class NoteLineGesturesTest : public NoteLineTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first: the code below uses the reader view, the tree and the
        // defaults it prepares.
        NoteLineTest::SetUp();
        fnd::Clock::setManual(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
        ui::AnimationClock::shared().setManual(true);
        gestures = std::make_shared<GestureHost>();
        gestures->reader = readerView.get();
        // The host is replaced before the line is made. Tests then read from gestures what the
        // line asked of it.
        host = gestures;
        // The factory keeps the picker it hands out, so a test can look at its selection and call
        // its delegate. Until the line asks for a picker, the field stays null.
        makeLine([this](const QList<QColor> &) {
            picker = std::make_shared<NEOColorPickerBaseViewController>();
            return picker;
        });
        // Touches are sent through the window, so the tree has to be inside one. The layout calls
        // then give the views their frames before a test aims at them.
        window = std::make_shared<ui::Window>(QRectF(0, 0, 1124, kHeight));
        window->addSubview(tree);
        line->view()->layoutIfNeeded();
        line->viewWillLayoutSubviews();
        // Removed here and again in TearDown, so a queue or default style written by one test
        // cannot decide the result of another.
        for (const QString &key : { kQueueKey, kDefaultStyleKey })
            defaults().removeObjectForKey(key);
    }
    void TearDown() override
    {
        for (const QString &key : { kQueueKey, kDefaultStyleKey })
            defaults().removeObjectForKey(key);
        // The line goes before the window that shows its views, and the clocks return to system
        // time after both are gone, so nothing in their teardown sees time jump.
        line.reset();
        window.reset();
        ui::AnimationClock::shared().setManual(false);
        fnd::Clock::setSystem();
        NoteLineTest::TearDown();
    }
    // A click (taps 1) or double click (taps 2) at a window point.
    void click(const QPointF &at, int taps = 1)
    {
        // Starting from 10, a double click presses at 10.0 and 10.1, each for 0.02 seconds, and
        // the clock ends at 15.2. The fnd::Clock does not move here, so a delayed call started by
        // the click stays pending until wait().
        for (int i = 0; i < taps; ++i) {
            ui::AnimationClock::shared().setTime(m_time);
            const int id = window->beginTouch(at, m_time);
            window->endTouch(id, at, m_time + 0.02);
            m_time += 0.1;
        }
        // The click's recogniser waits out the double click's window.
        m_time += 5;
        ui::AnimationClock::shared().advanceTo(m_time);
    }
    // Both clocks move on: animations run and delayed calls come due.
    void wait(double seconds)
    {
        m_time += seconds;
        ui::AnimationClock::shared().advanceTo(m_time);
        // This clock counts whole milliseconds: 0.5 seconds becomes 500, and a smaller fraction is
        // cut off by the cast.
        fnd::Clock::advance(qint64(seconds * 1000));
    }
    void longPress(const QPointF &at)
    {
        ui::AnimationClock::shared().setTime(m_time);
        const int id = window->beginTouch(at, m_time);
        // The clock moves while the touch is still down, which lets the recogniser see a full
        // second of holding. Ending the touch first would make this a click.
        ui::AnimationClock::shared().advanceTo(m_time + 1);
        window->endTouch(id, at, m_time + 1);
        // Leaves a gap before the next gesture, so its touch is not taken together with this one.
        m_time += 5;
    }
    // Converting to a null view gives window coordinates, the space in which click(), longPress()
    // and the drag infos take their points.
    static QPointF centreOf(const ui::View *v) { return v->convertPointTo(v->bounds().center(), nullptr); }
    // A stored note with a style, in notebook T1.
    std::shared_ptr<CvBookNote> styled(const QString &noteid, const QString &style)
    {
        auto n = note(noteid);
        n->setTopicid(QStringLiteral("T1"));
        n->setHighlight_style(style);
        return n;
    }
    // Each entry holds the shared pointer itself, so a change made by the line shows on the test's
    // own note objects.
    static QVariantList noteList(const QList<std::shared_ptr<CvBookNote>> &notes)
    {
        QVariantList list;
        for (const auto &n : notes)
            list << QVariant::fromValue(n);
        return list;
    }
    // Opens the picker by its notification, without calling the line directly. The rect is in the
    // coordinates of the view sent along, here the tree, and the view travels as a bare pointer,
    // so it must be alive during the post.
    void openPicker(const QList<std::shared_ptr<CvBookNote>> &notes)
    {
        fnd::NotificationCenter::defaultCenter().post(notif::kChangeNoteColor, nullptr,
            { { "notes", noteList(notes) }, { "rect", QRectF(100, 100, 10, 10) },
                { "view", QVariant::fromValue(static_cast<void *>(tree.get())) } });
    }
    // Tests call the delegate in place of a user choosing in the picker. It is null before a
    // picker has been made, so they assert on it first.
    NEOColorPickerViewControllerDelegate *pickerDelegate() const
    {
        return picker ? picker->delegate() : nullptr;
    }

    std::shared_ptr<GestureHost> gestures;
    std::shared_ptr<NEOColorPickerBaseViewController> picker;
    std::shared_ptr<ui::Window> window;
    // A window point inside the column that a test's cards must leave free; with a card on it, the
    // empty-part gestures would go to that card.
    const QPointF empty { 1000, 700 };

private:
    // Seconds on the animation clock. Every helper that uses it moves it forward, so a later touch
    // is not stamped earlier than the one before.
    double m_time = 10;
};

} // namespace

// ---- Gestures -------------------------------------------------------------------------------------

TEST_F(NoteLineGesturesTest, AClickOnAnEmptyPartClosesTheEditorOrPopupOrTogglesTheBars)
{
    insert(QStringLiteral("Topic"), { { "topicid", "T1" }, { "localbookmd5", "B1" }, { "title", "T1" } });
    const auto n = store::recordCast<CvBookNote>(insert(QStringLiteral("BookNote"),
        { { "noteid", "E1" }, { "topicid", "T1" }, { "bookmd5", "B1" }, { "zindex", 0 },
            { "notetitle", "A title" }, { "startpage", 1 }, { "startpos", "10,10" },
            { "highlight_date", QDateTime::fromSecsSinceEpoch(1'700'000'000) } }));
    // The stored topic, the note and the notebook reported here all use T1, so the edited note
    // belongs to the chosen notebook.
    line->setNotebookPane([] {
        return NoteLineViewController::NotebookChoice { std::nullopt, QStringLiteral("T1") };
    });
    line->UpdateNoteline({ entry(n, 300), linkEntry("L1", 600) }, false);
    enum Open { Nothing, Editor, Popup };
    // Its handler does nothing: it serves just as the argument that handleTapGesture() takes.
    auto tapper = std::make_shared<ui::TapGestureRecognizer>([](ui::GestureRecognizer &) {});
    struct Case
    {
        const char *why;
        Open open;
        int review;
        QStringList posted;
        bool toggles;
    };
    // Each row expects one outcome of two: a cancel notification, or the bars toggling. With the
    // editor open, review mode 0 gives "CancelEditNote" and no toggle, while review mode 1 gives
    // the toggle and no notification.
    const Case cases[] = {
        { "nothing open: the bars", Nothing, 0, {}, true },
        { "the card editor closes", Editor, 0, { "CancelEditNote" }, false },
        { "during a review the editor stays and the bars toggle", Editor, 1, {}, true },
        { "a link popup closes", Popup, 0, { "CancelPopupLink" }, false },
        { "during a review the popup stays and the bars toggle", Popup, 1, {}, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        line->setReviewMode(c.review);
        if (c.open == Editor)
            fnd::NotificationCenter::defaultCenter().post(
                notif::kPopupEditNote, nullptr, { { "note", QVariant::fromValue(n) } });
        if (c.open == Popup)
            line->PopupLink({ { "linkKey", "L1" } });
        // Opening is asserted because the review rows expect the same result as the row with
        // nothing open. Without this check they would pass even if the editor or popup had failed
        // to appear.
        ASSERT_EQ(line->noteEditView() != nullptr, c.open == Editor);
        ASSERT_EQ(line->linkPopupView() != nullptr, c.open == Popup);
        gestures->asked.clear();
        // Recording starts after the opening, so the list holds just what the tap posts.
        PostRecorder posts({ "CancelEditNote", "CancelPopupLink" });
        // A popup takes the column into it and the editor's backdrop covers it: the column's tap
        // is asked for directly.
        if (c.open != Nothing)
            line->handleTapGesture(*tapper);
        else
            click(empty);
        QStringList names;
        // The recorder may add details after a notification's name; the first word is enough here.
        for (const QString &p : posts.take())
            names << p.section(' ', 0, 0);
        EXPECT_EQ(names, c.posted);
        EXPECT_EQ(gestures->asked.contains("toggleBar"), c.toggles);
        // In the review rows the editor or popup is still open at this point, so both are closed
        // by hand before the next row. The recorded posts have been taken already and are not
        // affected.
        line->CancelEditNote();
        line->CancelPopupLink();
        line->setReviewMode(0);
        wait(2); // the editor and the popup slide out
    }
}

TEST_F(NoteLineGesturesTest, DoubleClicksAndLongPressesOnEmptyPartsMakeAPageNoteThatOpensForTyping)
{
    // P1 is both the note the host hands out and one of the cards listed below. A new page note
    // can open for typing only through a card, so it must be in the listing.
    const auto n1 = note("N1"), made = note("P1");
    gestures->pageNote = made;
    enum Place { Empty, Card, IncButton, DecButton };
    struct Case
    {
        const char *why;
        Place place;
        bool longPress;
        bool makesNote;
    };
    const Case cases[] = {
        { "a double click on an empty part", Empty, false, true },
        { "a long press on an empty part", Empty, true, true },
        { "a double click on a card's frame is the card's", Card, false, false },
        { "a long press on a card's frame is the card's", Card, true, false },
        { "a double click on a width button is the button's", IncButton, false, false },
        { "a double click on the other width button", DecButton, false, false },
        { "a long press on a width button is the button's", IncButton, true, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // The reader lists the cards again after each gesture's editing.
        line->UpdateNoteline({ entry(n1, 300), entry(made, 100) }, false);
        const QPointF at = c.place == Empty ? empty
            : c.place == Card               ? centreOf(card("N1")->noteFrameView())
            : c.place == IncButton          ? centreOf(line->incWidthBtn())
                                            : centreOf(line->decWidthBtn());
        // A width kept from an earlier row's button must not carry over into this one.
        defaults().removeObjectForKey(NoteLineViewController::kNotelineWidthKey);
        gestures->asked.clear();
        c.longPress ? longPress(at) : click(at, 2);
        // Built with the same number formatting as the host's log, so a card's or button's centre
        // with fractions still compares equal.
        const QString asked = QStringLiteral("addPageNote %1,%2").arg(at.x()).arg(at.y());
        EXPECT_EQ(gestures->asked.contains(asked), c.makesNote) << gestures->asked.join(", ").toStdString();
        EXPECT_EQ(line->editingFootNoteView(), nullptr) << "typing waits for the reader's listing";
        // Half a second is the whole delay before typing starts. In the rows where no note is
        // made, the same wait shows that nothing was scheduled.
        wait(0.5);
        EXPECT_EQ(line->editingFootNoteView(), c.makesNote ? card("P1") : nullptr)
            << "the new note's card opens for typing";
        // Ends the typing so that the next row begins with no card in editing; its first null
        // check depends on that.
        line->setEditingFootNoteView(nullptr);
        wait(1);
    }
}

TEST_F(NoteLineGesturesTest, ALongPressOpensItsNewPageNoteForTypingHalfASecondLater)
{
    const auto made = note("P1");
    gestures->pageNote = made;
    line->UpdateNoteline({ entry(made, 300) }, false); // the reader lists it
    // The press lasts a second on the animation clock alone, so none of the half second has passed
    // when it returns. The waits of 0.4 and 0.1 seconds then add up to exactly 500 milliseconds.
    longPress(empty);
    ASSERT_TRUE(gestures->asked.contains(QStringLiteral("addPageNote %1,%2").arg(empty.x()).arg(empty.y())));
    wait(0.4);
    EXPECT_EQ(line->editingFootNoteView(), nullptr) << "not yet";
    wait(0.1);
    EXPECT_EQ(line->editingFootNoteView(), card(made->noteid()));

    // Where the reader makes no note, nothing opens.
    line->setEditingFootNoteView(nullptr);
    wait(1);
    gestures->pageNote = nullptr;
    gestures->asked.clear();
    longPress(empty);
    // Shows that the press did reach the host. The null check at the end then proves that a
    // refused note opens nothing, not that the gesture was missed.
    ASSERT_FALSE(gestures->asked.isEmpty());
    wait(1);
    EXPECT_EQ(line->editingFootNoteView(), nullptr);
}

// ---- Colours --------------------------------------------------------------------------------------

TEST_F(NoteLineGesturesTest, ThePickerOpensFromTheRectWithTheFirstNotesColourAndFill)
{
    // The two characters after the prefix are the fill digit and the colour index in hexadecimal:
    // "2c" is fill 2 and colour 12. The picker counts its styles one higher, so fill 2 is selected
    // as style 3.
    const auto n = styled("N1", "tarnel-annotation2c");
    openPicker({});
    EXPECT_EQ(line->popover(), nullptr) << "no notes: no picker";
    openPicker({ n });
    ASSERT_NE(line->popover(), nullptr);
    EXPECT_TRUE(line->popover()->isPopoverVisible());
    EXPECT_EQ(line->popover()->popoverContentSize(), QSizeF(340, 396));
    EXPECT_EQ(picker->selectedStyle(), 3) << "the fill digit + 1";
    EXPECT_EQ(picker->selectedColor(), toQColor(CvBookNote::colorFromIndex(12)));
    EXPECT_EQ(pickerDelegate() != nullptr, true);
    // Cancelling makes the line drop its popover, though the fixture still holds the picker
    // controller.
    pickerDelegate()->colorPickerViewControllerDidCancel(picker.get());
    EXPECT_EQ(line->popover(), nullptr);
}

TEST_F(NoteLineGesturesTest, ThePickerPointsAtItsRectAndATapBesideItClosesIt)
{
    openPicker({ styled("N1", "tarnel-annotation2c") });
    ASSERT_NE(line->popover(), nullptr);
    // This is a reference into the open popover, so what is needed from it is read before the
    // click that closes it.
    const ui::PopoverPlacement &placement = line->popover()->popover()->placement();
    // The rect was posted in the tree's coordinates, but the placement is worked out in the
    // window's.
    const QRectF anchor = tree->convertRectTo(QRectF(100, 100, 10, 10), nullptr);
    EXPECT_EQ(placement,
        ui::PopoverPlacement::fromRect(
            anchor, QSizeF(340, 396), ui::PopoverArrowDirectionAny, window->bounds().size()))
        << "pointing at the rect, not centred as a dialog";

    // On the cover, below the picker when there is room, else above it.
    const QRectF bounds = window->bounds();
    // Taps 30 points away from the picker. Asking for 40 points of room below keeps that tap at
    // least 10 points inside the window's lower edge.
    const QPointF beside = placement.frame.bottom() + 40 < bounds.bottom()
        ? QPointF(placement.frame.center().x(), placement.frame.bottom() + 30)
        : QPointF(placement.frame.center().x(), placement.frame.top() - 30);
    click(beside);
    EXPECT_EQ(line->popover(), nullptr) << "the closed picker is forgotten";
    openPicker({ styled("N1", "tarnel-annotation2c") });
    ASSERT_NE(line->popover(), nullptr);
    EXPECT_TRUE(line->popover()->isPopoverVisible()) << "it opens again";
}

TEST_F(NoteLineGesturesTest, RecolouringSeveralNotesKeepsEachFillAndLeavesTheDefaultStyle)
{
    // Four colour indexes, newest first. Index 10 is not among them, so choosing it later adds it
    // at the front and pushes out the 9 at the end, which keeps the length at four.
    defaults().setObject(QVariantList { 5, 0, 2, 9 }, kQueueKey);
    // Three forms of style: "13" is fill 1 with colour 3, "2" is colour 2 with no fill digit, and
    // "0f" is fill 0 with colour 15.
    const auto a = styled("A", "tarnel-annotation13");
    const auto b = styled("B", "tarnel-annotation2");
    const auto c = styled("C", "tarnel-annotation0f");
    openPicker({ a, b, c });
    ASSERT_NE(pickerDelegate(), nullptr);
    PostRecorder posts({ "RefreshAfterDBChange", "UpdateColorQueueMenu" });
    pickerDelegate()->colorPickerViewControllerDidChangeColor(
        picker.get(), toQColor(CvBookNote::colorFromIndex(10)));
    // Just the last hexadecimal digit changes, to a for index 10: "13" becomes "1a", "2" becomes
    // "a" and "0f" becomes "0a". Fill 0 and a missing fill digit are different styles and must
    // stay apart.
    EXPECT_EQ(a->highlight_style(), "tarnel-annotation1a");
    EXPECT_EQ(b->highlight_style(), "tarnel-annotationa") << "no fill stays no fill";
    EXPECT_EQ(c->highlight_style(), "tarnel-annotation0a");
    EXPECT_FALSE(defaults().objectForKey(kDefaultStyleKey).isValid()) << "several notes set no default";
    // The order counts: the queue menu is told first, then one refresh covers the three notes
    // together.
    EXPECT_EQ(posts.take(),
        QStringList({ "UpdateColorQueueMenu", "RefreshAfterDBChange changed=1 noupdate=true topicid=T1" }))
        << "no note named";
    EXPECT_EQ(defaults().objectForKey(kQueueKey).toList(), QVariantList({ 10, 5, 0, 2 }))
        << "new at the front";

    // Index 2 is already last in the queue. It is not moved to the front, and as the queue stays
    // the same, no menu update is posted.
    pickerDelegate()->colorPickerViewControllerDidChangeColor(
        picker.get(), toQColor(CvBookNote::colorFromIndex(2)));
    EXPECT_EQ(defaults().objectForKey(kQueueKey).toList(), QVariantList({ 10, 5, 0, 2 }))
        << "a queued colour keeps the order";
    EXPECT_EQ(posts.take(), QStringList({ "RefreshAfterDBChange changed=1 noupdate=true topicid=T1" }));

    // This colour matches none of the palette's, so it has no index to write. The note keeps the
    // "12" from the choice before, and nothing is posted.
    pickerDelegate()->colorPickerViewControllerDidChangeColor(picker.get(), QColor(1, 2, 3));
    EXPECT_EQ(a->highlight_style(), "tarnel-annotation12") << "a colour outside the sixteen changes nothing";
    EXPECT_TRUE(posts.take().isEmpty());

    QString undone;
    const auto id = fnd::NotificationCenter::defaultCenter().addHandler(notif::kRefreshAfterUndoRedo, nullptr,
        [&](const fnd::Notification &n) { undone = n.value(QStringLiteral("action")).toString(); });
    // One undo takes back the choice of colour 2, returning the notes to colour 10. That also
    // shows the refused colour added no undo step of its own, or this call would have used it up.
    CvUndoManager::sharedInstance()->undo();
    // The handler writes to a local variable by reference, so it has to be removed before the test
    // returns.
    fnd::NotificationCenter::defaultCenter().removeObserverById(id);
    EXPECT_EQ(undone, "changeNoteStyle");
    EXPECT_EQ(a->highlight_style(), "tarnel-annotation1a") << "one step for all three";
    EXPECT_EQ(c->highlight_style(), "tarnel-annotation0a");
}

TEST_F(NoteLineGesturesTest, OneNotesStyleBecomesTheDefaultAndTheFirstFillStyleDropsTheFillDigit)
{
    const auto a = styled("A", "tarnel-annotation13");
    openPicker({ a });
    ASSERT_NE(pickerDelegate(), nullptr);
    PostRecorder posts({ "RefreshAfterDBChange" });
    pickerDelegate()->colorPickerViewControllerDidChangeColor(
        picker.get(), toQColor(CvBookNote::colorFromIndex(4)));
    // Fill 1 is kept while colour 3 becomes 4. With a single note the same string is also stored
    // as the default style.
    EXPECT_EQ(a->highlight_style(), "tarnel-annotation14");
    EXPECT_EQ(defaults().stringForKey(kDefaultStyleKey), "tarnel-annotation14");
    const QStringList posted = posts.take();
    ASSERT_EQ(posted.size(), 1);
    EXPECT_TRUE(posted.first().contains("note=")) << "the one note is named";

    struct Case
    {
        int style;
        const char *expected;
    };
    // The picker's style is one more than the fill digit: style 3 writes fill 2, giving "24",
    // while style 0 writes no digit and leaves "4". The colour stays 4 in both cases.
    for (const Case &c : { Case { 0, "tarnel-annotation4" }, Case { 3, "tarnel-annotation24" } }) {
        SCOPED_TRACE(c.style);
        pickerDelegate()->colorPickerViewControllerDidChangeStyle(picker.get(), c.style);
        EXPECT_EQ(a->highlight_style(), c.expected);
        EXPECT_EQ(defaults().stringForKey(kDefaultStyleKey), c.expected);
    }
}

// ---- Drops ----------------------------------------------------------------------------------------

TEST_F(NoteLineGesturesTest, ADropOnTheColumnGoesToANewPageNoteAndWithoutOneNothingIsPosted)
{
    QMimeData text;
    text.setText(QStringLiteral("dropped words"));
    const QVariantMap info = ui::DragInfo::make(&text, empty, Qt::CopyAction, false);
    // The column names itself as the target for text, even with no card under the point. The last
    // drop card stays null, which is how this differs from a drag over a card.
    ASSERT_EQ(line->checkDragging(info), line.get());
    EXPECT_EQ(line->notelineView()->layer()->borderWidth(), 1.5) << "the column marks itself";
    EXPECT_EQ(line->lastDropFootNote(), nullptr);

    PostRecorder posts({ "DragToNote" });
    // The host's page note is still null here, so the line is refused one. The drop fails without
    // a notification, yet the border must go all the same.
    EXPECT_FALSE(line->performDragOperation(info)) << "no page under the drop";
    EXPECT_TRUE(posts.take().isEmpty());
    EXPECT_EQ(line->notelineView()->layer()->borderWidth(), 0);

    gestures->pageNote = note("P1");
    QVariantMap fromSelection = info;
    // This entry describes the incoming drag and must not be passed on: the notification for the
    // new note is expected without it.
    fromSelection.insert(QStringLiteral("draggingFromSelection"), true);
    QVariantMap dropped;
    // The handler runs inside performDragOperation(), so its copy of the user info can be read as
    // soon as that call returns.
    const auto id = fnd::NotificationCenter::defaultCenter().addHandler(
        notif::kDragToNote, nullptr, [&](const fnd::Notification &n) { dropped = n.userInfo(); });
    EXPECT_TRUE(line->performDragOperation(fromSelection));
    fnd::NotificationCenter::defaultCenter().removeObserverById(id);
    EXPECT_EQ(dropped.value("note").value<std::shared_ptr<CvBookNote>>(), gestures->pageNote);
    EXPECT_FALSE(dropped.contains("draggingFromSelection"));
    EXPECT_EQ(gestures->asked.last(), QStringLiteral("addPageNote %1,%2").arg(empty.x()).arg(empty.y()));
}

TEST_F(NoteLineGesturesTest, ANoteLinkOverAnEmptyPartDrawsNoBorderAndOutsideTheColumnNothingAnswers)
{
    std::unique_ptr<QMimeData> link(ui::Pasteboard::mimeDataForItems(
        { QVariantMap { { ui::PasteboardType::kNoteLink, QByteArray("N9") } } }));
    const QVariantMap overEmpty = ui::DragInfo::make(link.get(), empty, Qt::CopyAction, true);
    // A note link needs a card to land on. Text at this same point is accepted, because a new page
    // note can be made for it, but a link is refused and the column stays unmarked.
    EXPECT_EQ(line->checkDragging(overEmpty), nullptr) << "no card, no editor";
    EXPECT_EQ(line->notelineView()->layer()->borderWidth(), 0);

    QMimeData text;
    text.setText(QStringLiteral("words"));
    EXPECT_EQ(line->checkDragging(ui::DragInfo::make(&text, { 400, 300 }, Qt::CopyAction, false)), nullptr)
        << "over the reader, outside the column";
}

TEST_F(NoteLineGesturesTest, ANoteLinkOverACardMarksThatCardAndTheDropGoesToItsNote)
{
    line->UpdateNoteline({ entry(note("N1"), 300), entry(note("N2"), 600) }, false);
    std::unique_ptr<QMimeData> link(ui::Pasteboard::mimeDataForItems(
        { QVariantMap { { ui::PasteboardType::kNoteLink, QByteArray("revuvivudivud://note/N9") } } }));
    // Looks the card up on each call and aims at the centre of its frame, so one link can be moved
    // from card to card.
    auto over = [&](const QString &key) {
        return ui::DragInfo::make(link.get(), centreOf(card(key)->noteFrameView()), Qt::CopyAction, true);
    };
    ASSERT_EQ(line->checkDragging(over("N1")), line.get());
    EXPECT_TRUE(card("N1")->dropMarked());
    EXPECT_EQ(line->lastDropFootNote(), card("N1"));
    EXPECT_EQ(line->notelineView()->layer()->borderWidth(), 0) << "the card is marked, not the column";

    // The drag goes straight from one card to the other with no exitDragging() between them, so
    // checkDragging() itself has to clear the first card's mark.
    ASSERT_EQ(line->checkDragging(over("N2")), line.get());
    EXPECT_FALSE(card("N1")->dropMarked()) << "the card the drag left ends its mark";
    EXPECT_TRUE(card("N2")->dropMarked());

    line->exitDragging(over("N2"));
    EXPECT_FALSE(card("N2")->dropMarked());
    // Leaving must forget the card as well as unmark it, or a later drop could still be sent to a
    // card the drag has left.
    EXPECT_EQ(line->lastDropFootNote(), nullptr);

    // The exit above cleared the target, so the drag enters the card again before it is dropped.
    ASSERT_EQ(line->checkDragging(over("N2")), line.get());
    QVariantMap dropped;
    const auto id = fnd::NotificationCenter::defaultCenter().addHandler(
        notif::kDragToNote, nullptr, [&](const fnd::Notification &n) { dropped = n.userInfo(); });
    EXPECT_TRUE(line->performDragOperation(over("N2")));
    fnd::NotificationCenter::defaultCenter().removeObserverById(id);
    // The notification names the note of the card under the drop, N2, and not the linked note N9.
    EXPECT_EQ(dropped.value("note").value<std::shared_ptr<CvBookNote>>()->noteid(), "N2");
    EXPECT_TRUE(gestures->asked.isEmpty()) << "no page note for a drop on a card";
    EXPECT_FALSE(card("N2")->dropMarked());
}
