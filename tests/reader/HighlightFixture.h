#pragma once
// The highlight and focus tests: a reader over six 600 x 800 pages, the root of a window 800 x 600,
// laid out in the paged layout with pages 2 to 4 visible, reading notebook "T1" on a book record;
// a pane and a workspace host the test moves and that record what the reader asks; the fake clock
// (delayed calls run as it advances); the calls the drawing editor's stand-in parts record; the
// posts of the store notifications with their poster.
#include "model/ModelNotifications.h"
#include "reader/PageViewFixture.h"
#include "reader/ReaderDocument.h"

#include "model/CorvaneSchema.h"
#include "model/CvBook.h"
#include "model/CvTopic.h"
#include "model/CvUndoManager.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/pdfkit/PdfDocument.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/PopupMenu.h"
#include "platform/uikit/Window.h"
#include "reader/ActiveReader.h"
#include "reader/CvUIBookScrollView.h"
#include "reader/PDFPageScrollView.h"
#include "support/CallRecorder.h"
#include "support/FakeReaderHosts.h"
#include "support/FakeReaderPane.h"

#include <optional>

namespace vltest {

// The pane the reader sits in: whole-word selections, the note line column and its inline editing.
struct HighlightPane : vltest::FakeReaderPane
{
    bool applePencilMode() const override { return false; }
    void setApplePencilMode(bool) override { }
    void cancelPalette() override { }
    QRectF frameForBookViewController(const BookViewController *) override { return { 0, 0, 800, 600 }; }
    bool wholeWord() const override { return wholeWords; }
    int notemode() const override { return noteMode; }
    void endNoteLineEditing() override { ++editingEnded; }
    void checkNewNoteEditing(const std::shared_ptr<CvBookNote> &note) override { editingStarted << note; }

    bool wholeWords = true;
    int noteMode = 0;
    int editingEnded = 0;
    QList<std::shared_ptr<CvBookNote>> editingStarted;
};

// The workspace around the reader, as far as highlights and drawings ask.
struct HighlightHost : FakeReaderHosts
{
    std::shared_ptr<CvBookNote> notebookVisibleFocusNote() const override { return paneFocus; }
    QRectF noteMindMapVisibleRect() const override { return mindMapRect; }
    bool iCloudAuthenticated() const override { return signedIn; }
    void iCloudSyncBook(const std::shared_ptr<CvBook> &) override { ++uploads; }
    void refreshAudioActionList() override { ++actionListRefreshes; }
    bool recordingSketch() const override { return recording; }
    QVariantList recordedDrawActionList() const override { return recorded; }
    void appendDrawActionList(const QVariantList &actions) override { appended << actions; }
    std::shared_ptr<CvBookNote> noteLineEditingNote() const override { return editing; }

    std::shared_ptr<CvBookNote> paneFocus;
    std::shared_ptr<CvBookNote> editing; // the note line's inline card
    QRectF mindMapRect;
    bool signedIn = true;
    bool recording = false;
    QVariantList recorded;
    QList<QVariantList> appended;
    int uploads = 0;
    int pdfHighlights() const { return coaching.count(CoachingTask::PDFHighlight); }
    int sketches() const { return coaching.count(CoachingTask::HighlightSketch); }
    int velloranceNotes() const { return coaching.count(CoachingTask::PageNote); }
    int actionListRefreshes = 0;
};

class HighlightTest : public PageViewTest
{
protected:
    static constexpr const char *kBook = "0123456789abcdef0123456789abcdef";

