#pragma once
// The reader's store refresh and note line tests: a reader over six 600 x 800 pages of notebook
// T1's book (a stored Book record), the active one, loaded and laid out on page 1 in a pane that
// gives it 800 x 600 points and shows the note line; the fake hosts answer the workspace's display
// mode and keep every hand-over to the note line. The fake clock runs the delays.
#include "model/ModelNotifications.h"
#include "reader/PageViewFixture.h"

#include "model/CvBook.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "reader/ActiveReader.h"
#include "reader/PDFPageView.h"
#include "support/FakeReaderHosts.h"
#include "support/FakeReaderPane.h"

namespace vltest {

// A pane that shows the note line (unless told otherwise) and gives its reader 800 x 600 points.
struct NoteLinePane : vltest::FakeReaderPane
{
    bool applePencilMode() const override { return false; }
    void setApplePencilMode(bool) override { }
    void cancelPalette() override { }
    int notemode() const override { return noteMode; }
    QRectF frameForBookViewController(const BookViewController *) override { return { 0, 0, 800, 600 }; }
    int noteMode = 1;
};

// Tells whether the reader has reloaded its pages' notes from the store since it was armed: page 2
// is left showing a note the store does not hold, which a reload replaces with the stored ones.
class Reloads
{
public:
    explicit Reloads(const BookViewController &reader)
        : m_reader(reader)
    {
        arm();
    }
    void arm()
    {
        PDFPageView *page = m_reader.getPageViewByNo(2);
        if (!page)
            ADD_FAILURE() << "page 2 is not placed";
        else
            page->setBookNotes({ m_stale });
    }
    bool happened() const
    {
        const PDFPageView *page = m_reader.getPageViewByNo(2);
        return page && !page->bookNotes().contains(m_stale);
    }

private:
    const BookViewController &m_reader;
    const std::shared_ptr<CvBookNote> m_stale = std::make_shared<CvBookNote>();
};

class ReaderNoteLineTest : public PageViewTest
{
protected:
    inline static const QString kBook = QString(32, QLatin1Char('a'));

    void SetUp() override
    {
        PageViewTest::SetUp();
        host.install(*reader);
        fnd::Clock::setManual(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
        tool()->setUiStatus({});
        pane = std::make_shared<NoteLinePane>();
        reader->setReaderPane(pane);
        reader->setCurrBook(store::recordCast<CvBook>(insert(QStringLiteral("Book"), { { "md5", kBook } })));
        reader->setCurrentBook(kBook, QStringLiteral("T1"));
        ActiveReader::setReader(reader);
        reader->view();
        reader->layout().layoutBookView(true);
        advance(1); // the note line refresh the layout asked for
        updates.clear();
    }
    void TearDown() override
    {
        ActiveReader::setReader(nullptr);
        pane.reset();
        PageViewTest::TearDown();
        fnd::Clock::setSystem();
    }
    static void advance(double seconds) { fnd::Clock::advance(qint64(seconds * 1000 + 0.5)); }
    static void post(const QString &name, const void *sender, const QVariantMap &info = {})
    {
        fnd::NotificationCenter::defaultCenter().post(name, sender, info);
    }
    // A stored note of the book on a page.
    std::shared_ptr<CvBookNote> bookNote(const QString &id, int page,
        const QString &topic = QStringLiteral("T1"), const QVariantMap &more = {})
    {
        QVariantMap values { { "noteid", id }, { "bookmd5", kBook }, { "topicid", topic },
            { "startpage", page }, { "endpage", page } };
        values.insert(more);
        return store::recordCast<CvBookNote>(insert(QStringLiteral("BookNote"), values));
    }
    PDFPageView *page1() const { return reader->getPageViewByNo(1); }
    // The ids of the notes page 1 shows.
    QStringList shown() const
    {
        QStringList ids;
        for (const auto &note : page1()->bookNotes())
            ids << note->noteid();
        return ids;
    }
    // Whether each hand-over so far asked the note line to make its cards anew.
    QList<bool> dirtyFlags() const { return host.dirtyFlags(); }

    FakeReaderHosts host;
    std::shared_ptr<NoteLinePane> pane;
    // Every hand-over to the note line (the host's).
    QList<FakeNoteLineLink::Update> &updates = host.updates;
};

} // namespace vltest
