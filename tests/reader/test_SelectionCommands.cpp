// The selection's commands on their own, over a stand-in reader with no PDF open and a focus note
// of the store: with nothing selected the selection's commands hand nothing on, deleting the focus
// note takes it out of the store and the focus, and a delete question answered after the commands
// went deletes nothing.
#include "reader/SelectionCommands.h"

#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/EditCommit.h"
#include "model/ModelTestSupport.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/Notification.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/pasteboard/Pasteboard.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/Window.h"
#include "reader/ReaderHosts.h"
#include "reader/SelectionModel.h"

#include <gtest/gtest.h>

namespace {

// A reader without an open PDF whose view sits in a window and whose focus note the test sets.
struct StandInReader : SelectionCommands::Reader
{
    // With no PDF handle and no text document there is nothing a selection could be read from,
    // which is the state these tests run in.
    PdfModel *pdfHandle() const override { return nullptr; }
    pdfkit::PdfDocument *textDocument() const override { return nullptr; }
    ui::View *view() const override { return shownView.get(); }
    QPointF menuPoint(const SelectionPieces &, bool *) const override { return { -1, -1 }; }
    void highlight(const QVariant &) override { }
    void appendComment(const QVariant &) override { }
    // Read through the shared slot at each call, so a test can change the focus note after the
    // reader has moved into the commands.
    std::shared_ptr<CvBookNote> focusNote() const override { return *focus; }
    // Empties the slot but keeps the slot itself, so the test sees the drop as a null *focus.
    void dropFocusNote() override { focus->reset(); }
    // The notebook storedNote() saves its notes in, so the focus note belongs to the reader's
    // notebook.
    QString topicId() const override { return QStringLiteral("T1"); }
    bool isBareHighlight(const CvBookNote &) const override { return true; }
    QList<PDFPageView *> pageViews() const override { return {}; }
    void reloadHighlights() override { }
    void closeDrawingEditor() override { }
    void cancelLasso() override { }
    // Keeps the last message only; an empty string means no alert was shown.
    void showAlert(const QString &message) override { *alert = message; }
    std::shared_ptr<CvBookNote> noteUnderSelection() const override { return nullptr; }
    void highlightAlone() override { }
    bool isNoteEditable(const CvBookNote *) const override { return true; }
    bool autoDictionary() const override { return false; }
    ui::View *menuAnchorView() const override { return shownView.get(); }
    QRectF lastMenuRect() const override { return {}; }
    void showDefinition(const QString &, const QRectF &) override { }
    void closeDefinition() override { }
    bool isActiveReader() const override { return true; }

