// The reader's page bookmarks and page notes.
// Thread contract: main thread only (the store's main context).
#include "reader/PageBookmarks.h"

#include "base/MD5Additions.h"
#include "base/views/CoachingCounters.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/EditCommit.h"
#include "model/HighlightColorQueue.h"
#include "model/ModelNotifications.h"
#include "model/NotePosition.h"
#include "model/NoteTextEdit.h"
#include "model/StoreQuery.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Uuid.h"
#include "platform/store/Context.h"
#include "platform/store/Record.h"
#include "platform/uikit/Image.h"

#include <QImage>
#include <QRegularExpression>

namespace {

// A page note is anchored this fraction of its page's width from the page's left edge.
constexpr double kPageNoteInset = 0.1;

QVariantMap textComment(const QString &text)
{
    return { { QStringLiteral("text"), text }, { QStringLiteral("type"), CvBookNote::kTextNote } };
}

// The title a short one-line string makes, or null when the string must stay whole as a comment:
// cleaning (no line breaks, no "#", trimmed, at most a note title's length) changed its length,
// or it is a web address.
QString titleFromContent(const QString &text)
{
    static const QRegularExpression lineBreaks(QStringLiteral("[\\r\\n]"));
    QString cleaned = text;
    cleaned.remove(lineBreaks);
    cleaned = cleaned.trimmed();
    cleaned.remove(QLatin1Char('#'));
    cleaned.truncate(NoteTextEdit::kMaxTitleLength);
    if (cleaned.size() != text.size() || cleaned.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || cleaned.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        return {};
    return cleaned;
}

// A new note record of notebook `topicid` at `fields`, with both dates now, in the store context
// (not saved); null without a context.
std::shared_ptr<CvBookNote> insertPlacedNote(
    const QString &noteid, const QString &topicid, const LocationString::Fields &fields)
{
    const std::shared_ptr<CvBookNote> note
        = CvModelTool::sharedInstance()->makeNote(noteid, topicid, fields.bookmd5);
    if (!note)
        return nullptr;
    // Start and end are set alike, so the note marks one point of one page. currentBookmark finds
    // a bookmark by exactly these four values, together with the book and the notebook.
    note->setStartpage(fields.page);
    note->setEndpage(fields.page);
    note->setStartpos(fields.pos);
    note->setEndpos(fields.pos);
    return note;
}

} // namespace

PageBookmarks::PageBookmarks(std::unique_ptr<Reader> reader)
    : m_reader(std::move(reader))
{
}

PageBookmarks::~PageBookmarks() = default;

// ---- Location strings ----------------------------------------------------------------------------

QString PageBookmarks::getCurrentBookMark() const
{
    const QString book = m_reader->bookMd5();
    const int page = m_reader->currentPdfPage();
    if (book.isEmpty() || page < 1)
        return {};
    // This method and currentBookmarkFields both take localbookmd5 from the bookmark notebook, so
    // the string is built and parsed against the same value.
    const std::shared_ptr<CvTopic> marks = CvModelTool::sharedInstance()->getBookmarkTopic();
    return LocationString::make(page, QString(), book, marks ? marks->localbookmd5() : QString());
}

QString PageBookmarks::getCurrentBookMarkFromWindowPos(const QPointF &point) const
{
    const QString book = m_reader->bookMd5();
    if (book.isEmpty())
        return {};
    // The point's x comes from the inset, not from where the window point lies: on a page 600
    // units wide the note sits 60 units from the left edge.
    const std::optional<PagePoint> at = m_reader->pagePointAt(point, kPageNoteInset);
    if (!at)
        return {};
    const std::shared_ptr<CvTopic> topic = CvModelTool::sharedInstance()->getTopicFromId(m_reader->topicId());
    // The int casts cut the fraction off, so a point at (61.2, 340.9) is passed on as (61, 340).
    return LocationString::make(at->page,
        NotePosition::formatWhole(QPoint(int(at->point.x()), int(at->point.y()))), book,
        topic ? topic->localbookmd5() : QString());
}

// ---- Bookmarks -----------------------------------------------------------------------------------

std::optional<LocationString::Fields> PageBookmarks::currentBookmarkFields() const
{
    // The notebook is checked here, so a caller that gets fields back can use getBookmarkTopic()
    // without a null check of its own; currentBookmark and addBookmarkForCurrentPage both do.
    const std::shared_ptr<CvTopic> marks = CvModelTool::sharedInstance()->getBookmarkTopic();
    if (!marks)
        return std::nullopt;
    return LocationString::parse(getCurrentBookMark(), marks->localbookmd5());
}

std::shared_ptr<CvBookNote> PageBookmarks::currentBookmark() const
{
    const std::optional<LocationString::Fields> fields = currentBookmarkFields();
    if (!fields)
        return nullptr;
    CvModelTool *tool = CvModelTool::sharedInstance();
    // The notebook condition keeps a page note at the same spot of the same book from counting as
    // the page's bookmark.
    return StoreQuery(tool->managedObjectContext(), QStringLiteral("BookNote"),
        QStringLiteral("startpage = %@ and endpage = %@ and startpos = %@ and endpos = %@ and bookmd5 = %@ "
                       "and topicid = %@"),
        { fields->page, fields->page, fields->pos, fields->pos, fields->bookmd5,
            tool->getBookmarkTopic()->topicid() })
        .firstAs<CvBookNote>();
}

bool PageBookmarks::addBookmarkForCurrentPage()
{
    const std::optional<LocationString::Fields> fields = currentBookmarkFields();
    // This lookup is what holds a page to one bookmark. It runs before the EditCommit is made, so
    // a refused call starts no edit.
    if (!fields || currentBookmark())
        return false;
    CvModelTool *tool = CvModelTool::sharedInstance();
    const QString marksId = tool->getBookmarkTopic()->topicid();
    EditCommit edit;
    const std::shared_ptr<CvBookNote> note = insertPlacedNote(fnd::Uuid::createString(), marksId, *fields);
    if (!note)
        return false;
    // For page 12 the text is "#bookmarks Page 12". It is set straight as a comment and does not
    // pass through titleFromContent.
    note->setNotesAndUpdateMediaList({ textComment(QStringLiteral("#bookmarks Page %1").arg(fields->page)) });
    tool->updateTopicMindlinks(marksId, note);
    edit.markTopicDirty(marksId);
    edit.announce({ StoreChange::Notebook, marksId }, m_reader->sender());
    // The commit comes last, once the note, its place in the notebook and the announcement have
    // been handed over, so one commit covers them.
    edit.commit();
    return true;
}

bool PageBookmarks::removeBookmarkOfCurrentPage()
{
    const std::shared_ptr<CvBookNote> mark = currentBookmark();
    if (!mark)
        return false;
    CvModelTool *tool = CvModelTool::sharedInstance();
    // The notebook id is taken from the record while the note still exists, because the
    // announcement after the delete needs it.
    const QString marksId = mark->topicid();
    EditCommit edit;
    tool->deleteBookNote(mark->noteid(), false, false);
    edit.announce({ StoreChange::Notebook, marksId }, m_reader->sender());
    edit.commit();
    return true;
}

// ---- Page notes ----------------------------------------------------------------------------------

std::shared_ptr<CvBookNote> PageBookmarks::addBookmarkForCurrentPageFromWindowPos(
    const QPointF &point, const QVariant &initContent)
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    const QString topicid = m_reader->topicId();
    // getCurrentBookMarkFromWindowPos reads localbookmd5 from this same notebook, so the string it
    // builds is parsed here against the value it was made with.
    const std::shared_ptr<CvTopic> topic = tool->getTopicFromId(topicid);
    const std::optional<LocationString::Fields> fields = LocationString::parse(
        getCurrentBookMarkFromWindowPos(point), topic ? topic->localbookmd5() : QString());
    if (!fields)
        return nullptr;

