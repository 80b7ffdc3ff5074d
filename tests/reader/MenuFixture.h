#pragma once
// The reader's menus under test: a text document (PdfBuilder::textDocument, US-letter pages of
// Times-Roman lines) open in the engine, a reader whose view sits in a workspace view of a window
// with page 1 placed, a store for notes, a host that answers the menus' questions as each test
// sets them, and a log of the notifications and stand-in calls the menus cause.
#include "model/ModelTestSupport.h"
#include "pdf/view/BridgeFixture.h"
#include "support/CallRecorder.h"
#include "support/FakeAppServices.h"
#include "support/FakeReaderHosts.h"
#include "support/PdfBuilder.h"
#include "support/TestHome.h"

#include "model/CvBookNote.h"
#include "model/HighlightColorQueue.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Notification.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/pdfkit/PdfDocument.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/PopupMenu.h"
#include "platform/uikit/Window.h"
#include "reader/ActiveReader.h"
#include "reader/BookViewController.h"
#include "reader/PDFPageScrollView.h"
#include "reader/PDFPageView.h"
#include "reader/PageSelection.h"
#include "reader/ReaderDocument.h"

#include <QDateTime>
#include <QStringList>
#include <QUrl>

namespace vltest {

// The menus' questions, answered by fields the test sets; the language guess names a language only
// for text holding `languageMarker` and logs what it was asked.
class MenuHost : public FakeReaderHosts
{
public:
    ui::View *workspaceView() const override { return workspace; }
    ui::View *rootView() const override { return root; }
    bool webBrowserShown() const override { return browser; }
    bool notePopupShown() const override { return notePopup; }
    bool cardEditorOpenOutsideReview() const override { return false; }
    void closeCardEditor() override { }
    std::shared_ptr<CvBookNote> noteLineEditingNote() const override { return editing; }
    void appendToNoteLineComment(const QString &text) override { comments << text; }
    QString bestLanguage(const QString &text) const override
    {
        analysed << text;
        return !languageMarker.isEmpty() && text.contains(languageMarker) ? QStringLiteral("xx-YY")
                                                                          : QString();
    }
    QString preferredLanguage() const override { return QStringLiteral("pp-QQ"); }
    // The selection actions' asks, one line each: "playText <text>|<sample>" (no "|" without a
    // sample), "copyHighlight <noteid>", "pasteHighlight <noteid>", "audioHighlight <noteid>".
    void playText(const QString &text) override { actions << QStringLiteral("playText ") + text; }
    void playText(const QString &text, const QString &sample) override
    {
        actions << QStringLiteral("playText ") + text + QLatin1Char('|') + sample;
    }
    void copyHighlight(const std::shared_ptr<CvBookNote> &note) override
    {
        actions << QStringLiteral("copyHighlight ") + (note ? note->noteid() : QString());
    }
    void pasteHighlight(const std::shared_ptr<CvBookNote> &note) override
    {
        actions << QStringLiteral("pasteHighlight ") + (note ? note->noteid() : QString());
    }
    void audioHighlight(
        const std::shared_ptr<CvBookNote> &note, ui::View *view, const QRectF &rect, int index) override
    {
        actions << QStringLiteral("audioHighlight ") + (note ? note->noteid() : QString());
        recorderView = view;
        recorderRect = rect;
        recorderIndex = index;
    }

    ui::View *workspace = nullptr;
    ui::View *root = nullptr;
    bool browser = false;
    bool notePopup = false;
    std::shared_ptr<CvBookNote> editing;
    QString languageMarker;
    mutable QStringList analysed;
    QStringList comments;
    int titlesEntered() const { return coaching.count(CoachingTask::NoteTitle); }
    QStringList actions;
    ui::View *recorderView = nullptr;
    QRectF recorderRect;
    int recorderIndex = 0;
};

// Notifications the menus post, in order, and the stand-in calls they make.
struct MenuLog
{
    struct Post
    {
        QString name;
        QVariantMap info;
        const void *sender;
    };
    explicit MenuLog(const QStringList &names)
    {
        for (const QString &name : names)
            tokens << fnd::NotificationCenter::defaultCenter().addHandler(
                name, nullptr, [this, name](const fnd::Notification &n) {
                    posts.append({ name, n.userInfo(), n.sender() });
                });
    }
    ~MenuLog()
    {
        for (auto token : tokens)
            fnd::NotificationCenter::defaultCenter().removeObserverById(token);
    }
    QStringList names() const
    {
        QStringList list;
        for (const Post &p : posts)
            list << p.name;
        return list;
    }
    QVariantMap last(const QString &name) const
    {
        for (auto it = posts.crbegin(); it != posts.crend(); ++it)
            if (it->name == name)
                return it->info;
        return {};
    }
    void clear()
    {
        posts.clear();
        calls.clear();
    }
    QList<Post> posts;
    vltest::CallRecorder calls;
    QList<fnd::NotificationCenter::ObserverId> tokens;
};

class MenuTest : public modeltest::StoreTest
{
protected:
    static constexpr double kW = 1000, kH = 800;

