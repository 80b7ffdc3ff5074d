#pragma once
// The reader's note line refresh: works out the entries of the pages on screen (one per card note
// and per page link, NoteLineEntryList) and hands them to the note line host, at once or later.
//
// Deferred requests carry "asyncUpdate" in their parameters; one with parameters equal to a
// pending one replaces it, requests that differ run separately. Nothing is even scheduled while
// the pane hides the column. Nothing is handed over inside the undo manager's loop (the notes may
// be half changed: the next refresh reads them), outside the active reader, for an EPUB (its pages
// work out their own entries, not built yet) or without a note line host.
// Thread contract: main thread only; pending refreshes are delayed calls against this part, which
// its destructor cancels.
#include <QList>
#include <QVariant>

#include <memory>

class PDFPageView;
class ReaderNoteLineLink;
namespace ui {
class View;
}

// What the refresh asks of the reader whose pages it reads.
class NoteLinePages
{
public:
    virtual ~NoteLinePages() = default;
    // The reader's pane shows the note line column.
    virtual bool noteLineShown() const = 0;
    virtual bool isActiveReader() const = 0;
    virtual bool showsEpub() const = 0;
    // The note line host (null: none installed).
    virtual ReaderNoteLineLink *noteLine() const = 0;
    // The reader's view (entries are anchored in it) and the view its pages scroll in.
    virtual ui::View *readerView() const = 0;
    virtual ui::View *contentView() const = 0;
    // The paged layout and its current 1-based page.
    virtual bool paged() const = 0;
    virtual int currentPage() const = 0;
    // The page views of the visible containers.
    virtual QList<PDFPageView *> visiblePageViews() const = 0;
};

class NoteLineRefresh
{
public:
    explicit NoteLineRefresh(std::unique_ptr<NoteLinePages> pages);
    ~NoteLineRefresh();
    NoteLineRefresh(const NoteLineRefresh &) = delete;
    NoteLineRefresh &operator=(const NoteLineRefresh &) = delete;

    // Refreshes `delay` seconds later (at once for 0), only while the column shows.
    void refreshAsync(const QVariant &param, double delay);
    // Cancels a pending deferred refresh asked for with `param` (nothing when none is pending).
    void cancel(const QVariant &param);
    // The page starts moving or the pane closes the column: the active reader drops its pending
    // plain, scrolling and note-change refreshes (their cards would land where the page no longer
    // is, or in a closed column). Another reader keeps its own.
    void dropPending();
    // Hands the note line host the entries of the visible pages; {"NotesDirty": true} in `param`
    // has it make its cards anew.
    void refresh(const QVariant &param);

private:
    std::unique_ptr<NoteLinePages> m_pages;
};
