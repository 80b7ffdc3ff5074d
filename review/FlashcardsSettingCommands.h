#pragma once
// What the flashcard settings panel asks of the notebook pane that shows it, which this folder
// cannot include: its command buttons' studies, the pane's filter text, and the due count of the
// workspace. The pane that owns the panel installs itself (setCommands) and lives longer than the
// panel.
// Thread contract: main thread only.
#include <QString>
#include <QStringList>

namespace ui {
class View;
}

class FlashcardsSettingCommands
{
public:
    virtual ~FlashcardsSettingCommands() = default;

    // "Q/A": study the cards with a question; "Review": browse the cards; "Spaced repetition":
    // study only the cards due; the speech button reads the cards aloud, or stops reading.
    virtual void study(ui::View *sender) = 0;
    virtual void review(ui::View *sender) = 0;
    virtual void repetition(ui::View *sender) = 0;
    virtual void speech(ui::View *sender) = 0;
    // True while cards are read aloud: the speech button then offers to stop.
    virtual bool speaking() const = 0;

    // The pane's filter text; a new one replaces it in the field and the pane lists its notes again.
    virtual QString filterText() const = 0;
    virtual void filterNotes(const QString &text) = 0;
    // The flashcards of the workspace's notebook due today.
    virtual int dueCount() const = 0;
    // The library's hashtags ("corvane_hashtags"), offered when the panel has no notebook.
    virtual QStringList libraryHashtags() const = 0;
};
