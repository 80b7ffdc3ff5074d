// The reader drawing its notebook's book into a PDF file: which pages the options give, the notebook
// pages first, the page size, the screen and settings put back, Escape, the save panel and its copy,
// previewed files taken into the library, and file names from outside input.
#include "reader/PageViewFixture.h"

#include "base/BookIdentity.h"
#include "base/views/PdfPreviewController.h"
#include "model/CvBook.h"
#include "model/CvTopic.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/ArchiveCodec.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/pdfkit/PdfDocument.h"
#include "platform/pdfkit/PdfPage.h"
#include "platform/services/FakeSavePanel.h"
#include "platform/uikit/View.h"
#include "reader/ActiveReader.h"
#include "reader/PdfExportJob.h"
#include "reader/ReaderNotifications.h"
#include "support/FakeReaderHosts.h"
#include "support/FakeReaderPane.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using namespace vltest;

// 32 characters, the length of an MD5 in hex. No file has this digest; it only ties the book, the
// notebook and the notes together.
const QString kBook = QString(32, QLatin1Char('b'));

// A pane with a view of its own around the reader, which records what the export asks of it.
struct ExportPane : vltest::FakeReaderPane
{
    bool applePencilMode() const override { return false; }
    void setApplePencilMode(bool) override { }
    void cancelPalette() override { }
    // Returns the field the test sets; nothing in this pane changes it. A switch of the note line
    // shows up as a kSwitchNoteLine notification, which the fixture records.
    int notemode() const override { return noteMode; }
    QRectF frameForBookViewController(const BookViewController *) override { return view->bounds(); }
    ui::View *paneView() const override { return view.get(); }
    void setMultiViewCount(int count) override { calls << QStringLiteral("setMultiViewCount %1").arg(count); }
    bool navigationBarHidden() const override { return navHidden; }
    void setNavigationBarHidden(bool hidden) override { navHidden = hidden; }
    bool toolBarHidden() const override { return toolHidden; }
    void setToolBarHidden(bool hidden) override { toolHidden = hidden; }
    // Follows noteMode, so the pane gives up 200 of its width to the note line only while that is
    // open.
    double notelinePaneWidth() const override { return noteMode ? 200 : 0; }
    void setNoteLineControlsHidden(bool hidden) override { controlsHidden = hidden; }
    ui::View *bookHeaderView() const override { return header.get(); }

    std::shared_ptr<ui::View> view = std::make_shared<ui::View>(QRectF(0, 0, 800, 600));
    std::shared_ptr<ui::View> header = std::make_shared<ui::View>(QRectF(0, 0, 800, 40));
    int noteMode = 1;
    // The two bars start in opposite states. An export that simply showed or hid both at the end,
    // instead of putting back what it found, would get one of them wrong.
    bool navHidden = false, toolHidden = true, controlsHidden = false;
    QStringList calls;
};

// The workspace around the reader: it records the notebook pages asked for and the books opened.
struct ExportHost : FakeReaderHosts
{
    // Records the request and draws nothing into the output, so the page counts read back from the
    // file are book pages alone.
    void renderNotebookPdfPages(Kind kind, ui::View *, const QString &, const QString &topicid,
        pdfkit::PdfOutput &, const QSizeF &size) override
    {
        // The first arg call fills %1 and %2 together, so a topic id containing a percent sign is
        // not replaced again by them. A record reads "mindmap T1 1024x1366".
        calls << QStringLiteral("%1 %2 %3x%4")
                     .arg(kind == Kind::MindMap ? "mindmap" : "outline", topicid)
                     .arg(size.width())
                     .arg(size.height());
    }
    void goRootHome() override { calls << QStringLiteral("goRootHome"); }
    // The reading place stored on the way (the reader's quiet save) is not the export's concern.
    void saveBookViewStatus() override { }
    void delayOpenBook(const QString &bookmd5, bool) override
    {
        calls << QStringLiteral("delayOpenBook ") + bookmd5;
    }
};

