/*
 * Looks up a typed key in a fixed table and answers with a command name, or with the key itself
 * when no row fits. Most rows hold their name; space and Return get theirs from the pane state
 * passed in. Nothing is remembered between calls, and a command that arrives already named, such
 * as one from a menu, passes through unchanged.
 */
#include "app/KeyCommandTranslator.h"

#include "platform/uikit/KeyCommand.h"

namespace {

constexpr unsigned kNone = 0;
constexpr unsigned kCommand = ui::KeyModifierCommand;
constexpr unsigned kShift = ui::KeyModifierShift;
// Both modifiers together make a value of their own, 0x140000, so Command-Control-9 gives
// ViewExpandAll while Command-9 gives ViewExpandRows.
constexpr unsigned kCommandControl = ui::KeyModifierCommand | ui::KeyModifierControl;

struct Row
{
    const char16_t *input;
    unsigned flags;
    const char *name; // null: the name depends on the panes' state (space and Return)
};

// In the order they run. Tab is U+0009, Return U+000D, Backspace U+0008.
constexpr Row kRows[] = {
    { u" ", kNone, nullptr },
    { u"1", kNone, "FlashcardHard" },
    { u"2", kNone, "FlashcardGood" },
    { u"3", kNone, "FlashcardEasy" },
    { u"i", kCommand, "BookMarkAdd" },
    { u"d", kCommand, "BookTOC" },
    { u"1", kCommand, "BookMode" },
    { u"2", kCommand, "SideNotesMode" },
    { u"3", kCommand, "FullNotesMode" },
    { u"4", kCommand, "FlashcardsMode" },
    { u"5", kCommand, "SpeechMode" },
    { u"6", kCommand, "OutlineMode" },
    { u"7", kCommand, "MindmapMode" },
    { u"8", kCommand, "HybridMode" },
    { u"b", kCommand, "MiscMode" },
    { u"l", kCommand, "SnippetMode" },
    { u"t", kCommand, "EditNewText" },
    { u"a", kCommand, "EditSelAll" },
    { u"c", kCommand, "EditCopy" },
    { u"v", kCommand, "EditPaste" },
    { u"x", kCommand, "EditCut" },
    { u"\b", kCommand, "EditDeleteNote" },
    { u"\t", kNone, "EditOutlineIncLevel" },
    { u"\t", kShift, "EditOutlineDecLevel" },
    { u"\r", kCommand, "EditAddTitle" },
    { u"f", kCommand, "NotebookSearch" },
    { u".", kNone, "ToggleExpand" },
    { u".", kCommand, "NewChildNote" },
    { u"9", kCommandControl, "ViewExpandAll" },
    { u"0", kCommandControl, "ViewCollapseAll" },
    { u"9", kCommand, "ViewExpandRows" },
    { u"0", kCommand, "ViewCollapseRows" },
    { u"n", kCommand, "EditAddText" },
    { u"k", kCommand, "EditAddVoice" },
    { u"r", kCommand, "StudyResearch" },
    { u"p", kCommand, "EditMargin" },
    { u"\r", kNone, nullptr },
};

// The name of a state-dependent row; empty keeps the key unchanged.
QString stateRowName(const QString &input, const KeyCommandTranslator::PaneState &state)
{
    // The question side is tested first and wins if both flags are set. On the answer side, space
    // gives the same name as the key 2.
    if (input == QLatin1String(" ")) {
        if (state.studyQuestion)
            return QStringLiteral("FlashcardFlip");
        if (state.studyAnswer)
            return QStringLiteral("FlashcardGood");
        return {};
    }
    // Return: the document-only layout has no note to add to.
    if (state.displayMode == StudyDisplayMode::DocumentOnly)
        return {};
    return state.multiEditing ? QStringLiteral("DoneMultiEdit") : QStringLiteral("NewSiblingNote");
}

} // namespace

KeyCommandTranslator::Key KeyCommandTranslator::translate(Key key, const PaneState &state)
{
    for (const Row &row : kRows) {
        if (key.flags != row.flags || key.command != QStringView(row.input))
            continue;
        const QString name = row.name ? QString::fromLatin1(row.name) : stateRowName(key.command, state);
        // An empty name leaves input and flags as they were: with no flashcard side showing, space
        // comes back as a space with flags 0.
        if (!name.isEmpty())
            key = { name, kNone };
    }
    return key;
}
