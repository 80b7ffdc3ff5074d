#pragma once
// The reader's refresh after store changes: the notes drawn on the visible pages follow the store
// when a note changes anywhere else (outline, mind map, note line, sync, undo, another reader).
// Changes announced by one of the reader's own views are skipped (it has redrawn already); changes
// from another reader reload once, 1 s after the last of a burst; the note line entries follow
// every change while the column shows. A focus note that no visible page shows any more is
// dropped. It also keeps the registry of the readers that exist, by address, so that a change can
// be told to come from a reader.
//
// EPUB pages carry no notes yet, so an EPUB book reloads nothing here. The part asks its reader
// through its Reader interface, which it owns. Its delayed reloads are keyed to the reader
// (`readerTag`), whose own cancelling on closing a book or dying covers them.
// Thread contract: main thread only.
#include <QList>
#include <QString>

#include <memory>

class CvBookNote;
class PDFPageView;
enum class StudyDisplayMode;
namespace fnd {
class Notification;
}
namespace ui {
class View;
}

class ReaderStoreRefresh
{
public:
    // A visible page: its 1-based number and its page view.
    struct Page
    {
        int number = 0;
        PDFPageView *view = nullptr;
    };
    // What the refresh asks of the reader that owns it.
    class Reader
    {
    public:
        virtual ~Reader() = default;
        // A PDF is open (its pages carry notes).
        virtual bool showsPdf() const = 0;
        // The reader's view (null before it loads); its views announce the reader's own changes.
        virtual ui::View *view() const = 0;
        // The visible pages with a page view, in the order they were placed.
        virtual QList<Page> visiblePages() const = 0;
        // The notes of the open book and notebook on a 1-based page, from the store.
        virtual QList<std::shared_ptr<CvBookNote>> notesOfPage(int pageNo) const = 0;
        virtual std::shared_ptr<CvBookNote> focusNote() const = 0;
        // The focus note goes (nothing focused after).
        virtual void dropFocusNote() = 0;
        // The notebook the reader shows.
        virtual QString topicId() const = 0;
        virtual StudyDisplayMode displayMode() const = 0;
        // The page containers go; the next tiling makes them again.
        virtual void clearPages() = 0;
        // The pane shows the note line, whose entries then follow a change 0.05 s later.
        virtual bool noteLineShown() const = 0;
        virtual void refreshNoteLineSoon() = 0;
    };

    ReaderStoreRefresh(std::unique_ptr<Reader> reader, const void *readerTag);
    ~ReaderStoreRefresh();
    ReaderStoreRefresh(const ReaderStoreRefresh &) = delete;
    ReaderStoreRefresh &operator=(const ReaderStoreRefresh &) = delete;

    // Reloads the notes of every visible page, then checkFocus.
    void RefreshHighlights();
    // Drops a PDF focus note that no visible page shows.
    void checkFocus();
    // The store-change observers: RefreshAfterDBChange {topicid} reloads at once unless a view of
    // this reader posted it (with only the notebook shown the pages go first); ReloadDigestNotes
    // {note} from another reader reloads 1 s after the last of a burst; both refresh a shown note
    // line. RefreshSearchResult redraws the pages, whose user layer draws the search hits.
    void RefreshAfterDBChange(const fnd::Notification &notification);
    void ReloadDigestNotes(const fnd::Notification &notification);
    void RefreshSearchResult();
    // A note picture changed (the popover comment editor): the visible pages reload their notes
    // 0.1 s later.
    void reloadAfterPictureChange();
    // Whether a notification's poster (an address only, never dereferenced) is a reader that
    // exists now; any reader, this one included.
    static bool isReader(const void *sender);

private:
    // True when the poster is the reader's own view or a view inside it: posters pass a view as
    // static_cast<const void *>(ui::View *). Only addresses are compared.
    bool isOwnView(const void *sender) const;
    void refreshShownNoteLine();

    std::unique_ptr<Reader> m_reader;
    const void *m_readerTag;
};
