// The reader's view of the application: what it asks while the note line holds no card editor,
// and the voice recorder it opens on a new highlight.
#include "app/AppDelegate.h"
#include "app/AppReaderHost.h"
#include "app/RovudozevAppDelegate.h"
#include "model/AppStoreServices.h"
#include "model/CvBookNote.h"
#include "notes/NoteLineViewController.h"
#include "platform/store/Context.h"
#include "platform/uikit/HostWidget.h"
#include "reader/BookViewController.h"
#include "study/CvUIDetailViewController.h"
#include "support/CallRecorder.h"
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

    vltest::CallRecorder calls;
    AppReaderHost(delegate).audioHighlight(note, readerView, QRectF(95, 195, 10, 10), -1);
    const QVariantMap info = calls.last("NotePopoverEditor::audioHighlight:view:target:popoverRect:index:");
    EXPECT_EQ(info.value("noteid"), QStringLiteral("N1"));
    EXPECT_EQ(info.value("view").value<void *>(), static_cast<void *>(readerView));
    EXPECT_EQ(info.value("target").value<void *>(), static_cast<void *>(reader.get()))
        << "the reader hears when the recording ends";
    EXPECT_EQ(info.value("popoverRect").toRectF(), QRectF(95, 195, 10, 10));
    EXPECT_EQ(info.value("index"), -1) << "a new recording";
}