// Puts a reader with one book, two notes, a pane and a workspace around the export, on a clock
// that moves only when a test moves it. Tests start the export through runExport, then look at the
// panel, the file and what the fakes recorded.
class PdfExportTest : public PageViewTest
{
protected:
    void SetUp() override
    {
        PageViewTest::SetUp();
        host.install(*reader);
        // The export schedules its steps on this clock, so with manual time a test can stop
        // between two steps and look at the state there.
        fnd::Clock::setManual(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
        services::SavePanel::setCurrent(&panel);
        // The slash in the title is deliberate: it has to become an underscore in the output name
        // that outputPath expects.
        insert(QStringLiteral("Topic"),
            { { "topicid", "T1" }, { "title", "Plants/Trees" }, { "localbookmd5", kBook } });
        reader->setCurrBook(store::recordCast<CvBook>(insert(QStringLiteral("Book"), { { "md5", kBook } })));
        reader->setCurrentBook(kBook, QStringLiteral("T1"));
        pane = std::make_shared<ExportPane>();
        reader->setReaderPane(pane);
        // The crop notification used by one of the tests is heard by the active reader alone.
        ActiveReader::setReader(reader);
        pane->view->addSubview(reader->sharedView());
        reader->view()->setFrame(pane->view->bounds());
        reader->layout().layoutBookView(true);
        // Notes on pages 2 and 5 are what makes an export of the pages with notes two pages long.
        note(2);
        note(5);
        // Lets work scheduled by the setup run out before the observer is added, so that switches
        // holds what the test itself causes.
        advance(2);
        m_observer = fnd::NotificationCenter::defaultCenter().addHandler(
            notif::kSwitchNoteLine, nullptr, [this](const fnd::Notification &n) {
                switches << n.userInfo().value(QStringLiteral("notemode")).toInt();
            });
    }
    void TearDown() override
    {
        // The handler captures this and writes to a member, so it must be gone before the fixture
        // is.
        fnd::NotificationCenter::defaultCenter().removeObserverById(m_observer);
        // The panel is a member of this fixture while the current panel is global, so the global
        // pointer has to be cleared before the member dies.
        services::SavePanel::setCurrent(nullptr);
        // The fault switch is static and would otherwise make copies fail in later tests.
        PdfExportJob::setPdfExportCopyFault(false);
        ActiveReader::setReader(nullptr);
        pane.reset();
        PageViewTest::TearDown();
        // Comes after the base teardown, which thus still runs on the manual clock.
        fnd::Clock::setSystem();
    }
    // Adding 0.5 rounds to the nearest millisecond; a product of 99.9999 would otherwise be cut to
    // 99 and miss a step due at 100.
    static void advance(double seconds) { fnd::Clock::advance(qint64(seconds * 1000 + 0.5)); }
    void note(int page)
    {
        insert(QStringLiteral("BookNote"),
            { { "noteid", QStringLiteral("P%1").arg(page) }, { "bookmd5", kBook }, { "topicid", "T1" },
                { "startpage", page }, { "endpage", page } });
    }
    static void storeOptions(const QVariantMap &options)
    {
        // Written as the export reads it: an encoded map under this key. With no such key the
        // export falls back to its defaults.
        fnd::UserDefaults::standardUserDefaults().setObject(
            fnd::ArchiveCodec::encode(options), QStringLiteral("corvane_exportpdfsetting"));
    }
    // Runs a whole export, step by step, until the save panel opens; the output file's path.
    QString runExport(int renderMode = 0, const std::function<void(int step)> &between = {})
    {
        reader->pdfExport().renderVelloraBookToPdf(renderMode);
        // The limit ends a run that never reaches the panel, and callers then find the panel
        // closed. A panel still open from an earlier run would end the loop before its first step,
        // so it must be answered before the next run.
        for (int step = 0; step < 200 && !panel.isOpen(); ++step) {
            // Called before the clock moves, so step n sees the state left by the steps before it:
            // step 2 looks at 0.1 + 1.0 = 1.1 seconds into the run.
            if (between)
                between(step);
            advance(step == 0 ? 0.1 : 1.0);
        }
        return outputPath();
    }
    static QString outputPath()
    {
        return QDir(fnd::StandardFolders::temporaryFolder()).filePath("Plants_Trees_withVellorances.pdf");
    }
    // Page count and size of the output, the text of each page's first placed book page.
    struct Output
    {
        // -1 means that the file could not be opened, which keeps it apart from a file that opened
        // with 0 pages.
        int pages = -1;
        QSizeF size;
    };
    static Output readOutput()
    {
        Output out;
        auto doc = pdfkit::PdfDocument::open(outputPath());
        if (!doc)
            return out;
        out.pages = doc->pageCount();
        // Page numbers start at 1, and a document without pages has no page to ask for its size.
        if (out.pages > 0)
            out.size = doc->page(1)->mediaBox().size();
        return out;
    }

    services::FakeSavePanel panel;
    ExportHost host;
    std::shared_ptr<ExportPane> pane;
    // The note modes asked for, in order; a run that changes the note line and restores it leaves
    // two entries.
    QList<int> switches;

private:
    fnd::NotificationCenter::ObserverId m_observer = 0;
};

} // namespace

