// The filter and the question display of MindMapScrollView (see its header).
#include "mindmap/MindMapScrollView.h"

#include "mindmap/MindMapCanvas.h"
#include "mindmap/MindMapNote.h"
#include "model/CorvaneSchema.h"
#include "model/CvBook.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/NoteListFilter.h"
#include "model/StoreQuery.h"

#include <QSet>

namespace {

// What the filter text matches among the map's notes: their ids, and their records when asked
// for (zooming selects them) or needed (the card-part count of "#QA#"). Only ids are read
// otherwise: a reload filters again after every edit, and reading whole records for thousands of
// matches would cost more than the fetch. The store query holds only keys, operators and %@:
// every word reaches it as a bound value, so no filter text changes what it selects.
struct Matches
{
    QSet<QString> ids;
    QList<std::shared_ptr<CvBookNote>> notes;
};

Matches matchingNotes(const QString &text, const QString &bookmd5, const QString &topicid, bool wantRecords)
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    const auto book = bookmd5.isEmpty() ? nullptr : tool->getBookFromMd5(bookmd5);
    // A map of a book's own notes shows the notes of no notebook on either identity of the book;
    // the filter searches the same notes.
    const bool ownNotes = book && book->md5real() == topicid;
    const auto topic = ownNotes ? nullptr : tool->getTopicFromId(topicid);
    const NoteListFilter::Conditions conditions = NoteListFilter::parse(text, topic.get());

    QString format;
    QVariantList arguments;
    if (ownNotes) {
        format = QStringLiteral("topicid = nil and (bookmd5 = %@ or bookmd5 = %@) and groupnoteid = nil");
        arguments = { book->md5real(), book->md5() };
    } else {
        format = QStringLiteral("topicid = %@ and groupnoteid = nil");
        arguments = { topicid };
    }
    format += conditions.format + QStringLiteral(" and zindex >= 0");
    arguments += conditions.arguments;
    const StoreQuery query(tool->managedObjectContext(), entity::kBookNote, format, arguments);

    Matches out;
    if (wantRecords || conditions.onlyQA) {
        out.notes = query.as<CvBookNote>();
        if (conditions.onlyQA)
            out.notes.removeIf(
                [](const std::shared_ptr<CvBookNote> &note) { return note->qaPartCount() <= 1; });
        for (const auto &note : std::as_const(out.notes))
            out.ids.insert(note->noteid());
    } else {
        StoreQuery ids = query;
        for (const QVariantMap &row : ids.properties({ attr::kNoteid }).dictionaries())
            out.ids.insert(row.value(attr::kNoteid).toString());
    }
    if (conditions.onlyDue || conditions.onlyQueue) {
        const QVariantMap review
            = conditions.onlyDue ? tool->getDueNotes(topicid) : tool->getQueueNotes(topicid);
        out.notes.removeIf(
            [&review](const std::shared_ptr<CvBookNote> &note) { return !review.contains(note->noteid()); });
        out.ids.removeIf([&review](const QString &id) { return !review.contains(id); });
    }
    return out;
}

} // namespace

void MindMapScrollView::setSearchText(const QString &text, bool zoom)
{
    m_searchText = text;
    if (text.isEmpty() || !m_currNote.isEmpty()) {
        for (const auto &node : m_canvas->notes())
            node->setDeactive(false);
        m_canvas->refreshTiles();
        if (zoom)
            zoomSelectionSet({});
        return;
    }
    const Matches matches = matchingNotes(text, m_currBook, m_currTopic, zoom);
    for (const auto &node : m_canvas->notes())
        node->setDeactive(!matches.ids.contains(node->noteid()));
    m_canvas->refreshTiles();
    if (zoom)
        zoomSelectionSet(matches.notes);
}

void MindMapScrollView::switchSnippet()
{
    if (m_currTopic.isEmpty())
        return;
    CvModelTool *tool = CvModelTool::sharedInstance();
    QVariantMap status = tool->getUiStatus().value_or(QVariantMap {});
    QVariantMap modes = status.value(kQuestionModeMapKey).toMap();
    const bool questionMode = !modes.value(m_currTopic).toBool();

    const auto firstFrame = [this] {
        const auto &selection = m_canvas->selViewLst();
        return selection.isEmpty() || !selection.first().note ? QRectF() : selection.first().note->frame();
    };
    const QRectF before = firstFrame();
    const QPointF offset = contentOffset();

    modes.insert(m_currTopic, questionMode);
    status.insert(kQuestionModeMapKey, modes);
    tool->setUiStatus(status);
    refreshFromDB();

    const QRectF after = firstFrame();
    const qreal zoom = zoomScale();
    setContentOffset(offset + (after.topLeft() - before.topLeft()) * zoom);
}
