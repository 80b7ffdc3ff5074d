/*
 * Answers Qt's text lookups from an English table compiled into the program. The constructor
 * copies the table into a hash, and translate reads that hash for one context only. A null result
 * tells Qt to ask the next installed translator and finally to show the source text, which here is
 * the key. Placeholders such as %@ and %d are returned as they stand, so the caller has to fill
 * them in.
 */
#include "app/LocalizableTranslator.h"

namespace {

// One row of the table. Both members point to string literals, which live as long as the program,
// so a row owns nothing and the table can be a compile-time constant.
struct Entry
{
    // Matched exactly, including case and punctuation: Cancel and CancelButton are separate
    // entries. Some keys are whole English sentences and some are command names with Menu in
    // front, such as MenuBookMode for BookMode. Changing a key here without changing the code that
    // asks for it makes the key itself appear on screen.
    const char *key;
    // May differ from the key even where the key reads like a finished sentence: "Would you like
    // to review it now?" yields a text with a %d for the number of cards. When rewording, keep the
    // placeholders, as their kind and order belong to what the caller fills in. Long texts are
    // split into adjacent literals that the compiler joins without adding anything, so the space
    // at the end of a piece is needed.
    const char *text;
};

// The English table. Keys are fixed by the code that looks them up; the wording is ours.
constexpr Entry kEnglish[] = {
    { "#Important", "#Important" },
    { "#GreatReads", "#GreatReads" },
    { "#Definition", "#Definition" },
    { "#Question", "#Question" },
    { "DefaultNoteTitle", "Untitled note" },
    { "DefaultTopicPrefix", "Notes of " },
    { "ReplaceWarningTitle", "Notebook already exists" },
    { "ReplaceWarning",
        "A notebook with the same identity is already in your library. Replace it, or merge the "
        "two?" },
    { "ReplaceButton", "Replace" },
    { "Merge", "Merge" },
    { "CancelButton", "Cancel" },
    { "OKButton", "OK" },
    { "Settings", "Settings" },
    { "YesButton", "Yes" },
    { "NoButton", "No" },
    { "iCloudSyncPrompt",
        "Your notebooks can now be kept in step through iCloud. You can change this in "
        "Settings." },
    { "Vellorance 3 is now available", "Vellorance 3 is now available" },
    { "Features and interfaces have been greatly improved",
        "Features and interfaces have been greatly improved" },
    { "Visit App Store", "Visit App Store" },
    { "Not Now", "Not Now" },
    { "BookFileCrashAlertTitle", "A document stopped the application" },
    { "BookFileCrashAlertMsg",
        "The application ended while it was opening \"%@\". The file was set aside so it "
        "cannot stop the application again. Keep it aside?" },
    { "Could not save changes while quitting. Quit anyway?",
        "Could not save changes while quitting. Quit anyway?" },
    { "Quitting now will lose any changes you have made since the last successful save",
        "Quitting now will lose any changes you have made since the last successful save" },
    { "Quit anyway", "Quit anyway" },
    { "Cancel", "Cancel" },
    { "FileDeletionFailed", "The file could not be removed: %@" },
    { "You have %d note cards due for review", "You have %d note cards due for review" },
    { "SwitchTag", "Showing %@" },
    { "Uncategorized", "Uncategorized" },
    { "ViewAllBooks", "All books" },
    { "BookCount", "%d books" },
    { "BookHomeUser", "Signed in as %@" },
    { "NoteListHtml", "%@" },
    { "CannotDownload", "The file could not be downloaded." },
    { "Would you like to review it now?", "%d note cards are due. Would you like to review them now?" },
    { "FreeSpaceNotify", "%@ MB of storage space was freed." },
    { "WebDragPrompt2", "Drop it on a notebook, a note or the shelf." },
    { "UserGuide", "User Guide" },
    { "Close", "Close" },
    { "Import book and Open", "Import a book and open it" },
    { "Make highlights and Notaking on margin", "Make highlights and take notes in the margin" },
    { "Edit note as Flashcard", "Edit a note as a flashcard" },
    { "Organize in Outline and Mindmap", "Organize in an outline and a mind map" },
    { "Review via Flashcards", "Review with flashcards" },
    { "Tips", "Tips" },
    // The menu bar.
    { "MenuApplication", "Vellorance" },
    { "MenuFile", "File" },
    { "MenuEdit", "Edit" },
    { "MenuView", "View" },
    { "MenuStudy", "Study" },
    { "MenuHelp", "Help" },
    { "About %@", "About %@" },
    { "Quit %@", "Quit %@" },
    { "MenuPreferences", "Preferences…" },
    { "Preferences", "Preferences" },
    { "General", "General" },
    { "Cloud", "Cloud" },
    { "MenuGoLibrary", "Library" },
    { "MenuImportFromDropbox", "Import from Dropbox…" },
    { "MenuImportEvernote", "Import from Evernote…" },
    { "MenuGoiCloud", "iCloud Sync…" },
    { "MenuSync", "Accounts" },
    { "MenuDropboxSignIn", "Sign In to Dropbox" },
    { "MenuDropboxSignOut", "Sign Out of Dropbox" },
    { "MenuEvernoteSignIn", "Sign In to Evernote" },
    { "MenuEvernoteSignOut", "Sign Out of Evernote" },
    { "MenuClearTemp", "Free Temporary Storage" },
    { "MenuUndo", "Undo" },
    { "MenuRedo", "Redo" },
    { "MenuCut", "Cut" },
    { "MenuCopy", "Copy" },
    { "MenuPaste", "Paste" },
    { "MenuSelectAll", "Select All" },
    { "MenuEditNewText", "New Text" },
    { "MenuEditAddText", "Add Text Note" },
    { "MenuEditAddVoice", "Add Voice Note" },
    { "MenuEditAddTitle", "Add Title" },
    { "MenuNewChildNote", "New Child Note" },
    { "MenuEditDeleteNote", "Delete Note" },
    { "MenuBookMarkAdd", "Add Bookmark" },
    { "MenuNotebookSearch", "Search Notebook" },
    { "MenuEditMargin", "Note Margin" },
    { "MenuBookMode", "Book" },
    { "MenuSideNotesMode", "Side Notes" },
    { "MenuFullNotesMode", "Full Notes" },
    { "MenuFlashcardsMode", "Flashcards" },
    { "MenuSpeechMode", "Speech" },
    { "MenuOutlineMode", "Outline" },
    { "MenuMindmapMode", "Mind Map" },
    { "MenuHybridMode", "Hybrid" },
    { "MenuMiscMode", "Board" },
    { "MenuSnippetMode", "Snippets" },
    { "MenuBookTOC", "Table of Contents" },
    { "MenuViewExpandAll", "Expand All" },
    { "MenuViewCollapseAll", "Collapse All" },
    { "MenuViewExpandRows", "Expand Rows" },
    { "MenuViewCollapseRows", "Collapse Rows" },
    { "MenuStudyResearch", "Research on the Web" },
    { "MenuFlashcardFlip", "Turn Card" },
    { "MenuFlashcardHard", "Hard" },
    { "MenuFlashcardGood", "Good" },
    { "MenuFlashcardEasy", "Easy" },
    { "MenuNewSiblingNote", "New Note" },
    { "MenuDoneMultiEdit", "Done Editing" },
    { "MenuToggleExpand", "Expand or Collapse" },
    { "MenuEditOutlineIncLevel", "Indent" },
    { "MenuEditOutlineDecLevel", "Outdent" },
    { "MenuUserGuide", "User Guide" },
    { "MenuManualHelp", "Online Manual" },
    { "MenuSendFeedback", "Send Feedback…" },
};

} // namespace

LocalizableTranslator::LocalizableTranslator(QObject *parent)
    : QTranslator(parent)
{
    // Decoded as UTF-8 because some texts go beyond ASCII: the ellipsis in "Preferences…" is three
    // bytes, which a Latin-1 conversion would turn into three characters. A key entered twice in
    // the table would keep its later text, since insert replaces the value already there.
    for (const Entry &e : kEnglish)
        m_english.insert(QString::fromUtf8(e.key), QString::fromUtf8(e.text));
}

// Neither the disambiguation nor the count n affects the result, so the table has no plural forms:
// BookCount gives "%d books" for one book as well.
QString LocalizableTranslator::translate(
    const char *context, const char *sourceText, const char *disambiguation, int n) const
{
    // Qt asks installed translators about its own texts too, under other contexts. Without this
    // test a lookup of "Cancel" from elsewhere would be answered from this table. qstrcmp accepts
    // a null context, which strcmp does not, and a null context compares as different.
    if (qstrcmp(context, kContext) != 0 || !sourceText)
        return {};
    // Only English exists so far, and it is every language's fallback.
    return m_english.value(QString::fromUtf8(sourceText));
}