// The stored options decide only in mode 0. Mode 2 is run with every option set and still gives no
// book page, and mode 1 gives the outline without the mind map that the defaults would add.
TEST_F(PdfExportTest, OptionsChooseTheNotebookAndBookPages)
{
    const QVariantMap all { { "ExportAllbook", true }, { "ExportMindMap", true }, { "ExportOutline", true } };
    // Names neither of the two options that select book pages, so nothing of the book is drawn
    // although options are stored.
    const QVariantMap none { { "ExportMindMap", true } };
    const struct Case
    {
        const char *why;
        QVariantMap options; // empty: none stored
        int renderMode;
        int pages;
        QStringList notebook;
    } cases[] = {
        { "defaults: the pages with notes after the mind map and outline", {}, 0, 2,
            { "mindmap T1 1024x1366", "outline T1 1024x1366" } },
        { "every page of the book", all, 0, 6, { "mindmap T1 1024x1366", "outline T1 1024x1366" } },
        { "neither page option: no book page", none, 0, 0, { "mindmap T1 1024x1366" } },
        { "mode 1: the outline only", {}, 1, 0, { "outline T1 1024x1366" } },
        { "mode 2: the mind map only", all, 2, 0, { "mindmap T1 1024x1366" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // Options stored by an earlier case would otherwise stand in for the defaults.
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey(
            QStringLiteral("corvane_exportpdfsetting"));
        if (!c.options.isEmpty())
            storeOptions(c.options);
        host.calls.clear();
        pane->calls.clear();
        runExport(c.renderMode);
        ASSERT_TRUE(panel.isOpen());
        // Answers the panel so that the next case's run can start stepping.
        panel.complete(QString());
        EXPECT_EQ(host.calls, c.notebook);
        EXPECT_EQ(pane->calls, QStringList { "setMultiViewCount 1" });
        const Output out = readOutput();
        EXPECT_EQ(out.pages, c.pages);
        if (c.pages > 0) {
            EXPECT_EQ(out.size, QSizeF(1024, 1366));
        }
        // The reader must be out of its drawing mode after each run, including those without a
        // book page.
        EXPECT_FALSE(reader->syncmode());
    }
}

TEST_F(PdfExportTest, TheRunPutsEverySettingBack)
{
    auto &defaults = fnd::UserDefaults::standardUserDefaults();
    // One setting starts false and the other true, so restoring both to a fixed value would fail
    // for one of them.
    defaults.setBool(false, QStringLiteral("corvane_hidehighlights"));
    defaults.setBool(true, QStringLiteral("corvane_hidelinks"));
    defaults.setObject(QStringLiteral("Sepia"), InterfaceTheme::kThemeKey);
    reader->setViewmode(1); // vertical scrolling
    reader->layout().setPageAtIndex(3);
    // Read back from the reader instead of being worked out from the index, since only the return
    // to the same page matters.
    const int page = reader->currPage();
    pane->header->setAlpha(1);
    QStringList during;
    runExport(0, [&](int step) {
        // Step 2 lies after the start has changed the settings and before the run ends, which
        // makes it a fit moment to look at them.
        if (step != 2)
            return;
        // The order here must match the expected list below. Truth values print as "1" and "0", so
        // the fourth entry shows the highlight setting turned from false to true for the run.
        during << QString::number(reader->syncmode()) << QString::number(reader->pageLayout())
               << defaults.stringForKey(InterfaceTheme::kThemeKey)
               << QString::number(defaults.boolForKey(QStringLiteral("corvane_hidehighlights")))
               << QString::number(pane->header->alpha()) << QString::number(pane->navHidden)
               << QString::number(pane->controlsHidden);
    });
    EXPECT_EQ(during, (QStringList { "1", "1", "Default", "1", "0", "1", "1" }))
        << "during the run: drawing mode, horizontal paging, default theme, nothing over the page";
    EXPECT_EQ(switches, (QList<int> { 0, 1 })) << "no margin asked: the note line closes, then comes back";
    EXPECT_EQ(reader->viewmode(), 1) << "vertical scrolling again";
    EXPECT_EQ(reader->currPage(), page);
    EXPECT_EQ(defaults.stringForKey(InterfaceTheme::kThemeKey), QStringLiteral("Sepia"));
    EXPECT_FALSE(defaults.boolForKey(QStringLiteral("corvane_hidehighlights")));
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("corvane_hidelinks")));
    EXPECT_EQ(pane->header->alpha(), 1);
    EXPECT_FALSE(pane->navHidden);
    EXPECT_TRUE(pane->toolHidden);
    EXPECT_FALSE(pane->controlsHidden);
    // The pane's view must have its own size again, whatever size the drawing needed.
    EXPECT_EQ(pane->view->bounds(), QRectF(0, 0, 800, 600));
    EXPECT_FALSE(reader->syncmode());
}

