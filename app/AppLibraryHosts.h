#pragma once
// The application's answers to what the library's book grid asks outside its folder: the shell's
// (the library's tag filter, the workspace's display mode, the add-file menu and the notebook list
// sheet, through the root view controller) and the cloud file service's (through the iCloud
// engine). Made by the touch interface's launch for its life and installed on the grid there.
// Thread contract: main thread only.
#include "exchange/NotebookShareHost.h"
#include "library/BookCloudHost.h"
#include "library/BookGridHost.h"
#include "library/BookSwitchHost.h"
#include "library/NotebookListHost.h"
#include "library/ShelfHost.h"

#include <functional>
#include <memory>

class CvUIDetailViewController;
class CvUIRidovezuzeController;
class CvUIRootViewController;
class iCloudSyncManager;
namespace ui {
class AlertController;
class NavigationController;
}

class AppBookGridHost : public BookGridHost, public NotebookShareHost
{
public:
    AppBookGridHost(
        std::weak_ptr<CvUIRootViewController> root, std::weak_ptr<CvUIRidovezuzeController> workspace);
    ~AppBookGridHost() override;

    QString currentTag() const override;
    void setStudyDisplayMode(StudyDisplayMode mode) override;
    StudyDisplayMode studyDisplayMode() const override;
    void dismissGuidance() override;
    // The active reader's book's current notebook.
    QString openBookTopic() const override;
    qreal rootViewHeight() const override;
    void addBook(ui::View *sender) override;
    void dismissModalViewController() override;
    // The reader pane's send pane in a plain navigation stack: "Close" on its left, "Send" on its
    // right.
    void presentNotebookShare(const QString &topicid) override;
    // In a navigation stack in the theme's book header colours, with "Close" on its left.
    void presentNotebookList(
        const std::shared_ptr<ui::ViewController> &list, const QRectF &preferredRect) override;
    // NotebookShareHost: the open book's notebook, the reader pane's chooser, the model version.
    QString openTopicId() const override { return openBookTopic(); }
    CvUITopicSelectController *notebookChooser() const override;
    QString modelVersion() const override;

private:
    std::weak_ptr<CvUIRootViewController> m_root;
    std::weak_ptr<CvUIRidovezuzeController> m_workspace;
    std::shared_ptr<ui::NavigationController> m_sheet;
};

class AppBookCloudHost : public BookCloudHost
{
public:
    // `engine` answers the iCloud engine (null before the application made it); `root` shows the
    // warning of a signed-out service.
    AppBookCloudHost(std::function<iCloudSyncManager *()> engine, std::weak_ptr<CvUIRootViewController> root);
    ~AppBookCloudHost() override;

    // The engine keeps no list of the cloud's book files yet: no book is there.
    bool containsBook(const std::shared_ptr<CvBook> &book) override;
    // Signed out: the switch goes back to local only and "iCloudWarning" tells why. Signed in,
    // segment 1 hands the book's file to the engine's upload.
    void cloudModeSwitch(FUISegmentedControl *control, const std::shared_ptr<CvBook> &book) override;
    void updateFiles() override;
    // The engine keeps no record cache yet: nothing to drop.
    void removeLocalCacheOfTopic(const QString &topicid) override;
    bool isAuthenticated() const override;
    // The engine's alert; "iCloudWarning" before the application made the engine.
    void warnAboutAccount() override;
    void acceptShareURL(const QString &url) override;

private:
    void showWarning();

    std::function<iCloudSyncManager *()> m_engine;
    std::weak_ptr<CvUIRootViewController> m_root;
    std::shared_ptr<ui::AlertController> m_warning;
};

// Also the book switcher's answers: the active reader's book.
class AppNotebookListHost : public NotebookListHost, public BookSwitchHost
{
public:
    AppNotebookListHost(
        std::weak_ptr<CvUIDetailViewController> reader, std::weak_ptr<CvUIRidovezuzeController> workspace);
    ~AppNotebookListHost() override;

    QString activeReaderTopic() const override;
    // Any reader of the reader pane, or the notebook pane, holding the notebook.
    bool isNotebookOpen(const QString &topicid) const override;
    // A MindMapThumbnailRender on the reader pane's search queue; it answers SaveMindMapThumbnail.
    void renderMapThumbnail(const QString &topicid, const QSizeF &outputSize, qreal zoomScale) override;
    // A BookThumbOperation on the reader pane's link queue.
    void renderCoverThumbnail(const QString &topicid, const QSizeF &size, CoverDone done) override;
    // MindMapImportTool, at once.
    void importMindMap(const QString &path, const QString &topicid) override;
    QString activeReaderBookMd5() const override;

private:
    std::weak_ptr<CvUIDetailViewController> m_reader;
    std::weak_ptr<CvUIRidovezuzeController> m_workspace;
};

// The home shelf's answers: the reader pane's search queue and hashtag list, the workspace's
// visibility, the root's support button, settings and user guide, and the Dropbox home.
class AppShelfHost : public ShelfHost
{
public:
    AppShelfHost(std::weak_ptr<CvUIDetailViewController> reader,
        std::weak_ptr<CvUIRidovezuzeController> workspace, std::weak_ptr<CvUIRootViewController> root);
    ~AppShelfHost() override;

    fnd::OperationQueue *searchQueue() override;
    bool workspaceShows() const override;
    void setSupportButtonHidden(bool hidden) override;
    void openSettings(ui::View *sender) override;
    void openUserManual(ui::View *sender) override;
    CvUIHashtagViewController *hashtagList() override;
    // The Dropbox account screen in a navigation stack in the theme's book header colours.
    std::shared_ptr<ui::ViewController> makeDropboxHome() override;
    bool isBookOpen(const QString &md5) const override;
    bool isNotebookOpen(const QString &topicid) const override;
    void popTopicList(ui::View *sender, const QString &topicid) override;
    void userSwitch(ui::View *sender, const std::shared_ptr<CvBook> &book) override;
    void removeLocalCacheOfBook(const QString &fileName) override;
    void removeLocalCacheOfTopic(const QString &topicid) override;
    void queueReviewCount(std::function<void(int count)> counted) override;

private:
    std::weak_ptr<CvUIDetailViewController> m_reader;
    std::weak_ptr<CvUIRidovezuzeController> m_workspace;
    std::weak_ptr<CvUIRootViewController> m_root;
};
