// The launched application's root shows the wait display that the card editor asks for while a
// note service imports notes into the shown note, over the card editor itself.
#include "app/AppDelegate.h"
#include "app/CvUIProgressDisplay.h"
#include "app/CvUIRootViewController.h"
#include "app/RovudozevAppDelegate.h"
#include "model/AppStoreServices.h"
#include "model/CvBookNote.h"
#include "model/ModelNotifications.h"
#include "notes/NoteEditView.h"
#include "notes/NoteLineViewController.h"
#include "notes/NotesNotifications.h"
#include "notes/comments/CommentsNotifications.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/store/Context.h"
#include "platform/store/Record.h"
#include "platform/uikit/HostWidget.h"
#include "platform/uikit/ProgressHud.h"
#include "platform/uikit/ViewController.h"
#include "study/CvUIDetailViewController.h"
#include "study/CvUIRidovezuzeController.h"
#include "support/TestHome.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Builds the launched application with its panes ready, so that a test can post a notification and
// look at the result at once.
class CardEditorWaitDisplayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window.resize(1200, 900);
        host->resize(1200, 900);
        delegate.applicationDidFinishLaunching();
        ASSERT_TRUE(delegate.rovudozevApp());
        // Called directly so that the reader pane exists when the next line asks for it, without
        // waiting for the event loop.
        delegate.rovudozevApp()->applicationDidFinishLaunching();
        pane = delegate.rovudozevApp()->readerController();
        ASSERT_TRUE(pane);
    }
    // Closes the card editor while the application still exists. The fixture's members are
    // destroyed only after this, also when a test stopped at a failed ASSERT.
    void TearDown() override { fnd::NotificationCenter::defaultCenter().post(notif::kCancelEditNote); }

    QWidget window;
    ui::HostWidget *host = new ui::HostWidget(&window);
    // Declared after the window and the host because it is given both, so it is also destroyed
    // before them.
    AppDelegate delegate { &window, host, QString::fromStdString(vltest::makeTempDir("data")) };
    // Borrowed from the application, which owns the pane.
    CvUIDetailViewController *pane = nullptr;
};

} // namespace

TEST_F(CardEditorWaitDisplayTest, ANoteServiceImportShowsTheWaitDisplayOverTheCardEditor)
{
    // The note and the notebook are tied together only by the id "T1", which the notebook pane
    // below must answer with too.
    auto context = delegate.storeServices()->managedObjectContext();
    context->insertNewObject(QStringLiteral("Topic"))
        ->setValue(QStringLiteral("topicid"), QStringLiteral("T1"));
    auto note = context->insertNewObject(QStringLiteral("BookNote"));
    note->setValue(QStringLiteral("noteid"), QStringLiteral("N1"));
    note->setValue(QStringLiteral("topicid"), QStringLiteral("T1"));
    note->setValue(QStringLiteral("zindex"), 0);
    NoteLineViewController &line = *pane->fNoteLineController;
    line.setNotebookPane([] { return NoteLineViewController::NotebookChoice { {}, QStringLiteral("T1") }; });
    pane->view()->setFrame(QRectF(0, 0, 1000, 800));
    auto &center = fnd::NotificationCenter::defaultCenter();
    center.post(notif::kPopupEditNote, nullptr,
        { { QStringLiteral("note"), QVariant::fromValue(store::recordCast<CvBookNote>(note)) } });
    // Fetched after the post, since the note line makes its editor when a note is opened for
    // editing.
    NoteEditView *editor = line.noteEditView();
    ASSERT_TRUE(editor);
    // Set before addEvernote() asks for a chooser. A plain view controller takes its place, so no
    // note service is needed.
    delegate.rovudozevApp()->ridovezuzeController()->setNoteServiceChooserMaker(
        [] { return std::make_shared<ui::ViewController>(); });
    editor->addEvernote();
    ASSERT_TRUE(editor->popover()) << "the note service's chooser is the editor's popover";

    // One id in the list is enough to start the wait. The display is read straight after, so it
    // has to be up when post() returns.
    center.post(notif::kImportNotesFromEvernote, nullptr,
        { { QStringLiteral("notelist"), QVariantList { QStringLiteral("e1") } } });
    CvUIRootViewController *root = delegate.rovudozevApp()->rootViewController();
    ASSERT_TRUE(root);
    ui::ProgressHud *hud = root->progressDisplay()->HUD();
    ASSERT_TRUE(hud) << "the wait display shows";
    // The parent view is what matters here: a display placed on the root's own view would fail
    // this check.
    EXPECT_EQ(hud->superview(), editor) << "over the card editor";

    // The test ends the import itself with a successful result, and the display must be gone when
    // this post returns.
    center.post(notif::kEvernoteImportFinished, nullptr, { { QStringLiteral("importOK"), true } });
    EXPECT_FALSE(root->progressDisplay()->HUD()) << "and goes when the import ends";
}
