#pragma once
// Turns a key as typed (one character, or an arrow or Escape input of ui::KeyCommand) with its
// modifier flags into a command name such as "BookMode" or "EditCopy". Flags are the touch
// interface's values (Shift 0x20000, Control 0x40000, Option 0x80000, Command 0x100000) and are
// compared for equality: Command + Shift + "z" is not Command + "z".
//
// The rows run once, top to bottom, each on the result of the rows before; a translated key has
// flags 0 and no command name is the input of a later row, so at most one row applies. A key
// without a row keeps its input and flags. Two rows depend on the panes' state, which the caller
// reads and passes in (space: the side of the flashcard shown; Return: the workspace's display
// mode and the notebook pane's multi-edit mode).
// Thread contract: none (a pure function).
#include "base/views/StudyWorkspaceState.h"

#include <QString>

class KeyCommandTranslator
{
public:
    struct Key
    {
        QString command;
        unsigned flags = 0;
        bool operator==(const Key &other) const { return command == other.command && flags == other.flags; }
    };
    struct PaneState
    {
        bool studyQuestion = false; // the note editor shows a flashcard's question side
        bool studyAnswer = false; // ... its answer side
        StudyDisplayMode displayMode = StudyDisplayMode::SideBySide; // the study workspace's
        bool multiEditing = false; // the notebook pane is in multi-edit mode
    };

    static Key translate(Key key, const PaneState &state);
};
