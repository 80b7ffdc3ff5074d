#pragma once
// A study workspace for the shell's key command tests: it accepts the commands a test names (each
// with its check mark), records every command it is sent (CallTrace, under
// "CvUIRidovezuzeController::keyDown:modifierFlags:") and otherwise answers and runs as the
// workspace does.
// Thread contract: main thread only.
#include "base/StandInKeyAnswers.h"
#include "notes/NoteEditView.h"
#include "notes/NoteLineViewController.h"
#include "study/CvUIDetailViewController.h"
#include "study/CvUIRidovezuzeController.h"

class KeyAnswerWorkspace : public CvUIRidovezuzeController
{
public:
    StandInKeyAnswers &keyAnswers() { return m_answers; }

    bool canProcessKeyDown(const QString &command, unsigned flags, bool *checked) const override
    {
        if (NoteEditView *editor = openEditor(); editor && editor->canProcessKeyDown(command, flags, checked))
            return true;
        return m_answers.canProcess(command, flags, checked)
            || CvUIRidovezuzeController::canProcessKeyDown(command, flags, checked);
    }
    void keyDown(const QString &command, unsigned flags) override
    {
        if (NoteEditView *editor = openEditor();
            !editor || !editor->canProcessKeyDown(command, flags, nullptr))
            m_answers.keyDown(command, flags);
        CvUIRidovezuzeController::keyDown(command, flags);
    }

private:
    NoteEditView *openEditor() const
    {
        const auto &pane = detailController();
        return pane && pane->fNoteLineController ? pane->fNoteLineController->noteEditView() : nullptr;
    }
    StandInKeyAnswers m_answers { QStringLiteral("CvUIRidovezuzeController") };
};
