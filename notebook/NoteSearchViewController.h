#pragma once
// The notebook pane (outline, mind map, focus bar, filter). A stand-in until the pane is built:
// only its book tips, which the touch window closes on an outside touch, exist; calls are
// recorded (CallTrace) and nothing is shown.
// Thread contract: main thread only.
#include "platform/uikit/ViewController.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class CvBookNote;
class DigestTableView;
class MindMapCanvas;
namespace ui {
class AlertController;
}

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

    // ---- What the outline asks of the pane ----------------------------------------------------
    // The outline beside the mind map; the stand-in has no such layout.
    bool isMixMode() const { return false; }
    // Enters the multi-selection mode: the pane and its outline edit (the `sender`, nil here,
    // would be the edit button).
    void edit();
    // Remembers the outline's scroll position (recorded).
    void updateScrollPos();
    // On while the outline is rendered to an image or PDF, so its pictures load at once. Stand-in
    // state.
    bool syncLoadImages() const { return m_syncLoadImages; }
    void setSyncLoadImages(bool on) { m_syncLoadImages = on; }

    // ---- What the note line asks of the pane ---------------------------------------------------
    // The notebooks shown together; empty (nil) while only currTopic is shown. Stand-in state,
    // set through setTopicList.
    QStringList topicList() const { return m_topicList; }
    // The notebooks a flashcard review of the pane covers: topicList when it has entries, else
    // currTopic alone; none without a current notebook.
    QStringList reviewTopics() const;
    // The note whose card the note line is editing inline (null: none).
    const std::shared_ptr<CvBookNote> &editingFootNote() const { return m_editingFootNote; }
    void setEditingFootNote(std::shared_ptr<CvBookNote> note) { m_editingFootNote = std::move(note); }

    // ---- Importing the open book's contents as notes (the pane's command) ---------------------
    // The active reader's contents import, installed by the workspace (this folder cannot reach
    // the reader): a notebook id in, the root note made out, null when there was nothing to import.
    using TOCImporter = std::function<std::shared_ptr<CvBookNote>(const QString &topicid)>;
    void setTOCImporter(TOCImporter importer) { m_tocImporter = std::move(importer); }
    // Imports into currTopic: a root note is announced with RefreshAfterDBChange {topicid, note}
    // (object: the pane); no note (or no reader) shows the alert "TOCEmpty" with "OKButton" (in the
    // pane's window when it has one).
    void CreateNoteFromTOC();
    // The alert of the last import that found nothing, while it is up.
    const std::shared_ptr<ui::AlertController> &tocAlert() const { return m_tocAlert; }

    // ---- What the card editor's leaving a review asks of the pane (recorded) ---------------------
    // Shows these notebooks together (empty: the current notebook alone).
    void setTopicList(const QStringList &topicids);
    // The search bar's text, the pane's filter (stand-in state: setting it filters nothing).
    void setSearchText(const QString &text);
    QString searchText() const { return m_searchText; }
    // Lists the notes again through the search bar's filter.
    void loadNotes();
    // Drops what the pane keeps of its listed notes, so the next listing reads them afresh.
    void clearCache();

    // ---- Importing the open PDF's annotations as notes (CreateNoteFromPDF) --------------------
    // Who makes the notes: the workspace installs the active reader's import, which answers how
    // many notes it made (the notebook folder cannot reach the reader). Unset: none are made.
    void setPdfAnnotationImport(std::function<int()> import) { m_pdfAnnotationImport = std::move(import); }
    // The command, also run by the notification CreateNoteFromPDF: posts WaitHUD {view: the pane's
    // window}, imports 0.01 s later, posts StopWaitHUD and, when no note was made, shows the alert
    // "AnnotationEmpty".
    void CreateNoteFromPDF();
    void delayCreateNoteFromPDF();
    // The "AnnotationEmpty" alert while it is up (null otherwise).
    const std::shared_ptr<ui::AlertController> &alert() const { return m_alert; }

    // The outline table and the mind-map canvas (never null).
    std::shared_ptr<DigestTableView> noteTableView;
    std::shared_ptr<MindMapCanvas> mindmapView;

private:
    std::weak_ptr<ui::View> m_bookToolTip;
    bool m_editing = false;
    bool m_syncLoadImages = false;
    QString m_currTopic;
    QStringList m_topicList;
    QString m_searchText;
    std::shared_ptr<CvBookNote> m_editingFootNote;
    // Contents import.
    TOCImporter m_tocImporter;
    std::shared_ptr<ui::AlertController> m_tocAlert;

    // Annotation import.
    std::function<int()> m_pdfAnnotationImport;
    std::shared_ptr<ui::AlertController> m_alert;
};
