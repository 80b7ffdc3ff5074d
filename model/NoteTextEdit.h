#pragma once
// The one way text typed in place reaches a note: its title, its excerpt or one of its comments,
// typed over an outline row, a map node or the card editor's page. Every pane hands what its
// editor holds to these operations, so a note gets the same treatment wherever it was typed:
//   - a title loses its carriage returns and line feeds and the white space at both ends, and
//     keeps at most kMaxTitleLength UTF-16 units (never half a character); an empty title clears it;
//   - an excerpt is never emptied by typing: an empty text keeps it;
//   - the note's modification date (`note_date`) is set to now when, and only when, what the note
//     stores changes. A text equal to the stored one, an empty new comment or a comment slot that
//     no longer exists stores nothing: the note keeps its date, no undo step is opened, its
//     notebook is not marked for sync;
//   - a change is one undo step "changeTitle" {noteid, topicid}, on disk when the call returns
//     (or the user told, EditCommit); a note that has become a flashcard (two parts or more) is
//     offered to the review schedule (CvModelTool::checkStudyOfNote).
// What the panes keep to themselves: which part the editor was opened on, the coaching counters,
// redrawing, and the delayed hashtag refresh a grown hashtag list asks for.
// Thread contract: main thread only (the undo group is the main context's).
#include "model/EditCommit.h"

#include <QString>
#include <QVariantMap>

class CvBookNote;

class NoteTextEdit
{
public:
    // Titles are cut to this many UTF-16 units, wherever they are typed, dropped or imported.
    static constexpr int kMaxTitleLength = 250;

    struct Result
    {
        bool changed = false; // the note stores something new and is dated now
        bool hashtagsGrew = false; // a comment gave the notebook a new hashtag (its list is cleared)
        CommitResult commit; // Stored when nothing changed
    };

    // A typed title as it is stored: line breaks removed, trimmed, at most kMaxTitleLength units.
    static QString cleanTitle(const QString &typed);

    // The title becomes cleanTitle(typed) (cleared when that is empty).
    static Result setTitle(CvBookNote &note, const QString &typed);
    // The excerpt becomes `typed`; an empty text changes nothing.
    static Result setExcerpt(CvBookNote &note, const QString &typed);
    // Comment `index` (0-based; the count appends a new one) takes `item`, a "TextNote" or
    // "HtmlNote" item as the editors build it (InlineComment::commentItem) whose "text" is what was
    // typed:
    //   - appended, with "author" when `author` is not empty, unless its text is empty;
    //   - over a "LinkNote", only the quoted text ("q_htext") becomes the typed text;
    //   - over any other item, an empty plain text removes the comment, and a text or rich form
    //     (its "rtf") that differs replaces the item whole;
    //   - past the append slot (the comments changed while the editor was open), nothing.
    static Result setComment(CvBookNote &note, int index, const QVariantMap &item, const QString &author);
};
