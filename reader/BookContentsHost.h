#pragma once
// What the contents of the open book need of the reader that shows them: the book and the place,
// and the three things a contents action leads to. The reader implements it for its own contents;
// tests put a fake in its place.
// Thread contract: main thread only.
#include <QString>

class BookContentsHost
{
public:
    virtual ~BookContentsHost() = default;

    // The open book's md5 (empty with none) and the notebook it is read in.
    virtual QString contentsBookMd5() const = 0;
    virtual QString contentsTopicId() const = 0;
    // An EPUB's contents (anchors inside spine files) have no pages, counts or branches here.
    virtual bool contentsBookIsEpub() const = 0;
    // The page shown (1-based) and the number of pages of the book.
    virtual int contentsCurrentPage() const = 0;
    virtual int contentsPageCount() const = 0;
    // Goes to a page chosen in the contents, recording the place left in the history.
    virtual void openContentsPage(int page) = 0;
    // A row was chosen (whether or not it led anywhere): the pane's contents popover closes.
    virtual void contentsRowChosen() = 0;
    // The contents were turned into notes and their save was tried (it may have failed).
    virtual void contentsTurnedIntoNotes() = 0;
};
