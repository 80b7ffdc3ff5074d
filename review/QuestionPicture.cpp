/*
 * Gathers the chosen parts of a note in a throwaway BookNote and lets the mind-map renderer
 * measure and draw it, so the note passed in is only read.
 */
#include "review/QuestionPicture.h"

#include "mindmap/MindMapThumbnailRender.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Uuid.h"
#include "platform/store/Context.h"

QImage QuestionPicture::render(const CvBookNote &note, const QList<int> &rows)
{
    const auto main = CvModelTool::sharedInstance()->managedObjectContext();
    if (!main || !main->coordinator())
        return {};
    // A context of its own over the same coordinator: the temporary note never joins the main
    // context's pending changes.
    store::Context scratch(main->coordinator(), store::Context::MergePolicy::StoreWins);
    auto picture = std::dynamic_pointer_cast<CvBookNote>(scratch.insertNewObject(QStringLiteral("BookNote")));
    if (!picture)
        return {};
    picture->setNoteid(fnd::Uuid::createString());
    picture->setBookmd5(note.bookmd5());
    picture->setTopicid(note.topicid());
    picture->setStartpage(note.startpage());
    picture->setEndpage(note.endpage());
    picture->setHighlight_date(note.highlight_date());
    picture->setNote_date(fnd::Clock::now());
    const QVariantList items = note.notes();
    QVariantList copied;
    // Row 0 is the title, row 1 the excerpt with its picture and highlights, and later rows are
    // comments shifted by two: row 4 reads items.at(2). A row past the last comment adds nothing.
    for (int row : rows) {
        if (row == 0) {
            picture->setNotetitle(note.notetitle());
        } else if (row == 1) {
            picture->setHighlight_pic(note.highlight_pic());
            picture->setHighlights(note.highlights());
            picture->setHighlight_text(note.highlight_text());
        } else if (row - 2 < items.size() && !CvBookNote::isComplexQuestionItem(items.at(row - 2).toMap())) {
            copied << items.at(row - 2);
        }
    }
    picture->setNotes(copied);
    const QSizeF size = MindMapThumbnailRender::getSizeOfNote(picture, kWidth);
    return MindMapThumbnailRender::drawNoteRecord(picture, size, kZoom);
}
