#pragma once
// The notes list pane of the shelf (due and queued cards).
// A stand-in until the pane is built: made at launch like the real one, it records its creation
// (CallTrace) and shows nothing. Its spaced-repetition start is real: it hands the study to the
// notebook pane through the installed host.
// Thread contract: main thread only.
#include "platform/uikit/ViewController.h"

class HomeNotesHost;

class CvUIHomeNotesController : public ui::ViewController
{
public:
    CvUIHomeNotesController();

    // Not owned; the owner clears it (null) before it goes. Without one nothing starts.
    void setHost(HomeNotesHost *host) { m_host = host; }
    HomeNotesHost *host() const { return m_host; }
    // The list's search text (stand-in state: the list has no search field yet).
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text) { m_searchText = text; }
    // Lists the cards matching `text` (recorded).
    void loadNotes(const QString &text);
    // What the shelf asks of the list (recorded): drop its contents, retitle its tag button, take
    // the theme's colours, redraw its due badge from the shelf's count.
    void clear();
    void refreshTagButton();
    void refreshUI();
    void refreshDueCount();

    // Starts a spaced-repetition review over all notebooks: the notebook pane studies the due
    // cards of every notebook (those without a book in the library too) under the search text.
    void repetition();

private:
    HomeNotesHost *m_host = nullptr;
    QString m_searchText;
};
