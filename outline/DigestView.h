#pragma once
// The note card of the notebook outline: renders its notes, the first one shown. A stand-in until
// the outline is built: it shows the first note's title (else its excerpt) in a label, counts its
// renders and records the operations the card editor asks of it (CallTrace). Requests for a text
// comment go to the handler the note editing side installs (setTextCommentHandler), which loads the
// comment into the comment editor lent to it; this folder cannot include that side.
// Thread contract: main thread only.
#include "platform/uikit/View.h"

#include <QList>
#include <QVariantMap>

#include <functional>
#include <memory>

class CvBookNote;
class DigestViewNeighbor;
namespace ui {
class Label;
}

class DigestView : public ui::View
{
public:
    // `miniMode`: the compact body used inside the card editor.
    DigestView(const QRectF &frame, bool miniMode);
    ~DigestView() override;

    bool miniMode() const { return m_miniMode; }
    const QList<std::shared_ptr<CvBookNote>> &notes() const { return m_notes; }
    void setNotes(const QList<std::shared_ptr<CvBookNote>> &notes) { m_notes = notes; }
    // The first note, null without notes.
    std::shared_ptr<CvBookNote> firstNote() const { return m_notes.isEmpty() ? nullptr : m_notes.first(); }
    // Renders the notes again.
    void refresh();
    int renderCount() const { return m_renderCount; }

    DigestViewNeighbor *neighborDelegate() const { return m_neighbor; }
    // Not owned; the neighbour clears it (null) before it goes.
    void setNeighborDelegate(DigestViewNeighbor *neighbor) { m_neighbor = neighbor; }

    // True while the card edits text in place (a title). Stand-in state that tests set.
    bool writing() const { return m_writing; }
    void setWriting(bool writing) { m_writing = writing; }

    // The card's editing requests (recorded). addText and openTextNoteEditor reach the installed
    // text comment handler with the first note and the comment index (-1: a new comment).
    void addText(ui::View *anchor);
    void openTextNoteEditor(const QVariantMap &subNote);
    void editNoteTitle(const std::shared_ptr<CvBookNote> &note);
    void addAudio(ui::View *anchor);
    void addImage(ui::View *anchor);
    void addPaint(ui::View *anchor);

    // What an in-place title editor hands back (recorded with the text): the retyped title or
    // excerpt of `note`, then the end of that editing.
    void setNoteTitle(const QString &text, const std::shared_ptr<CvBookNote> &note);
    void setNoteHighlight(const QString &text, const std::shared_ptr<CvBookNote> &note);
    void editOver();

    using TextCommentHandler = std::function<void(const std::shared_ptr<CvBookNote> &note, int index)>;
    static void setTextCommentHandler(TextCommentHandler handler);

    void layoutSubviews() override;

private:
    bool m_miniMode;
    bool m_writing = false;
    int m_renderCount = 0;
    QList<std::shared_ptr<CvBookNote>> m_notes;
    DigestViewNeighbor *m_neighbor = nullptr;
    std::shared_ptr<ui::Label> m_label;
};
