// A note card as drop target: it marks its frame while a drag is over it and hands the drop to
// the reader as DragToNote for its note; a link card takes no drop.
#include "model/ModelTestSupport.h"

#include "model/CvBookNote.h"
#include "model/ModelNotifications.h"
#include "notes/FootNoteView.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/pasteboard/DragInfo.h"
#include "platform/uikit/Layer.h"
#include "platform/uikit/Window.h"

#include <gtest/gtest.h>

namespace {

// The card sits straight in a window without a note line, because a drag needs only window
// coordinates and the card's own note.
class FootNoteViewDropTest : public modeltest::StoreTest
{
protected:
    std::shared_ptr<CvBookNote> note()
    {
        return store::recordCast<CvBookNote>(insert(QStringLiteral("BookNote"),
            { { "noteid", "CARDNOTE" }, { "topicid", "T1" }, { "notetitle", "card" } }));
    }
    // Besides the location it carries two more keys: draggingFromSelection, which must be gone
    // from the posted drop, and draggingLinkType, which must arrive unchanged.
    static QVariantMap dragAt(const QPointF &p)
    {
        return { { ui::DragInfo::kLocation, p }, { "draggingFromSelection", true },
            { "draggingLinkType", 2 } };
    }
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(QRectF(0, 0, 400, 400));
};

// The steps follow one drag after another: outside, over the card, away again, then over it once
// more and dropped. The mark must end both when the drag leaves and when it drops.
TEST_F(FootNoteViewDropTest, ANoteCardMarksItsFrameUnderTheDragAndPostsTheDropForItsNote)
{
    const auto n = note();
    auto card = std::make_shared<FootNoteView>(n, QRectF(100, 100, 300, 1));
    window->addSubview(card);
    // Drag locations are window points, so the frame is converted with a null target, which stands
    // for the window.
    const QRectF frame = card->noteFrameView()->convertRectTo(card->noteFrameView()->bounds(), nullptr);
    // Read before any drag has touched the card, so that the border after leaving can be compared
    // with the untouched one.
    const qreal plainWidth = card->noteFrameView()->layer()->borderWidth();

    EXPECT_EQ(card->checkDragging(dragAt(frame.topLeft() - QPointF(5, 5))), nullptr) << "outside the frame";
    EXPECT_FALSE(card->dropMarked());
    EXPECT_EQ(card->checkDragging(dragAt(frame.center())), card.get());
    EXPECT_TRUE(card->dropMarked());
    EXPECT_DOUBLE_EQ(card->noteFrameView()->layer()->borderWidth(), 1.5);
    card->exitDragging({});
    EXPECT_DOUBLE_EQ(card->noteFrameView()->layer()->borderWidth(), plainWidth) << "the border goes";

    QVariantMap posted;
    // The handler writes into the local map by reference, so it is removed again as soon as the
    // drop is done.
    auto token = fnd::NotificationCenter::defaultCenter().addHandler(
        notif::kDragToNote, nullptr, [&](const fnd::Notification &n) { posted = n.userInfo(); });
    // The earlier drag has left the card, so a new one has to enter it before the drop.
    card->checkDragging(dragAt(frame.center()));
    EXPECT_TRUE(card->performDragOperation(dragAt(frame.center())));
    fnd::NotificationCenter::defaultCenter().removeObserverById(token);
    EXPECT_FALSE(card->dropMarked());
    EXPECT_EQ(posted.value("note").value<std::shared_ptr<CvBookNote>>(), n);
    EXPECT_FALSE(posted.contains("draggingFromSelection"));
    EXPECT_EQ(posted.value("draggingLinkType"), 2) << "the rest of the drag info travels on";

    // A link card has no note to hand on, so it must refuse both the hover and a drop made
    // directly, even at the centre of its frame.
    NoteLineLink webLink;
    webLink.text = "a link";
    auto link = std::make_shared<FootNoteView>(webLink, QRectF(100, 200, 300, 1));
    window->addSubview(link);
    const QRectF linkFrame = link->noteFrameView()->convertRectTo(link->noteFrameView()->bounds(), nullptr);
    EXPECT_EQ(link->checkDragging(dragAt(linkFrame.center())), nullptr);
    EXPECT_FALSE(link->performDragOperation(dragAt(linkFrame.center())));
}

} // namespace
