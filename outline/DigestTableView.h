#pragma once
// The outline table of a notebook. A stand-in until the outline is built: a plain table view whose
// typing state and row notes are stand-in state that tests set, and which records the titles the
// in-place title editor stores (CallTrace). Editing a row's title opens the title editor the note
// editing side installs (setTitleEditor), which this folder cannot include.
// Thread contract: main thread only.
#include "platform/uikit/TableView.h"

#include <QList>
#include <QSizeF>
#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>

class CvBookNote;
namespace pdfkit {
class PdfOutput;
}
namespace ui {
class Label;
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

    // The note of each row of the first section (stand-in state).
    const QList<std::shared_ptr<CvBookNote>> &rowNotes() const { return m_rowNotes; }
    void setRowNotes(QList<std::shared_ptr<CvBookNote>> notes) { m_rowNotes = std::move(notes); }

    // ---- In-place title editing ----------------------------------------------------------------
    // Opens the title editor over `label` of a row showing `note`'s text number `subIndex`.
    using TitleEditor = std::function<void(
        DigestTableView &table, const std::shared_ptr<CvBookNote> &note, ui::Label &label, int subIndex)>;
    static void setTitleEditor(TitleEditor editor);
    // Moves editing to the row under a point (outline coordinates): the installed title editor
    // opens over the title of the row's note. Nothing when no row with a note is there.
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
    // The book whose notes the outline shows.
    void setCurrBook(const QString &bookmd5);
    // ---- The outline of a notebook as PDF pages (recorded; adds no page yet) -----------------
    // Appends the whole outline to `context` as pages of `pageSize`.
    void renderToPDFPages(pdfkit::PdfOutput &context, const QSizeF &pageSize);

private:
    bool m_writing = false;
    QString m_currTopic;
    QString m_searchText;
    bool m_flashCardsOutline = false;
    QList<std::shared_ptr<CvBookNote>> m_rowNotes;
    std::shared_ptr<ui::View> m_titleEditingView;
};
