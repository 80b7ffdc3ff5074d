// The reader's focus-note services, page bookmarks and page notes (see the bookmark block of
// BookViewController.h).
//
// A bookmark is a note of the hidden bookmark notebook whose book, page and position name the
// current page; the store answers it by those fields, so at most one exists per page. Its id joins
// the bookmark notebook's own root list, so no notebook lists another notebook's note. A page note
// is a note of the current notebook at a point of a page, without an excerpt.
//
// Only PDF books are served here: an EPUB reader answers no location, so it makes neither.
#include "reader/BookViewController.h"

#include "base/MD5Additions.h"
#include "base/views/CoachingCounters.h"
#include "model/CvBook.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/EditCommit.h"
#include "model/HighlightColorQueue.h"
#include "model/ModelNotifications.h"
#include "model/NotePosition.h"
#include "model/StoreQuery.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/Context.h"
#include "platform/store/Record.h"
#include "platform/uikit/Image.h"
#include "platform/uikit/View.h"
#include "reader/PDFPageScrollView.h"
#include "reader/PDFPageView.h"
#include "reader/ReaderNotebookPane.h"
#include "reader/ReaderPane.h"

#include <QImage>
#include <QRegularExpression>

namespace {

const QByteArray kDelayRefreshDB = QByteArrayLiteral("delayRefreshDB");
const QByteArray kAppendSubnote = QByteArrayLiteral("appendSubnoteToNote");
const QByteArray kDelayCheckiCloud = QByteArrayLiteral("delayCheckiCloudSyncing");
constexpr int kRefreshDBMs = 200;
constexpr int kICloudCheckMs = 500;
constexpr double kNotelineDelay = 0.2;
// A page note is anchored this fraction of its page's width from the page's left edge.
constexpr double kPageNoteInset = 0.1;

QVariantMap textComment(const QString &text)
{
    return { { QStringLiteral("text"), text }, { QStringLiteral("type"), CvBookNote::kTextNote } };
}

// The title a short one-line string makes, or null when the string must stay whole as a comment:
// cleaning (no line breaks, no "#", trimmed, at most kMaxInitialTitleLength characters) changed
// its length, or it is a web address.
QString titleFromContent(const QString &text)
{
    static const QRegularExpression lineBreaks(QStringLiteral("[\\r\\n]"));
    QString cleaned = text;
    cleaned.remove(lineBreaks);
    cleaned = cleaned.trimmed();
    cleaned.remove(QLatin1Char('#'));
    cleaned.truncate(BookViewController::kMaxInitialTitleLength);
    if (cleaned.size() != text.size() || cleaned.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || cleaned.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        return {};
    return cleaned;
}

} // namespace

// ---- Focus notes ---------------------------------------------------------------------------------

void BookViewController::setFocusNote(std::shared_ptr<CvBookNote> note, bool focusInDigestView)
{
    setPdfFocusNote(note);
    if (note && focusInDigestView)
        fnd::NotificationCenter::defaultCenter().post(notif::kFocusNoteInDigestView,
            static_cast<const void *>(this), { { QStringLiteral("note"), QVariant::fromValue(note) } });
    refreshNotelineAsync(QVariant(), kNotelineDelay);
}

std::shared_ptr<CvBookNote> BookViewController::removeNullNote()
{
    const std::shared_ptr<CvBookNote> note = focusNote();
    // An excerpt text that is set but empty still counts: only a note that never had one goes.
    if (!note || !note->highlight_pic().isEmpty() || !note->highlight_text().isNull()
        || !note->notes().isEmpty() || !note->mindlinks().isEmpty() || !note->notetitle().isEmpty())
        return nullptr;
    fnd::DelayedCalls::perform(static_cast<const void *>(this), kDelayRefreshDB, note->noteid(), kRefreshDBMs,
        [this, note] { delayRefreshDB(note); });
    return note;
}

void BookViewController::delayRefreshDB(const std::shared_ptr<CvBookNote> &note)
{
    if (!note)
        return;
    EditCommit edit;
    CvModelTool::sharedInstance()->deleteBookNote(note->noteid());
    edit.commit();
    fnd::NotificationCenter::defaultCenter().post(notif::kRefreshAfterDBChange,
        static_cast<const void *>(readerView()), { { QStringLiteral("topicid"), m_currTopicId } });
}

void BookViewController::appendSubnoteToNote(const std::shared_ptr<CvBookNote> &note)
{
    fnd::NotificationCenter::defaultCenter().post(
        notif::kSwitchNoteLine, static_cast<const void *>(this), { { QStringLiteral("notemode"), 1 } });
    const std::weak_ptr<CvBookNote> weakNote = note;
    fnd::DelayedCalls::perform(
        static_cast<const void *>(this), kAppendSubnote, {}, kAppendSubnoteMs, [this, weakNote] {
            const std::shared_ptr<ReaderPane> pane = readerPane();
            if (const auto target = weakNote.lock(); pane && target)
                pane->checkNewNoteEditing(target);
        });
}

// ---- Location strings ----------------------------------------------------------------------------

QString BookViewController::openBookMd5() const
{
    return m_currBook ? m_currBook->md5real() : m_currentBookMd5;
}

QString BookViewController::getCurrentBookMark() const
{
    const QString book = openBookMd5();
    if (!isPdf() || m_epub || book.isEmpty() || m_currPage < 1)
        return {};
    const std::shared_ptr<CvTopic> marks = CvModelTool::sharedInstance()->getBookmarkTopic();
    return LocationString::make(m_currPage, QString(), book, marks ? marks->localbookmd5() : QString());
}

QString BookViewController::getCurrentBookMarkFromWindowPos(const QPointF &point) const
{
    const QString book = openBookMd5();
    ui::View *view = readerView();
    if (!isPdf() || m_epub || book.isEmpty() || !view)
        return {};
    const QPointF inView = view->convertPointFrom(point, nullptr);
    std::shared_ptr<PDFPageScrollView> container;
    if (pageLayout() == 1) {
        container = currPageView();
    } else {
        const QRectF bounds = view->bounds();
        container = currPageViewOfPoint(QPointF(bounds.x() + bounds.width() * 0.5, inView.y()));
    }
    PDFPageView *page = container ? container->imageView() : nullptr;
    if (!page)
        return {};
    QPointF inPage = page->convertPointFrom(inView, view);
    const QRectF pageBounds = page->bounds();
    inPage.setX(pageBounds.x() + pageBounds.width() * kPageNoteInset);
    const QPointF cvt = page->viewToCvt(inPage);
    const std::shared_ptr<CvTopic> topic = CvModelTool::sharedInstance()->getTopicFromId(m_currTopicId);
    return LocationString::make(int(container->index()) + 1,
        NotePosition::formatWhole(QPoint(int(cvt.x()), int(cvt.y()))), book,
        topic ? topic->localbookmd5() : QString());
}

std::shared_ptr<CvBookNote> BookViewController::insertPlacedNote(
    const QString &noteid, const QString &topicid, const LocationString::Fields &fields)
{
    const std::shared_ptr<CvBookNote> note
        = CvModelTool::sharedInstance()->makeNote(noteid, topicid, fields.bookmd5);
    if (!note)
        return nullptr;
    note->setStartpage(fields.page);
    note->setEndpage(fields.page);
    note->setStartpos(fields.pos);
    note->setEndpos(fields.pos);
    return note;
}

// ---- Bookmarks -----------------------------------------------------------------------------------

std::optional<LocationString::Fields> BookViewController::currentBookmarkFields() const
{
    const std::shared_ptr<CvTopic> marks = CvModelTool::sharedInstance()->getBookmarkTopic();
    if (!marks)
        return std::nullopt;
    return LocationString::parse(getCurrentBookMark(), marks->localbookmd5());
}

std::shared_ptr<CvBookNote> BookViewController::currentBookmark() const
{
    const std::optional<LocationString::Fields> fields = currentBookmarkFields();
    if (!fields)
        return nullptr;
    CvModelTool *tool = CvModelTool::sharedInstance();
    return StoreQuery(tool->managedObjectContext(), QStringLiteral("BookNote"),
        QStringLiteral("startpage = %@ and endpage = %@ and startpos = %@ and endpos = %@ and bookmd5 = %@ "
                       "and topicid = %@"),
        { fields->page, fields->page, fields->pos, fields->pos, fields->bookmd5,
            tool->getBookmarkTopic()->topicid() })
        .firstAs<CvBookNote>();
}

bool BookViewController::addBookmarkForCurrentPage()
{
    const std::optional<LocationString::Fields> fields = currentBookmarkFields();
    if (!fields || currentBookmark())
        return false;
    CvModelTool *tool = CvModelTool::sharedInstance();
    const QString marksId = tool->getBookmarkTopic()->topicid();
    EditCommit edit;
    const std::shared_ptr<CvBookNote> note = insertPlacedNote(GetUUID(), marksId, *fields);
    if (!note)
        return false;
    note->setNotesAndUpdateMediaList({ textComment(QStringLiteral("#bookmarks Page %1").arg(fields->page)) });
    tool->updateTopicMindlinks(marksId, note);
    edit.markTopicDirty(marksId);
    edit.commit();
    fnd::NotificationCenter::defaultCenter().post(notif::kRefreshAfterDBChange,
        static_cast<const void *>(this), { { QStringLiteral("topicid"), marksId } });
    return true;
}

bool BookViewController::removeBookmarkOfCurrentPage()
{
    const std::shared_ptr<CvBookNote> mark = currentBookmark();
    if (!mark)
        return false;
    CvModelTool *tool = CvModelTool::sharedInstance();
    const QString marksId = mark->topicid();
    EditCommit edit;
    tool->deleteBookNote(mark->noteid(), false, false);
    edit.commit();
    fnd::NotificationCenter::defaultCenter().post(notif::kRefreshAfterDBChange,
        static_cast<const void *>(this), { { QStringLiteral("topicid"), marksId } });
    return true;
}

// ---- Page notes ----------------------------------------------------------------------------------

std::shared_ptr<CvBookNote> BookViewController::addBookmarkForCurrentPageFromWindowPos(
    const QPointF &point, const QVariant &initContent)
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    const std::shared_ptr<CvTopic> topic = tool->getTopicFromId(m_currTopicId);
    const std::optional<LocationString::Fields> fields = LocationString::parse(
        getCurrentBookMarkFromWindowPos(point), topic ? topic->localbookmd5() : QString());
    if (!fields)
        return nullptr;

