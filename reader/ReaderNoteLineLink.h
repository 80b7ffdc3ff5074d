#pragma once
// What the reader asks of the note line beside its pages: showing the cards of the pages on
// screen, whether it reviews cards (notes may then not be edited), the note whose card's inline
// comment it edits, and adding text to that comment. The reader's owner sets it on the reader (ReaderHosts);
// tests set a fake. Thread contract: main thread only.
#include "model/NoteLineEntry.h"

#include <QList>
#include <QString>

#include <memory>

class CvBookNote;

class ReaderNoteLineLink
{
public:
    virtual ~ReaderNoteLineLink() = default;

    // The entries of the pages on screen, in the reader's order; the note line keeps one card per
    // key. `notesDirty`: notes changed in the store, so cards are made anew instead of moved.
    virtual void showNoteLineEntries(const QList<NoteLineEntry> &entries, bool notesDirty) = 0;

    // The note line browses or studies cards.
    virtual bool noteLineReviewing() const = 0;
    // The note of the card whose inline comment the note line edits (null: none).
    virtual std::shared_ptr<CvBookNote> noteLineEditingNote() const = 0;
    // Appends text to that inline comment and gives the field the keyboard.
    virtual void appendToNoteLineComment(const QString &text) = 0;
};