    std::shared_ptr<ui::View> shownView;
    // The outer pointer is the slot shared with the test, the inner one the note in it. The slot
    // must be set before the commands ask for the focus note, because it is dereferenced
    // unchecked.
    std::shared_ptr<std::shared_ptr<CvBookNote>> focus;
    std::shared_ptr<QString> alert;
};

class SelectionCommandsTest : public modeltest::StoreTest
{
protected:
    void SetUp() override
    {
        modeltest::StoreTest::SetUp();
        fnd::Clock::setManual(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
        window = std::make_shared<ui::Window>(QRectF(0, 0, 800, 1000));
        view = std::make_shared<ui::View>(QRectF(0, 0, 800, 1000));
        // The view has to sit in a window for the delete question to be asked; the third test
        // takes it out to show the other case.
        window->addSubview(view);
        // The commands take ownership of the reader. The test keeps its hold on the focus and the
        // alert through the shared pointers copied in here.
        auto reader = std::make_unique<StandInReader>();
        reader->shownView = view;
        reader->focus = focus;
        reader->alert = alert;
        commands = std::make_shared<SelectionCommands>(std::move(reader), selection, hosts, &tag);
        // The empty name lets every notification through that is posted for &tag, so posted
        // records names in the order they were sent.
        fnd::NotificationCenter::defaultCenter().addObserver(static_cast<const void *>(this), {}, &tag,
            [this](const fnd::Notification &n) { posted << n.name(); });
    }
    void TearDown() override
    {
        // The observer captures this fixture, so it is removed before anything it could be called
        // for is taken down.
        fnd::NotificationCenter::defaultCenter().removeObserver(static_cast<const void *>(this));
        // The stand-in reader goes with the commands: what they left waiting for the reader goes
        // too, as a real reader cancels its delayed calls when it dies (a later test's event loop
        // would otherwise run them against the freed stand-in).
        fnd::DelayedCalls::cancelAll(static_cast<const void *>(&tag));
        // A question a test left open is answered with -1, not with 0, the button the third test
        // presses, and while the commands are still there to name it.
        if (commands && commands->deleteNoteAlert())
            commands->deleteNoteAlert()->dismissWithButtonIndex(-1);
        commands.reset();
        view->removeFromSuperview();
        fnd::Clock::setSystem();
        modeltest::StoreTest::TearDown();
    }
    // A note of notebook T1, saved.
    std::shared_ptr<CvBookNote> storedNote(const QString &noteid)
    {
        // The insert lies between opening the edit and committing it, so the note is in the store
        // when this returns and noteOnDisk() finds it.
        EditCommit edit;
        auto note = store::recordCast<CvBookNote>(insert(QStringLiteral("BookNote"),
            { { QStringLiteral("noteid"), noteid }, { QStringLiteral("topicid"), QStringLiteral("T1") },
                { QStringLiteral("startpage"), 1 }, { QStringLiteral("endpage"), 1 } }));
        edit.commit();
        return note;
    }

    // Only its address matters: it marks the sender of the notifications and the target of the
    // delayed calls.
    const char tag = 0; // the reader the commands post for
    SelectionModel selection;
    ReaderHosts hosts;
    // Made together with the fixture, so that SetUp() and a test that builds a second reader hand
    // out the same slot.
    std::shared_ptr<std::shared_ptr<CvBookNote>> focus = std::make_shared<std::shared_ptr<CvBookNote>>();
    std::shared_ptr<QString> alert = std::make_shared<QString>();
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::View> view;
    std::shared_ptr<SelectionCommands> commands;
    QStringList posted;
};

TEST_F(SelectionCommandsTest, WithNoBookOpenNothingIsSelectedAndTheSelectionsCommandsHandNothingOn)
{
    // Puts known text on the pasteboard, so that a copy of nothing would show as a changed or
    // emptied string.
    ui::Pasteboard::generalPasteboard()->setString(QStringLiteral("kept"));
    EXPECT_TRUE(commands->isSelectionEmpty());
    EXPECT_TRUE(commands->selectionData().isEmpty());
    // Null and not merely empty: with no book open there is no text at all.
    EXPECT_TRUE(commands->selectionText().isNull());
    EXPECT_TRUE(commands->textAroundSelectionPiece().isNull());
    EXPECT_TRUE(commands->selectionImage().isNull());
    commands->copySelection({});
    commands->shareSelection({});
    commands->speechText({});
    commands->dragDrop({});
    EXPECT_EQ(ui::Pasteboard::generalPasteboard()->string(), "kept");
    EXPECT_TRUE(posted.isEmpty()) << posted.join(',').toStdString();
    EXPECT_TRUE(alert->isEmpty()) << "no selection is no empty selection: no alert";
}

TEST_F(SelectionCommandsTest, DeletingTheFocusNoteTakesItOutOfTheStoreAndTheFocus)
{
    const auto note = storedNote(QStringLiteral("N1"));
    // Makes sure the note really was stored; otherwise its absence after the deletion would prove
    // nothing.
    ASSERT_NE(noteOnDisk(QStringLiteral("N1")), nullptr);
    commands->delFocusNote();
    EXPECT_TRUE(posted.isEmpty()) << "without a focus note nothing happens";

    *focus = note;
    // Nothing is selected, so the highlight to delete is the focus note. It leaves the store and
    // the focus, and the two notifications follow in the order checked below.
    commands->delHighlight({});
    EXPECT_EQ(*focus, nullptr);
    EXPECT_EQ(noteOnDisk(QStringLiteral("N1")), nullptr);
    EXPECT_EQ(posted, QStringList({ "ReloadDigestNotes", "RefreshAfterDBChange" }));
}

TEST_F(SelectionCommandsTest, TheDeleteQuestionAnsweredAfterTheCommandsWentDeletesNothing)
{
    *focus = storedNote(QStringLiteral("N1"));
    commands->delayDelHighlight();
    // The test's own pointer keeps the question alive after the commands are destroyed, so it can
    // still be answered.
    const std::shared_ptr<ui::AlertController> alertShown = commands->deleteNoteAlert();
    ASSERT_NE(alertShown, nullptr);
    commands.reset();
    // The answer arrives with nobody left to carry it out: the note stays in the store and in the
    // focus.
    alertShown->dismissWithButtonIndex(0);
    EXPECT_NE(noteOnDisk(QStringLiteral("N1")), nullptr);
    EXPECT_NE(*focus, nullptr);

    // The second half uses new commands over the same focus note, but with a view that is in no
    // window. No question can be shown there, and the note is not deleted unasked either.
    view->removeFromSuperview();
    auto reader = std::make_unique<StandInReader>();
    reader->shownView = view;
    reader->focus = focus;
    reader->alert = alert;
    commands = std::make_shared<SelectionCommands>(std::move(reader), selection, hosts, &tag);
    commands->delayDelHighlight();
    EXPECT_EQ(commands->deleteNoteAlert(), nullptr) << "a reader in no window asks nothing";
    EXPECT_NE(noteOnDisk(QStringLiteral("N1")), nullptr);
}

TEST_F(SelectionCommandsTest, WithNoBookOpenTheSelectionMenuAllowsNothingAndItsCommandsChangeNothing)
{
    const char *const actions[] = { "copy:", "goWiki:", "goDictionary:", "speechText:", "highlight:",
        "highlightType2:", "setTitleHighlight:", "setEmphasisHighlight:", "noteHighlight:", "delHighlight:" };
    // The names are asked one by one, and a failure prints the name that was allowed.
    for (const char *action : actions)
        EXPECT_FALSE(commands->canPerformAction(QString::fromLatin1(action))) << action;

    *focus = storedNote(QStringLiteral("N1"));
    // A focus note is set on purpose: the commands must leave it alone too, not just the missing
    // selection.
    commands->setTitleHighlight({});
    commands->setEmphasisHighlight({});
    commands->setCommentHighlight({});
    commands->goDictionary({});
    commands->goWiki({}, true);
    EXPECT_TRUE(posted.isEmpty()) << posted.join(',').toStdString();
    // Read back from the store, so a title written there would show even if nothing was posted.
    EXPECT_TRUE(store::recordCast<CvBookNote>(noteOnDisk(QStringLiteral("N1")))->notetitle().isEmpty());
}

} // namespace