    const QString noteid = GetUUID();
    EditCommit edit(QStringLiteral("addBookmark"),
        { { QStringLiteral("noteid"), noteid }, { QStringLiteral("topicid"), m_currTopicId } });
    const std::shared_ptr<CvBookNote> note = insertPlacedNote(noteid, m_currTopicId, *fields);
    if (!note)
        return nullptr;
    note->setHighlight_style(HighlightColorQueue::defaultStyle());

    if (initContent.typeId() == QMetaType::QString) {
        const QString text = initContent.toString();
        const QString title = titleFromContent(text);
        if (title.isNull())
            note->setNotesAndUpdateMediaList({ textComment(text) });
        else
            note->setNotetitle(title);
    } else if (initContent.typeId() == QMetaType::QImage) {
        const QImage image = initContent.value<QImage>();
        const QByteArray png = ui::Image(image).pngData();
        const QString md5 = DataMD5Hex(png);
        if (!tool->hasMedia(md5))
            tool->setMedia(png, md5);
        note->setNotesAndUpdateMediaList({ QVariantMap { { QStringLiteral("type"), CvBookNote::kPaintNote },
            { QStringLiteral("paint"), md5 }, { QStringLiteral("size"), QSizeF(image.size()) } } });
    }

    tool->updateTopicMindlinks(m_currTopicId, note);
    if (fnd::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("corvane_insertafterfocus")))
        if (ReaderNotebookPane *notebook = m_hosts.notebookPane)
            tool->insertNewNote(note, notebook->notebookVisibleFocusNote());
    edit.commit();

    if (!m_iCloudSyncChecked)
        fnd::DelayedCalls::perform(static_cast<const void *>(this), kDelayCheckiCloud, {}, kICloudCheckMs,
            [this] { delayCheckiCloudSyncing(); });
    setFocusNote(note, false);
    CoachingCounters::raise(CoachingTask::PageNote);
    fnd::NotificationCenter::defaultCenter().post(notif::kRefreshAfterDBChange,
        static_cast<const void *>(this), { { QStringLiteral("topicid"), m_currTopicId } });
    return note;
}
