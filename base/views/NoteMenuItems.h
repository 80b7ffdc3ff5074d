#pragma once
// Which items the note menu of a note offers, in order: the nineteen candidates, each shown only
// when its condition holds. A PDF reader and an EPUB page view ask alike; the book's kind changes
// three rules: an EPUB note has no draw item, offers the mind map in document-only mode even in a
// discussion notebook, and looks its note's text up on the web (goWikiNote:) rather than the
// selection's. The asker gathers the conditions (the note, the workspace, the user defaults) and
// turns the answer into popup items; the rules read here without any of those.
// Thread contract: reentrant, no state.
#include "base/views/StudyWorkspaceState.h"

#include <QList>
#include <QString>

class NoteMenuItems
{
public:
    enum class Document { Pdf, Epub };
    struct Conditions
    {
        Document document = Document::Pdf;
        bool hasPicture = false; // the note has an excerpt picture
        bool hasText = false; // its highlight_text is not empty
        bool hidden = false; // hidden from the notebook
        bool editable = true; // isNoteEditable of the note
        bool forumMode = false; // the notebook is a discussion notebook
        StudyDisplayMode displayMode = StudyDisplayMode::DocumentOnly; // the study workspace's
        bool wide = false; // a workspace view at least kWideWidth points wide
        bool roomy = false; // a workspace view more than kRoomyWidth points wide
        bool quickStyles = false; // corvane_quickstyles: the colour and fill items show
    };
    struct Item
    {
        int number = 0; // 1 to 19 in the order of the full PDF list
        QString image; // the named picture; empty for a colour swatch
        QString action; // the selector it sends
        int colorSlot = -1; // items 12 to 15: the colour queue slot their swatch shows
        bool palette = false; // item 5: the palette picture instead of a named one
        // Shown as text when the named picture is missing (a localisation key).
        QString title;
    };

    static constexpr double kWideWidth = 640;
    static constexpr double kRoomyWidth = 500;

    static QList<Item> items(const Conditions &c);

private:
    NoteMenuItems() = delete;
};
