#pragma once
// What the reader asks of the note line beside its pages: whether it reviews cards (notes may
// then not be edited), the note whose card's inline comment it edits, and adding text to that
// comment. The reader's owner sets it on the reader (ReaderHosts); tests set a fake.
// Thread contract: main thread only.
#include <QString>

#include <memory>

class CvBookNote;

class ReaderNoteLineLink
{
public:
    virtual ~ReaderNoteLineLink() = default;

    // The note line browses or studies cards.
    virtual bool noteLineReviewing() const = 0;
    // The note of the card whose inline comment the note line edits (null: none).
    virtual std::shared_ptr<CvBookNote> noteLineEditingNote() const = 0;
    // Appends text to that inline comment and gives the field the keyboard.
    virtual void appendToNoteLineComment(const QString &text) = 0;
};
