#pragma once
// The reader pane's answers to its reading style dialog: the active reader and the pane's readers,
// the workspace bringing the book into view (its book view mode), the preferences the application
// opens, the root view's height and the pane's passing messages.
// Thread contract: main thread only.
#include "reader/BookStyleHost.h"

#include <functional>

class CvUIDetailViewController;

class StudyBookStyleHost : public BookStyleHost
{
public:
    // `pane` outlives this host (it owns it).
    explicit StudyBookStyleHost(CvUIDetailViewController &pane);

    std::shared_ptr<BookViewController> styledReader() const override;
    QList<std::shared_ptr<BookViewController>> paneReaders() const override;
    void bringBookIntoView() override;
    void openGeneralPreferences() override;
    double rootHeight() const override;
    void showPaneMessage(const QString &message) override;

    // How the application opens its preferences at the General pane (none: nothing opens).
    void setPreferencesOpener(std::function<void()> open) { m_openPreferences = std::move(open); }

private:
    CvUIDetailViewController &m_pane;
    std::function<void()> m_openPreferences;
};
