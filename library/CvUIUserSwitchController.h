#pragma once
// The notebook list of the reader pane (the notebooks of a book, also the chooser of notebooks to
// import notes from).
// A stand-in until the pane is built: made at launch like the real one, it records its creation
// (CallTrace) and shows nothing. What the import of other notebooks' notes sets on it is kept:
// loaded with a book list, it lists as its refTopics the notebooks other than its current one
// that hold notes on those books; the user's selection is stand-in state.
// Thread contract: main thread only.
#include "platform/uikit/ViewController.h"

#include <QString>
#include <QStringList>
#include <functional>

class CvUIUserSwitchController : public ui::ViewController
{
public:
    CvUIUserSwitchController();

    bool importNotesMode() const { return m_importNotesMode; }
    void setImportNotesMode(bool on) { m_importNotesMode = on; }
    bool editMode() const { return m_editMode; }
    void setEditMode(bool on) { m_editMode = on; }
    // The notebook the list starts at: the one notes are imported into.
    QString currTopic() const { return m_currTopic; }
    void setCurrTopic(const QString &topicid) { m_currTopic = topicid; }
    // Lists the notebooks with notes on `books` (ids of books), the current one left out.
    void updateDBFromBookList(const QStringList &books);
    // Lists one book's notebooks: its own (linked ones only with a signed-in note service) newest
    // visit first, and those holding it as a further book. A null md5 is ignored.
    void updateDB(const QString &bookmd5);
    QStringList bookList() const { return m_bookList; }
    // The notebooks of the book (none in import mode) and the other notebooks listed.
    QStringList topics() const { return m_topics; }
    QStringList refTopics() const { return m_refTopics; }
    // The chosen notebooks in the order they were chosen; a change is told to the observer.
    QStringList selectedTopics() const { return m_selectedTopics; }
    void setSelectedTopics(const QStringList &topicids);
    void setSelectionChanged(std::function<void()> observer) { m_selectionChanged = std::move(observer); }
    // The controller that presented the list and takes it down (a back reference).
    ui::ViewController *holderController() const { return m_holderController; }
    void setHolderController(ui::ViewController *holder) { m_holderController = holder; }

private:
    bool m_importNotesMode = false;
    bool m_editMode = false;
    QString m_currTopic;
    QStringList m_bookList;
    QStringList m_topics;
    QStringList m_refTopics;
    QStringList m_selectedTopics;
    std::function<void()> m_selectionChanged;
    ui::ViewController *m_holderController = nullptr;
};
