// The pane's PDF export: the file it leaves in the private temporary folder (read back with qpdf,
// pdfinfo and pdftotext), the preview the reader pane presents and its Done and Save buttons, the
// outline and map images, and the share button.
#include "notebook/NotebookPaneFixture.h"

#include "base/views/CvUILabel.h"
#include "base/views/PdfPreviewController.h"
#include "model/CvModelTool.h"
#include "model/ModelNotifications.h"
#include "notebook/NotebookNotifications.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/ScrollView.h"
#include "platform/uikit/ViewRenderer.h"
#include "platform/uikit/Window.h"
#include "support/FakePdfRenderingServices.h"
#include "support/PopplerTools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace notebooktest;

namespace {

// Exports the shown outline or map and follows the result from the notifications through the file
// on disk to the preview. The window and the reader pane stand in for the workspace's
// surroundings, and the host is told to present on that pane. A case picks the view with openIn,
// runs exportNow, then closes the preview and calls fadeOut before it exports again. The animation
// clock is manual, so a dismissed preview stays presented until fadeOut moves that clock.
class NotebookPanePdfExportTest : public NotebookPaneTest
{
protected:
    void SetUp() override
    {
        NotebookPaneTest::SetUp();
        ASSERT_TRUE(vltest::hasPopplerTools()) << "poppler-utils is installed by scripts/install-deps";
        for (const QString &name : { notif::kWaitHUD, notif::kStopWaitHUD, notif::kOpenFileExport,
                 PdfPreviewController::kSavePdfFile })
            m_ids << fnd::NotificationCenter::defaultCenter().addHandler(
                name, nullptr, [this](const fnd::Notification &n) { posted << n; });
        window = std::make_shared<ui::Window>(QRectF(0, 0, 800, 800));
        readerPane = std::make_shared<ui::ViewController>();
        readerPane->view()->setFrame(window->bounds());
        window->addSubview(readerPane->sharedView());
        // The host gets a bare pointer, so the fixture's shared pointer has to keep the reader
        // pane alive for as long as the pane may present on it.
        host.presenter = readerPane.get();
        ui::AnimationClock::shared().setManual(true);
    }
    void TearDown() override
    {
        for (auto id : m_ids)
            fnd::NotificationCenter::defaultCenter().removeObserverById(id);
        // The pane is released here, while the reader pane and the window still exist; as members
        // they outlive TearDown.
        pane.reset();
        ui::AnimationClock::shared().setManual(false);
        NotebookPaneTest::TearDown();
    }

    // Mode 1 is the map and 0 the outline. The setting is written before the pane opens, so that
    // the pane starts in that view. Clearing the record last leaves just what the export itself
    // posts.
    void openIn(int mode)
    {
        fnd::UserDefaults::standardUserDefaults().setInteger(
            mode, NoteSearchViewController::kNoteViewModeKey);
        open(800);
        readerPane->view()->addSubview(workspace);
        posted.clear();
    }
    // The share of the export a person sees: the wait display, then the file 0.1 s later.
    QString exportNow()
    {
        pane->exportToPdf(nullptr);
        advance(100);
        // The path comes from the pane and doesn't prove that a file was written, so callers check
        // the disk or the preview themselves.
        return pane->pdfExportPath();
    }
    QStringList postedNames() const
    {
        QStringList names;
        for (const fnd::Notification &n : posted)
            names << n.name();
        return names;
    }
    void retitle(const QString &title)
    {
        CvModelTool::sharedInstance()->getTopicFromId("T1")->setTitle(title);
    }
    // The preview's fade ends.
    static void fadeOut()
    {
        // The jump of 10 outlasts the fade. Without it the presented controller would still be the
        // old preview.
        ui::AnimationClock &clock = ui::AnimationClock::shared();
        clock.advanceTo(clock.now() + 10);
    }
    PdfPreviewController *shownPreview() const
    {
        // The cast gives null both when nothing is presented and when the presented controller is
        // of another kind.
        return dynamic_cast<PdfPreviewController *>(readerPane->presentedViewController());
    }

