#pragma once
// The note editor of the note line. A stand-in until note editing is built: it shows nothing and
// answers the editing state the shell reads before it runs a key (whether text or a comment is
// being typed, which side of a flashcard shows); tests and the end-to-end harness set that state.
// Thread contract: main thread only.
#include "notes/NoteInfo.h"

#include <QString>

class NoteEditView
{
public:
    // The card side the editor shows while the note line reviews flashcards.
    enum class StudySide { None, Question, Answer };

    // True while a comment editor of the note line is open.
    bool isCommenting() const { return m_commenting; }
    // True while text is being typed in the editor.
    bool writing() const { return m_writing; }
    bool studyQuestion() const { return m_side == StudySide::Question; }
    bool studyAnswer() const { return m_side == StudySide::Answer; }

    // The note open in the editor, null when none (the hand-off focuses it on the other device).
    QString editingNoteId() const { return m_editingNoteId; }

    // Stand-in state.
    void setEditingNoteId(const QString &noteid) { m_editingNoteId = noteid; }
    void setCommenting(bool commenting) { m_commenting = commenting; }
    void setWriting(bool writing) { m_writing = writing; }
    void setStudySide(StudySide side) { m_side = side; }

    // ---- The note list the editor pages through --------------------------------------------
    // The note line hands over each new list while the editor is open. The stand-in keeps it.
    void refreshNoteList(const NoteInfoList &list) { m_noteList = list; }
    const NoteInfoList &noteList() const { return m_noteList; }

private:
    bool m_commenting = false;
    bool m_writing = false;
    StudySide m_side = StudySide::None;
    QString m_editingNoteId;
    NoteInfoList m_noteList;
};