    void SetUp() override
    {
        StoreTest::SetUp();
        clearDefaults();
        fnd::Clock::setManual(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
        ui::AnimationClock::shared().setManual(true);
        m_path = QString::fromStdString(makeTempDir("menus")) + QStringLiteral("/book.pdf");
        ASSERT_TRUE(PdfBuilder::writeFile(m_path.toStdString(), PdfBuilder::textDocument(2, 20)));
        m_bridge = std::make_unique<Bridge>(m_path.toStdString());
        reader = std::make_shared<BookViewController>();
        // As on the class's first use in the application: the selection menu's items are in place
        // before any test opens a menu, whichever test runs first.
        BookViewController::resetMenuForBookSelect();
        reader->document().setUrl(QUrl::fromLocalFile(m_path));
        reader->document().setHandle(m_bridge->handle);
        reader->setCurrentBook(QStringLiteral("B1"), QStringLiteral("T1"));
        workspace = std::make_shared<ui::View>(QRectF(0, 0, kW, kH));
        window->addSubview(workspace);
        readerView = std::make_shared<ui::View>(QRectF(0, 0, kW, kH));
        workspace->addSubview(readerView);
        reader->setView(readerView);
        page = std::make_shared<PDFPageScrollView>(QRectF(0, 0, kW, kH));
        readerView->addSubview(page);
        reader->layout().configurePage(page, 0);
        host.workspace = workspace.get();
        host.root = window.get();
        host.install(*reader);
        ActiveReader::setReader(reader);
    }
    void TearDown() override
    {
        ui::PopupMenu::dismissShownMenu(false);
        ActiveReader::setReader(nullptr);
        // Page views hold the document's engine handle: they go before the document closes.
        page->removeFromSuperview();
        page.reset();
        reader.reset();
        m_bridge.reset();
        ui::AnimationClock::shared().setManual(false);
        fnd::Clock::setSystem();
        clearDefaults();
        StoreTest::TearDown();
    }
    // The menus' user defaults: the colour queue, the default style and the quick styles switch.
    static void clearDefaults()
    {
        fnd::UserDefaults &defaults = fnd::UserDefaults::standardUserDefaults();
        for (const QString &key : { HighlightColorQueue::kQueueKey, HighlightColorQueue::kDefaultStyleKey,
                 QStringLiteral("corvane_quickstyles") })
            defaults.removeObjectForKey(key);
    }

    // The note as the store file holds it (read through a fresh context); null when none is stored.
    std::shared_ptr<CvBookNote> diskNote(const QString &noteid) const
    {
        return store::recordCast<CvBookNote>(noteOnDisk(noteid));
    }
    // A note of notebook T1 in the store.
    std::shared_ptr<CvBookNote> storedNote(const QString &noteid, const QVariantMap &values = {})
    {
        QVariantMap v = values;
        v.insert(QStringLiteral("noteid"), noteid);
        v.insert(QStringLiteral("topicid"), QStringLiteral("T1"));
        v.insert(QStringLiteral("bookmd5"), QStringLiteral("B1"));
        return store::recordCast<CvBookNote>(insert(QStringLiteral("BookNote"), v));
    }
    // The piece the engine selects for the word at a page point.
    SelectionPieces wordAt(int pageNo, const QPointF &point)
    {
        return m_bridge->api->selectWord(pageNo, point.x(), point.y());
    }
    PDFPageView *pageView() const { return page->imageView(); }

    FakeAppServices services;
    MenuHost host;
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(QRectF(0, 0, kW, kH));
    ui::ViewPtr workspace;
    ui::ViewPtr readerView;
    std::shared_ptr<PDFPageScrollView> page;
    std::shared_ptr<BookViewController> reader;
    QString m_path;
    std::unique_ptr<Bridge> m_bridge;
};

// The menus over the platform document as well: area selections are drawn by it, as in the
// application, and a test makes its selections as a request does.
class PlatformMenuTest : public MenuTest
{
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        reader->document().setDocument(
            std::shared_ptr<pdfkit::PdfDocument>(pdfkit::PdfDocument::open(m_path)));
    }
    // A selection of page 1 from one page point to another, as a request makes it.
    bool select(const QPointF &from, const QPointF &to, bool text)
    {
        const _PDF_Selection sel { 1, from, 1, to };
        reader->pageSelection().setPDFSelection(&sel, text, false);
        return reader->pdfSelectionLst().has_value() && !reader->pdfSelectionLst()->isEmpty();
    }
};

} // namespace vltest
