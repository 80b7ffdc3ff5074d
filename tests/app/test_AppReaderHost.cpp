// The reader's view of the application: what it asks while the note line holds no card editor,
// and the voice recorder it opens on a new highlight.
#include "app/AppDelegate.h"
#include "app/AppReaderHost.h"
#include "app/RovudozevAppDelegate.h"
#include "base/views/CvUIPopoverController.h"
#include "model/AppStoreServices.h"
#include "model/CvBookNote.h"
#include "notes/NoteLineViewController.h"
#include "notes/comments/NotePopoverEditor.h"
#include "platform/store/Context.h"
#include "platform/uikit/HostWidget.h"
#include "platform/uikit/Popover.h"
#include "reader/BookViewController.h"
#include "study/CvUIDetailViewController.h"
#include "support/TestHome.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace {

// The launched application with its panes built (they follow the launch a moment later; the
// fixture builds them at once).
class AppReaderHostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window.resize(800, 600);
        host->resize(800, 600);
        delegate.applicationDidFinishLaunching();
        ASSERT_TRUE(delegate.rovudozevApp());
        delegate.rovudozevApp()->applicationDidFinishLaunching();
        pane = delegate.rovudozevApp()->readerController();
        ASSERT_TRUE(pane);
    }

    QWidget window;
    ui::HostWidget *host = new ui::HostWidget(&window);
    AppDelegate delegate { &window, host, QString::fromStdString(vltest::makeTempDir("data")) };
    CvUIDetailViewController *pane = nullptr;
};

} // namespace

TEST_F(AppReaderHostTest, NoCardEditorMeansNoNotePopup)
{
    ASSERT_FALSE(pane->fNoteLineController->noteEditView()) << "the note line makes its editor on demand";

    // A new highlight asks this before it opens its menu; the answer must not need an editor.
    EXPECT_FALSE(AppReaderHost(delegate).notePopupShown());
}

TEST_F(AppReaderHostTest, TheReadersVoiceHighlightOpensTheRecorderOnTheNoteAtTheReadersRect)
{
    auto reader = std::make_shared<BookViewController>();
    pane->setBookViewController(reader);
    ui::View *readerView = reader->view();
    ASSERT_TRUE(readerView);
    const auto note = store::recordCast<CvBookNote>(
        delegate.storeServices()->managedObjectContext()->insertNewObject(QStringLiteral("BookNote")));
    note->setNoteid(QStringLiteral("N1"));

    AppReaderHost(delegate).audioHighlight(note, readerView, QRectF(95, 195, 10, 10), -1);
    NotePopoverEditor &editor = NotePopoverEditor::shared();
    ASSERT_TRUE(editor.popover() && editor.popover()->isPopoverVisible()) << "the recorder shows";
    EXPECT_EQ(editor.note(), note);
    EXPECT_EQ(editor.currentNoteLinkIndex(), 0) << "a new recording goes after the note's items";
    const QRectF anchor = readerView->convertRectTo(QRectF(95, 195, 10, 10), nullptr);
    const QPointF tip = editor.popover()->popover()->placement().arrowTip;
    EXPECT_GE(tip.x(), anchor.left());
    EXPECT_LE(tip.x(), anchor.right()) << "the recorder points at the reader's rectangle";
    NotePopoverEditor::dismiss();
}
