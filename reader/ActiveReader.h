#pragma once
// Which reader the workspace shows: the one whose document background searches serve. The reader
// pane names it (the reader folder cannot include the study workspace); a reader tells it when its
// view handle changes.
//
// The handle is published separately so that workers can compare it with the handle they work on
// without touching the reader: a worker that finds another handle active stops, and its results
// are dropped again on the main thread, which sees the same published value.
//
// Thread contract: setReader(), reader(), readerHandleChanged() and readerGone() on the main thread;
// pdfHandle() from any thread.
#include <memory>

class BookViewController;
class PdfModel;

class ActiveReader
{
public:
    static std::shared_ptr<BookViewController> reader();
    // Null: no document is active.
    static void setReader(const std::shared_ptr<BookViewController> &reader);
    // A reader's handle changed: republished when it is the active reader.
    static void readerHandleChanged(const BookViewController *reader);
    // A reader is being destroyed: when it was the active one, no handle is active any more.
    static void readerGone(const BookViewController *reader);

    // The active reader's view handle (null when none). Only compared, never dereferenced: the
    // handle may be closed by the time a worker reads it.
    static PdfModel *pdfHandle();
};
