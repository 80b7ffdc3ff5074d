#pragma once
// The reader's position history and its jumps: every jump made for the user (a page link, a
// contents entry, a note link, a search hit) first records where the user was, so that the pane's
// back and forward commands can return; following note links, into this book or another. The
// lists themselves are its AnchorHistory; this part makes the records of where the reader is and
// turns it to them. Only the active reader posts browseHistoryChanged, after every change it makes
// to the lists.
//
// The part asks its reader through its Reader interface, which it owns, and reads the workspace
// through the reader's hosts (owned by the reader, outliving the part). Notifications name the
// reader (`readerTag`) as their object; the delayed focus of a note link is keyed to the reader,
// whose own cancelling on closing a book or dying covers it. Thread contract: main thread only.
#include "reader/AnchorHistory.h"

#include <QPointF>
#include <QRectF>
#include <QString>

#include <memory>
#include <optional>

class CvBookNote;
class PDFPageView;
struct BookLocation;
struct ReaderHosts;
namespace fnd {
class Notification;
}
namespace ui {
class ScrollView;
class View;
} // namespace ui

class PositionHistory
{
public:
    // What the history asks of the reader that owns it.
    class Reader
    {
    public:
        virtual ~Reader() = default;
        // A book is open (its record exists), its identity as notes name it, the notebook shown
        // and the position the book opened at (null: none).
        virtual bool hasBook() const = 0;
        virtual QString bookMd5() const = 0;
        virtual QString topicId() const = 0;
        virtual const BookLocation *location() const = 0;
        // A PDF is open; an EPUB is shown (its page views turn by themselves).
        virtual bool showsPdf() const = 0;
        virtual bool showsEpub() const = 0;
        // The pages run one under another (the vertical layout), and the reader's own scroll view
        // over them (null before the view is made).
        virtual bool isVertical() const = 0;
        virtual ui::ScrollView *scrollView() const = 0;
        // The reader's view (null before it loads).
        virtual ui::View *view() const = 0;
        // Scrolls to the slot of a 0-based page index; the page view of a visible 1-based page
        // (null: not placed).
        virtual void setPageAtIndex(int index) = 0;
        virtual PDFPageView *pageView(int pageNo) const = 0;
        // Turns to a 1-based page as a released tool bar slider does; false without a slider.
        virtual bool turnWithSlider(float page) = 0;
        virtual bool isActiveReader() const = 0;
        // Asks the workspace to make this reader the active one.
        virtual void becomeActive() = 0;
        // Whether the pane would rather show the book `md5` in another of its readers.
        virtual bool anotherReaderShows(const QString &md5) const = 0;
        // The pane shows its bars.
        virtual void showBars() = 0;
        // Makes `note` (null: none) the focus note, opening its note menu when asked.
        virtual void focusNote(const std::shared_ptr<CvBookNote> &note, bool openMenu) = 0;
        // The note line follows after `seconds`.
        virtual void refreshNoteLineLater(double seconds) = 0;
    };

    PositionHistory(std::unique_ptr<Reader> reader, const ReaderHosts &hosts, const void *readerTag);
    ~PositionHistory();
    PositionHistory(const PositionHistory &) = delete;
    PositionHistory &operator=(const PositionHistory &) = delete;

    // ---- Position records ---------------------------------------------------------------------
    // Position records ({"page", "pageoff", "pagepercent": the current BookLocation's values where
    // set; "bookmd5": the book's identity; "topicid" where set; in the vertical PDF layout
    // "scrolloffset" and "scrollzoom"}), oldest first (see AnchorHistory).
    const QVariantList &bookAnchorBack() const { return m_history.back(); }
    const QVariantList &bookAnchorForward() const { return m_history.forward(); }
    // A record of the current position; nullopt while no book is open.
    std::optional<QVariantMap> currentAnchor() const;
    // Appends a record of the current position to `list`; nothing while no book is open.
    void addCurrToAnchorList(QVariantList &list) const;
    static void clearAnchorList(QVariantList &list);
    // Records the current position before a jump: the forward list empties, the back list gains the
    // record (unless no book is open) and the active reader posts browseHistoryChanged
    // {count_back, count_forw}.
    void addCurrToAnchorHistory();
    // Empties both lists; the active reader posts browseHistoryChanged {0, 0}.
    void clearAnchorHistory();
    // Empties both lists, posting nothing (a new view of the reader).
    void reset() { m_history.clear(); }
    // Posts browseHistoryChanged with the two list lengths, from the active reader only.
    void postHistoryCounts();

    // ---- Jumps --------------------------------------------------------------------------------
    // Goes to a 1-based page after recording the current position. In the vertical layout a
    // rectangle (page coordinates, y up, its top edge at y) comes to the middle of the reader when
    // a visible container shows the page; the offset never goes below 0. The paged layout ignores it.
    void openLinkWithPdfPageNo(int pageNo, const std::optional<QRectF> &rect = std::nullopt);
    // Turns to the last record of `list` and removes it: in this book and notebook to its page
    // (through the slider), else the application opens that book (openBookByInfo, the record as
    // user info) after a "SwitchBook" message. Then the pane shows its bars. An empty list: nothing.
    void goAnchorList(QVariantList &list);
    // Back or forward from the active reader: the current position joins the other way, the
    // reader turns to the newest record of this way (which leaves it) and the pane shows its bars.
    void stepAnchorHistory(AnchorDirection direction);

    // ---- Note links ---------------------------------------------------------------------------
    // The rectangle a note link turns to: on one page the box of its two ends (x the smaller,
    // y the larger, y up), across pages a 10 x 10 square at its start. nullopt when the ends are not
    // "x,y" numbers.
    static std::optional<QRectF> noteLinkRect(const CvBookNote &note);
    // Makes `note` the focus note 0.5 s from now (opening its note menu when asked), unless it is
    // deleted by then; a later request replaces a pending one.
    void focusLinkedNoteLater(const std::shared_ptr<CvBookNote> &note, bool openMenu);
    // openLinkWithNote {noteid, noselect, nomenu, NoteClick}: turns to the note, in this book, or
    // has the application open its book after a "SwitchBook" message; the reader the pane picks
    // for the note's book answers alone.
    void openLinkWithNote(const fnd::Notification &notification);

private:
    // Turns to a position record: in this book and notebook to its page (through the slider),
    // else the application opens that book after a "SwitchBook" message.
    void turnToAnchor(const QVariantMap &entry);
    // Posts ShowHUD "SwitchBook" for 1 s over the reader, unless the note line shows its card editor.
    void showSwitchBookMessage();
    void post(const QString &name, const QVariantMap &info) const;

    std::unique_ptr<Reader> m_reader;
    const ReaderHosts &m_hosts;
    const void *m_readerTag;
    AnchorHistory m_history;
};