    vltest::FakePdfRenderingServices services;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::ViewController> readerPane;
    QList<fnd::Notification> posted;
    QList<fnd::NotificationCenter::ObserverId> m_ids;
};

TEST_F(NotebookPanePdfExportTest, TheShownViewBecomesALetterSizedFileNamedByTheNotebookAndItsPreview)
{
    struct Case
    {
        const char *why;
        int mode;
        qreal foldScale; // 0: as the outline starts
        QString name;
    };
    // The outline's file name ends in its fold state: a scale of 1.5 gives _1 and 1.0 gives _0.
    // The map's name has no such ending.
    const QList<Case> cases {
        { "map", 1, 0, "MindMap_Trees.pdf" },
        { "outline folded", 0, 1.5, "Outline_Trees_1.pdf" },
        { "outline unfolded", 0, 1.0, "Outline_Trees_0.pdf" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        openIn(c.mode);
        if (c.foldScale > 0) {
            ASSERT_NE(pane->noteTableView(), nullptr);
            pane->noteTableView()->setFoldScale(c.foldScale);
        }
        const QString path = exportNow();
        EXPECT_EQ(path, QDir(fnd::StandardFolders::temporaryFolder()).filePath(c.name));
        EXPECT_EQ(postedNames(), QStringList({ notif::kWaitHUD, notif::kStopWaitHUD }));
        ASSERT_TRUE(QFileInfo::exists(path));
        EXPECT_FALSE(vltest::runPopplerTool("qpdf", { "--check", path }).startsWith("FAILED"));
        const QString info = vltest::runPopplerTool("pdfinfo", { path });
        // The width is held to 612 points, 8.5 inches at 72 points each, while the height is left
        // open because the outline pages go through this check too.
        EXPECT_TRUE(info.contains(QRegularExpression(R"(Page size:\s+612 x \d+)"))) << info.toStdString();
        const QString text = vltest::runPopplerTool("pdftotext", { path, "-" });
        EXPECT_TRUE(text.contains("Oak", Qt::CaseInsensitive) && text.contains("Elm", Qt::CaseInsensitive))
            << text.toStdString();

        PdfPreviewController *preview = shownPreview();
        ASSERT_NE(preview, nullptr) << "the reader pane presents the preview";
        EXPECT_EQ(preview, pane->pdfPreview());
        EXPECT_EQ(preview->path(), path);
        EXPECT_GE(preview->pageCount(), 1);
        EXPECT_EQ(preview->modalTransitionStyle(), ui::ModalTransitionStyle::CrossDissolve);
        // The press goes through the button's own event, so the link from button to closing is
        // tested as well as the closing.
        preview->doneButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
        fadeOut();
        EXPECT_EQ(shownPreview(), nullptr) << "Done closes it";
        EXPECT_EQ(pane->pdfPreview(), nullptr);
    }
}

TEST_F(NotebookPanePdfExportTest, AMapPageIsLetterSizedAndASecondExportReplacesTheFile)
{
    openIn(1);
    const QString path = exportNow();
    const QString info = vltest::runPopplerTool("pdfinfo", { path });
    EXPECT_TRUE(info.contains(QRegularExpression(R"(Page size:\s+612 x 792 pts)"))) << info.toStdString();
    // The first preview has to be gone before the second export can present its own.
    shownPreview()->done();
    fadeOut();
    note("n3", "Willow");
    // The pane is opened again after the note is added. The same path with Willow in its text
    // shows that the old file was replaced rather than kept or given a new name.
    openIn(1);
    ASSERT_EQ(exportNow(), path);
    EXPECT_TRUE(vltest::runPopplerTool("pdftotext", { path, "-" }).contains("Willow", Qt::CaseInsensitive));
}

TEST_F(NotebookPanePdfExportTest, AnyTitleNamesAFileInsideThePrivateFolder)
{
    openIn(1);
    // Both sides are compared as canonical paths, with links and parent steps resolved. A name
    // that climbed out of the folder would therefore show up as a different path.
    const QString folder = QDir(fnd::StandardFolders::temporaryFolder()).canonicalPath();
    // The titles cover a path separator, a step to the parent, 300 letters where a name may take
    // 255 bytes, control characters with a line break, and a title that is nothing but dots.
    for (const QString &title : { QStringLiteral("a/b"), QStringLiteral("../x"), QString(300, QChar('t')),
             QStringLiteral("ta\x01\x1f\nb"), QStringLiteral("..") }) {
        SCOPED_TRACE(title.left(20).toStdString());
        retitle(title);
        const QString path = exportNow();
        const QFileInfo file(path);
        ASSERT_TRUE(file.exists()) << path.toStdString();
        EXPECT_EQ(file.canonicalFilePath(), QDir(folder).filePath(file.fileName()));
        EXPECT_TRUE(file.fileName().startsWith("MindMap_"));
        EXPECT_FALSE(file.fileName().contains(QRegularExpression("[/\\x00-\\x1f]")));
        // The limit is counted in UTF-8 bytes, as file systems commonly do, and not in characters.
        EXPECT_LE(file.fileName().toUtf8().size(), 255);
        shownPreview()->done();
        fadeOut();
        // Removing the file keeps the next title from passing the existence check on a leftover of
        // the same name.
        QFile::remove(path);
    }
}

TEST_F(NotebookPanePdfExportTest, AFileThatCannotBeWrittenEndsTheWaitAndShowsNoPreview)
{
    openIn(1);
    // The pane can name its target before an export has run. A folder at that path can't be opened
    // for writing whatever rights the test's user has, which makes the failure dependable.
    const QString path = pane->pdfExportPath();
    QFile::remove(path);
    ASSERT_TRUE(QDir().mkpath(path)) << "a folder in the file's place";
    exportNow();
    // The stop notice has to come on failure too, or the wait display would stay up.
    EXPECT_EQ(postedNames(), QStringList({ notif::kWaitHUD, notif::kStopWaitHUD }));
    EXPECT_EQ(shownPreview(), nullptr);
    EXPECT_EQ(host.presentedFromReader, nullptr);
    // The folder has to go, or later exports to this path in the same process would fail as well.
    QDir(path).removeRecursively();
}

TEST_F(NotebookPanePdfExportTest, SaveClosesThePreviewAndHandsTheFileToTheLibrary)
{
    openIn(1);
    const QString path = exportNow();
    ASSERT_NE(shownPreview(), nullptr);
    // The export's own notices are dropped, so the record holds what the Save button causes.
    posted.clear();
    shownPreview()->saveButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    fadeOut();
    EXPECT_EQ(shownPreview(), nullptr);
    ASSERT_EQ(postedNames().count(PdfPreviewController::kSavePdfFile), 1);
    EXPECT_EQ(
        posted.at(postedNames().indexOf(PdfPreviewController::kSavePdfFile)).value("file").toString(), path);
}

TEST_F(NotebookPanePdfExportTest, ThePreviewShowsThePagesOfTheFile)
{
    openIn(1);
    exportNow();
    PdfPreviewController *preview = shownPreview();
    ASSERT_NE(preview, nullptr);
    // The scroll view is drawn on its own below, so the layout is brought up to date first.
    preview->view()->layoutIfNeeded();
    const QImage shot = ui::ViewRenderer().renderToImage(*preview->scrollView());
    // The page shows the map's dark text.
    int dark = 0;
    // Each comparison adds 0 or 1. Grey runs from 0 for black to 255 for white, so a blank white
    // image would count 0; more than 20 pixels below 100 means that something was drawn.
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            dark += qGray(shot.pixel(x, y)) < 100;
    EXPECT_GT(dark, 20);
    // A path with no file gives null instead of an empty preview.
    EXPECT_EQ(PdfPreviewController::open(QStringLiteral("/nonexistent.pdf"), nullptr), nullptr);
}

TEST_F(NotebookPanePdfExportTest, TheOutlineImageDrawsEachPageOfItsContentOnce)
{
    openIn(0);
    DigestTableView *table = pane->noteTableView();
    ASSERT_NE(table, nullptr);
    table->layoutIfNeeded();
    const qreal content = table->contentSize().height();
    ASSERT_GT(content, 0);
    struct Case
    {
        qreal pagesOfContent;
        int drawn;
    };
    // The expected count is the whole pages of content plus one: 0.5 gives 1, 2.5 gives 3, and an
    // exact 2.0 gives 3 as well.
    for (const Case &c : QList<Case> { { 0.5, 1 }, { 2.5, 3 }, { 2.0, 3 } }) {
        SCOPED_TRACE(c.pagesOfContent);
        // The frame's height is derived from the content, so the ratio holds whatever height the
        // rows have. For content of 500, a ratio of 2.5 makes a frame 200 high.
        table->setFrame(QRectF(0, 0, table->frame().width(), content / c.pagesOfContent));
        table->layoutIfNeeded();
        int drawn = 0;
        const QImage image = pane->renderDigestTableToImage(*table, &drawn);
        EXPECT_EQ(drawn, c.drawn);
        // The image has the size of the whole content and not of the visible frame.
        EXPECT_EQ(image.size(), table->contentSize().toSize());
        EXPECT_EQ(table->contentOffset(), QPointF(0, 0)) << "the position comes back";
        EXPECT_FALSE(pane->syncLoadImages());
    }
    ASSERT_NE(pane->noteTableView(), nullptr);
}

TEST_F(NotebookPanePdfExportTest, TheMapImageIsTwiceTheMapAndTheShareButtonAsksForTheExportMenu)
{
    openIn(1);
    ASSERT_NE(pane->noteMindMap(), nullptr);
    const QImage image = NoteSearchViewController::renderMindMapToImage(*pane->noteMindMap());
    // Both sides are doubled, so a frame of 400 by 300 would give an image of 800 by 600.
    EXPECT_EQ(image.size(), (pane->noteMindMap()->frame().size() * 2).toSize());

    pane->views().shareBtn->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    ASSERT_EQ(postedNames(), QStringList { notif::kOpenFileExport });
    // The button is the sender and the workspace the view; both are compared by address, so an
    // equal-looking copy would not pass.
    EXPECT_EQ(posted.first().value("sender").value<ui::View *>(), pane->views().shareBtn.get());
    EXPECT_EQ(posted.first().value("view").value<ui::View *>(), workspace.get());
}

} // namespace