    void SetUp() override
    {
        PageViewTest::SetUp();
        host.install(*reader);
        fnd::Clock::setManual(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
        calls.emplace();
        for (const char *key :
            { "default_highlightStyle", "corvane_nomenuonnewhighlight", "corvane_mergetotitle",
                "corvane_insertafterfocus", "corvane_useicloudsync", "corvane_disableautobooksync",
                "corvane_lastpenmode", "corvane_lasterasermode", "corvane_colorqueue" })
            defaults().removeObjectForKey(QString::fromLatin1(key));
        defaults().setBool(true, QStringLiteral("corvane_useicloudsync"));
        tool()->setUiStatus({}); // the paged layout
        topic = store::recordCast<CvTopic>(
            insert(entity::kTopic, { { attr::kTopicid, QStringLiteral("T1") } }));
        book = store::recordCast<CvBook>(insert(entity::kBook,
            { { attr::kMd5, QString::fromLatin1(kBook) }, { attr::kFile, QStringLiteral("book.pdf") } }));
        ASSERT_TRUE(tool()->savedb());
        reader->setCurrentBook(book->md5real(), QStringLiteral("T1"));
        reader->setCurrBook(book);
        reader->document().setDocument(
            std::shared_ptr<pdfkit::PdfDocument>(pdfkit::PdfDocument::open(m_path)));
        pane = std::make_shared<HighlightPane>();
        reader->setReaderPane(pane);
        window = std::make_shared<ui::Window>(QRectF(0, 0, 800, 600));
        window->setRootViewController(reader);
        ActiveReader::setReader(reader);
        for (const char *name : { "ReloadDigestNotes", "RefreshAfterDBChange", "ActiveBookViewController" })
            m_observers << fnd::NotificationCenter::defaultCenter().addHandler(
                QString::fromLatin1(name), nullptr, [this](const fnd::Notification &n) {
                    if (n.sender() == reader.get())
                        posted << n;
                });
    }
    void TearDown() override
    {
        posted.clear(); // they hold notes, which must go before their store
        for (auto id : m_observers)
            fnd::NotificationCenter::defaultCenter().removeObserverById(id);
        if (reader->highlightAlert())
            reader->highlightAlert()->dismissWithButtonIndex(-1);
        ui::PopupMenu::dismissShownMenu(false);
        ActiveReader::setReader(nullptr);
        window->setRootViewController(nullptr);
        window.reset();
        calls.reset();
        PageViewTest::TearDown();
        fnd::Clock::setSystem();
    }
    static fnd::UserDefaults &defaults() { return fnd::UserDefaults::standardUserDefaults(); }
    void hideHighlightsInNotebook(bool hide)
    {
        topic->setValue(attr::kForumowner, hide ? QStringLiteral("{\"HideHighlights\": true}") : QString());
    }
    // The undo step the next undo reverts, by the action RefreshAfterUndoRedo names.
    static QString undoAction()
    {
        QString action;
        const auto id
            = fnd::NotificationCenter::defaultCenter().addHandler(notif::kRefreshAfterUndoRedo, nullptr,
                [&](const fnd::Notification &n) { action = n.value(QStringLiteral("action")).toString(); });
        CvUndoManager::sharedInstance()->undo();
        fnd::NotificationCenter::defaultCenter().removeObserverById(id);
        return action;
    }
    static void advance(double seconds) { fnd::Clock::advance(qint64(seconds * 1000 + 0.5)); }
    // Lets a second pass in tenths, so work that deferred work schedules runs too.
    static void settle()
    {
        for (int i = 0; i < 10; ++i)
            advance(0.1);
    }

    // Lays the reader out and shows pages 2 to 4 (their notes read from the store).
    void showPages()
    {
        reader->layout().layoutBookView(true);
        reader->layout().clearPages();
        reader->pagingScrollView()->setContentOffset({ 1600, 0 });
        reader->layout().tilePages();
    }
    PDFPageView *pageView(int pageNo) const
    {
        for (const auto &container : reader->layout().visiblePages())
            if (container->imageView() && container->imageView()->pageNo() == pageNo)
                return container->imageView();
        return nullptr;
    }
    // A stored note of the open book on `page` at z-level `z`; `values` replace its defaults.
    std::shared_ptr<CvBookNote> storedNote(int page, int z, const QVariantMap &values = {})
    {
        QVariantMap v { { QStringLiteral("noteid"), QStringLiteral("S%1").arg(++m_stored) },
            { QStringLiteral("topicid"), QStringLiteral("T1") },
            { QStringLiteral("bookmd5"), QString::fromLatin1(kBook) }, { QStringLiteral("startpage"), page },
            { QStringLiteral("endpage"), page }, { QStringLiteral("startpos"), QStringLiteral("100,500") },
            { QStringLiteral("endpos"), QStringLiteral("300,450") },
            { QStringLiteral("highlight_style"), QStringLiteral("tarnel-annotation2") } };
        v.insert(values);
        auto n = store::recordCast<CvBookNote>(insert(QStringLiteral("BookNote"), v));
        n->setZLevel(z);
        return n;
    }
    // The note as the store file holds it (read through a fresh context); null when none is stored.
    std::shared_ptr<CvBookNote> diskNote(const QString &noteid) const
    {
        return store::recordCast<CvBookNote>(noteOnDisk(noteid));
    }
    QList<fnd::Notification> postedNamed(const QString &name) const
    {
        QList<fnd::Notification> out;
        for (const auto &n : posted)
            if (n.name() == name)
                out << n;
        return out;
    }
    int callCount(const QString &name) const { return calls->count(name); }

    HighlightHost host;
    std::shared_ptr<HighlightPane> pane;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<CvTopic> topic;
    std::shared_ptr<CvBook> book;
    std::optional<vltest::CallRecorder> calls;
    QList<fnd::Notification> posted;

private:
    QList<fnd::NotificationCenter::ObserverId> m_observers;
    int m_stored = 0;
};

} // namespace vltest