    // The id is made ahead of the note because the undo step carries it too; the record below has
    // to be created under this same id.
    const QString noteid = fnd::Uuid::createString();
    EditCommit edit(QStringLiteral("addBookmark"),
        { { QStringLiteral("noteid"), noteid }, { QStringLiteral("topicid"), topicid } });
    const std::shared_ptr<CvBookNote> note = insertPlacedNote(noteid, topicid, *fields);
    if (!note)
        return nullptr;
    note->setHighlight_style(HighlightColorQueue::defaultStyle());

    // The type is tested exactly, with no conversion, so a null QVariant or one of another type
    // leaves the note without a title or a comment.
    if (initContent.typeId() == QMetaType::QString) {
        const QString text = initContent.toString();
        const QString title = titleFromContent(text);
        if (title.isNull())
            note->setNotesAndUpdateMediaList({ textComment(text) });
        else
            note->setNotetitle(title);
    } else if (initContent.typeId() == QMetaType::QImage) {
        // The picture is stored under the MD5 of its PNG bytes and the comment refers to it by
        // that hash. A picture that encodes to bytes already held adds a comment but no second
        // copy of the media.
        const QImage image = initContent.value<QImage>();
        const QByteArray png = ui::Image(image).pngData();
        const QString md5 = DataMD5Hex(png);
        if (!tool->hasMedia(md5))
            tool->setMedia(png, md5);
        note->setNotesAndUpdateMediaList({ QVariantMap { { QStringLiteral("type"), CvBookNote::kPaintNote },
            { QStringLiteral("paint"), md5 }, { QStringLiteral("size"), QSizeF(image.size()) } } });
    }

    tool->updateTopicMindlinks(topicid, note);
    // This runs after updateTopicMindlinks. Without a focus note insertNewNote is skipped, and the
    // note stays where that call left it.
    if (fnd::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("corvane_insertafterfocus")))
        if (const std::shared_ptr<CvBookNote> focus = m_reader->notebookFocusNote())
            tool->insertNewNote(note, focus);
    edit.commit();

    // Focusing comes after the commit, since focusNewNote is promised a note that is already
    // saved.
    m_reader->focusNewNote(note);
    CoachingCounters::raise(CoachingTask::PageNote);
    EditCommit::tellPanes(StoreChange { StoreChange::Notebook, topicid }, m_reader->sender());
    return note;
}
