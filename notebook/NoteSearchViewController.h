#pragma once
// The notebook pane (outline, mind map, focus bar, filter). A stand-in until the pane is built:
// only its book tips, which the touch window closes on an outside touch, exist; calls are
// recorded (CallTrace) and nothing is shown.
// Thread contract: main thread only.
#include "platform/uikit/ViewController.h"

#include <QString>
#include <QStringList>
#include <memory>

class CvBookNote;
class DigestTableView;
class MindMapCanvas;

class NoteSearchViewController : public ui::ViewController
{
public:
    NoteSearchViewController();
    ~NoteSearchViewController() override;

    // The book tips view while it is shown, else null.
    ui::View *bookToolTip() const { return m_bookToolTip.lock().get(); }
    // Stand-in state: the tips view the pane would show.
    void setBookToolTip(const ui::ViewPtr &tips) { m_bookToolTip = tips; }
    // Hides the book tips view.
    void dismissBookTips();
    // True while the pane is in multi-edit mode.
    bool isEditing() const { return m_editing; }
    // Stand-in state.
    void setEditing(bool editing) { m_editing = editing; }

    // The notebook the pane shows (null when none). Stand-in state.
    QString currTopic() const { return m_currTopic; }
    void setCurrTopic(const QString &topicid) { m_currTopic = topicid; }
    // Restores the pane's saved scroll positions of its notebook (recorded).
    void loadScrollPos();
    // Hides (or shows) the bare highlights of the notebook, refreshing when asked (recorded).
    void hideHighlights(bool hide, bool refresh);

    // ---- What the reader's new highlights ask of the pane ------------------------------------
    // The note focused in the pane; the stand-in focuses none.
    std::shared_ptr<CvBookNote> visibleFocusNote() const { return nullptr; }
    // The pane's mind map while it is shown; the stand-in shows none.
    ui::View *noteMindMap() const { return nullptr; }

    // ---- What the note line asks of the pane ---------------------------------------------------
    // The notebooks shown together; empty (nil) while only currTopic is shown. The stand-in shows
    // one notebook.
    QStringList topicList() const { return {}; }
    // The note whose card the note line is editing inline (null: none).
    const std::shared_ptr<CvBookNote> &editingFootNote() const { return m_editingFootNote; }
    void setEditingFootNote(std::shared_ptr<CvBookNote> note) { m_editingFootNote = std::move(note); }

    // The outline table and the mind-map canvas (never null).
    std::shared_ptr<DigestTableView> noteTableView;
    std::shared_ptr<MindMapCanvas> mindmapView;

private:
    std::weak_ptr<ui::View> m_bookToolTip;
    bool m_editing = false;
    QString m_currTopic;
    std::shared_ptr<CvBookNote> m_editingFootNote;
};
