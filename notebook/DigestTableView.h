#pragma once
// The outline table of a notebook. A stand-in until the outline is built: a plain table view whose
// typing state is stand-in state that tests set, and which records what the in-place title editor
// asks of it (CallTrace).
// Thread contract: main thread only.
#include "platform/uikit/TableView.h"

#include <QString>
#include <QVariantList>
#include <memory>

class CvBookNote;
namespace ui {
class TextView;
}

class DigestTableView : public ui::TableView
{
public:
    explicit DigestTableView(const QRectF &frame = {});

    // True while text is being typed in the outline.
    bool writing() const { return m_writing; }
    // Stand-in state.
    void setWriting(bool writing) { m_writing = writing; }

    // ---- In-place title editing (recorded) --------------------------------------------------
    // Moves editing to the row under a point (outline coordinates).
    void startEditAtPoint(const QPointF &point);
    // Stores the edited text of a note's text number `subIndex` (recorded with the text).
    void setNoteTitle(ui::TextView *textView, const std::shared_ptr<CvBookNote> &note, int subIndex);
    // The overlay editing a row now, null when none.
    const std::shared_ptr<ui::View> &titleEditingView() const { return m_titleEditingView; }
    void setTitleEditingView(std::shared_ptr<ui::View> view) { m_titleEditingView = std::move(view); }

    // ---- The contents list of a flashcard review (recorded; no rows are made) ----------------
    QString currTopic() const { return m_currTopic; }
    void setCurrTopic(const QString &topicid) { m_currTopic = topicid; }
    // The filter text the rows follow.
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text) { m_searchText = text; }
    bool flashCardsOutline() const { return m_flashCardsOutline; }
    void setFlashCardsOutline(bool outline) { m_flashCardsOutline = outline; }
    // Prepares the rows of currTopic under searchText.
    void initTemplate();
    // Rebuilds the rows from these notes (empty: the current notebook and filter), first clearing
    // the old ones when `clear` is set.
    void loadBookNotes(const QVariantList &notes, bool clear);
    // The outline's own keys: the stand-in takes none.
    bool canProcessKeyDown(const QString &key, unsigned flags, bool *checked) const;
    void keyDown(const QString &key, unsigned flags);

private:
    bool m_writing = false;
    QString m_currTopic;
    QString m_searchText;
    bool m_flashCardsOutline = false;
    std::shared_ptr<ui::View> m_titleEditingView;
};