TEST_F(PdfExportTest, MarginAskedKeepsTheNoteLineOpen)
{
    storeOptions({ { "ExportHighlightedPages", true }, { "ExportMargin", true } });
    // The reverse of the run without a margin: the note line starts closed, is opened for the
    // drawing and closed afterwards, hence 1 and then 0.
    pane->noteMode = 0;
    runExport();
    EXPECT_EQ(switches, (QList<int> { 1, 0 }));
    // Pages 2 and 5, the ones with notes.
    EXPECT_EQ(readOutput().pages, 2);
}

TEST_F(PdfExportTest, EscapeKeepsTheDrawnPagesAndOffersTheFile)
{
    // All six pages are asked for, so that the run is long enough to be stopped midway.
    storeOptions({ { "ExportAllbook", true } });
    bool escaped = false;
    runExport(0, [&](int step) {
        // Step 3 comes 2.1 seconds into the run, when some pages are drawn and others still wait;
        // the bounds on the page count below depend on it.
        if (step == 3 && !escaped) {
            escaped = true;
            reader->EscapeCommand();
        }
    });
    ASSERT_TRUE(panel.isOpen()) << "the file is offered";
    const Output out = readOutput();
    EXPECT_GT(out.pages, 0);
    EXPECT_LT(out.pages, 6);
    EXPECT_FALSE(reader->syncmode());
    // Answers false because no export is left to cancel.
    EXPECT_FALSE(reader->cancelPdfExport());
}

TEST_F(PdfExportTest, WidePagesGiveLandscapeOutput)
{
    // Keeps the full width and 0.4 of the height. A page 1.5 times as high as wide would drop to a
    // ratio of 0.6, and below 1 the output turns to landscape.
    fnd::NotificationCenter::defaultCenter().post(
        notif::kRefreshCropBox, nullptr, { { QStringLiteral("cropRect"), QRectF(0, 0, 1, 0.4) } });
    // Without this guard a crop that had no effect would show up merely as a wrong output size.
    ASSERT_LT(reader->verticalPageRatio(), 1.0);
    runExport();
    EXPECT_EQ(readOutput().size, QSizeF(1366, 1024));
}

TEST_F(PdfExportTest, TheSavePanelCopiesBesideThenOverTheChosenFile)
{
    runExport();
    ASSERT_EQ(panel.requests().size(), 1);
    const services::SavePanel::Request request = panel.requests().first();
    EXPECT_EQ(request.fileType, QStringLiteral("pdf"));
    // The name goes to the panel without its suffix, as the file type is passed separately.
    EXPECT_EQ(request.fileName, QStringLiteral("Plants_Trees_withVellorances"));
    EXPECT_EQ(request.folder, services::SavePanel::startFolder());

    // A new folder of its own, so that the count of files further down concerns this copy alone.
    const QString chosen = QString::fromStdString(makeTempDir("chosen")) + "/mine.pdf";
    ASSERT_TRUE(PdfBuilder::writeFile(chosen.toStdString(), "old bytes"));
    PdfExportJob::setPdfExportCopyFault(true);
    panel.complete(chosen);
    QFile kept(chosen);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("old bytes")) << "a failed copy keeps the old file";
    kept.close();
    // Hidden files are counted too. One entry means that the failed copy left no partial file
    // beside the chosen one.
    EXPECT_EQ(QDir(QFileInfo(chosen).absolutePath()).entryList(QDir::Files | QDir::Hidden).size(), 1);

    PdfExportJob::setPdfExportCopyFault(false);
    // The first answer closed the panel, so a second export is needed to have one to answer again.
    runExport();
    panel.complete(chosen);
    EXPECT_EQ(BookFileMD5(chosen), BookFileMD5(outputPath()));
}

