#pragma once
// Opening books for the root view controller: every open request of the system (library, opened
// or downloaded files, the launch's reopen, notes pointing into a book) arrives as an open-book
// dictionary {"bookmd5", optional "topicid", "noteid", "page", "pagepercent", "pageoff",
// "clearhis", "delaytime"}.
//
// States: idle, or one open pending (a delayed call). delayOpenBook() replaces the pending open;
// openBook() clears it. The book-opening mark (corvane_bookopening) is set only while openBook()
// hands the book over and is cleared before it returns, so a mark found at launch names the book
// whose opening ended the previous run.
// Thread contract: main thread only.
#include "platform/foundation/DelayedCalls.h"

#include <QString>
#include <QVariantMap>

class RootLibrary;
class RootLibraryScanner;
class RootPanes;

class RootBookOpening
{
public:
    static const QString kLastBookKey; // "corvane_lastbookmd5"
    static const QString kLastTopicKey; // "corvane_lasttopicid"
    // Delay per unit of "delaytime", and the delay without one.
    static constexpr int kDelayUnitMs = 500;
    static constexpr int kDefaultDelayMs = 1000;
    static constexpr double kFlipDuration = 0.3;

    // `panes` and `library` (the root) and `scanner` (its library scanner) outlive this object.
    RootBookOpening(RootPanes &panes, RootLibrary &library, const RootLibraryScanner &scanner);
    ~RootBookOpening();
    RootBookOpening(const RootBookOpening &) = delete;
    RootBookOpening &operator=(const RootBookOpening &) = delete;

    // Schedules openBook(info) after "delaytime" x 0.5 s (1 s without it), replacing a pending
    // open.
    void delayOpenBook(const QVariantMap &info);
    // Opens at once. A missing book record is not an error here: the workspace and the reader
    // pane get the request with the dictionary's notebook and deal with it.
    void openBook(const QVariantMap &info);
    bool hasPendingOpen() const { return m_pending != 0; }

private:
    void cancelPending();
    // Shows the study workspace over the library with a flip.
    void flipToWorkspace();

    RootPanes &m_panes;
    RootLibrary &m_library;
    const RootLibraryScanner &m_scanner;
    fnd::DelayedCalls::CallId m_pending = 0;
};
