// The reader's view of the application: what it asks while the note line holds no card editor.
#include "app/AppDelegate.h"
#include "app/AppReaderHost.h"
#include "app/RovudozevAppDelegate.h"
#include "notes/NoteLineViewController.h"
#include "platform/uikit/HostWidget.h"
#include "study/CvUIDetailViewController.h"
#include "support/TestHome.h"

#include <QWidget>
#include <gtest/gtest.h>

TEST(AppReaderHost, NoCardEditorMeansNoNotePopup)
{
    QWidget window;
    auto *host = new ui::HostWidget(&window);
    window.resize(800, 600);
    host->resize(800, 600);
    AppDelegate delegate(&window, host, QString::fromStdString(vltest::makeTempDir("data")));
    delegate.applicationDidFinishLaunching();
    ASSERT_TRUE(delegate.rovudozevApp());
    // The panes are built a moment after the launch; the test builds them at once.
    delegate.rovudozevApp()->applicationDidFinishLaunching();
    CvUIDetailViewController *pane = delegate.rovudozevApp()->readerController();
    ASSERT_TRUE(pane);
    ASSERT_FALSE(pane->fNoteLineController->noteEditView()) << "the note line makes its editor on demand";

    // A new highlight asks this before it opens its menu; the answer must not need an editor.
    EXPECT_FALSE(AppReaderHost(delegate).notePopupShown());
}