TEST_F(PdfExportTest, SavedPreviewsJoinTheLibraryWithoutReplacingOtherBooks)
{
    const QString tmp = fnd::StandardFolders::temporaryFolder();
    const QString docs = fnd::StandardFolders::documentsFolder();
    const std::string preview = PdfBuilder::simpleDocument(2);
    // The preview lies in the temporary folder, where the handler looks for the file named in the
    // notification.
    ASSERT_TRUE(PdfBuilder::writeFile(QDir(tmp).filePath("x.pdf").toStdString(), preview));
    ASSERT_TRUE(PdfBuilder::writeFile(QDir(docs).filePath("x.pdf.md5").toStdString(), "stale"));
    ASSERT_TRUE(PdfBuilder::writeFile(QDir(docs).filePath("x.pdf").toStdString(), "another book"));
    auto save = [](const QString &file) {
        fnd::NotificationCenter::defaultCenter().post(
            PdfPreviewController::kSavePdfFile, nullptr, { { QStringLiteral("file"), file } });
    };
    host.calls.clear();
    // Only the last part of the name may count: x.pdf is read from the temporary folder, and since
    // the library's x.pdf holds other bytes, the copy becomes "x (2).pdf".
    save(QStringLiteral("../x.pdf"));
    QFile other(QDir(docs).filePath("x.pdf"));
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    EXPECT_EQ(other.readAll(), QByteArray("another book")) << "a same-named book with other bytes stays";
    other.close();
    const QString copy = QDir(docs).filePath("x (2).pdf");
    ASSERT_TRUE(QFileInfo::exists(copy)) << "the preview takes a free name inside the documents folder";
    EXPECT_FALSE(QFileInfo::exists(QDir(docs).filePath("../x.pdf")));
    const QString md5 = BookFileMD5(copy);
    // The workspace goes home before it opens the book, and the book is named by the digest of the
    // copied file, not by its path.
    EXPECT_EQ(host.calls, (QStringList { "goRootHome", "delayOpenBook " + md5 }));

    host.calls.clear();
    // x.pdf is still taken by other bytes, but the next candidate, "x (2).pdf", already holds
    // these, so it is opened as it is.
    save(QStringLiteral("x.pdf"));
    EXPECT_FALSE(QFileInfo::exists(QDir(docs).filePath("x (3).pdf"))) << "the same preview reuses its file";
    EXPECT_EQ(host.calls, (QStringList { "goRootHome", "delayOpenBook " + md5 }));

    // y.pdf is a free name, so a copy is really attempted here and fails.
    PdfExportJob::setPdfExportCopyFault(true);
    ASSERT_TRUE(PdfBuilder::writeFile(QDir(tmp).filePath("y.pdf").toStdString(), preview));
    host.calls.clear();
    save(QStringLiteral("y.pdf"));
    EXPECT_FALSE(QFileInfo::exists(QDir(docs).filePath("y.pdf"))) << "a failed copy leaves nothing";
    EXPECT_TRUE(host.calls.isEmpty()) << "and opens nothing";
}

// Needs no fixture, as the name is worked out from the title alone. In "../../x" the slashes
// become underscores, giving ".._.._x", and then the leading dots go, leaving "_.._x".
TEST(PdfExportFileName, TitlesBecomeOneSafeName)
{
    const struct Case
    {
        const char *why;
        QString title;
        QString name;
    } cases[] = {
        { "a plain title", "Biology", "Biology_withVellorances.pdf" },
        { "climbing out of the folder", "../../x", "_.._x_withVellorances.pdf" },
        { "a separator stays in the name", "a/b", "a_b_withVellorances.pdf" },
        { "no hidden file", ".hidden", "hidden_withVellorances.pdf" },
        { "a control character", "two\nlines", "two_lines_withVellorances.pdf" },
        { "no title", "", "Notebook_withVellorances.pdf" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(PdfExportJob::pdfExportFileName(c.title), c.name);
    }
    const QString longName = PdfExportJob::pdfExportFileName(QString(300, QLatin1Char('w')));
    // Measured in UTF-8 bytes, as file systems commonly limit names by bytes. The ending takes 20
    // of them, so at most 220 of the 300 letters can stay: the title is shortened and the suffix
    // survives.
    EXPECT_LE(longName.toUtf8().size(), 240);
    EXPECT_TRUE(longName.endsWith("_withVellorances.pdf")) << longName.toStdString();
}
