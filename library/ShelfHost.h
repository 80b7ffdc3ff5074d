#pragma once
// What the home shelf asks of the shell and the study workspace, which this folder cannot
// include: the queue its backups and restores run on, whether the workspace shows, the root's
// support button, its settings and user guide, the reader pane's hashtag list (the category panel
// of the Notes tab) and the Dropbox home of tab 0. Installed by the start-up; with none installed
// the shelf starts no operation, counts the workspace as hidden and shows no hashtag list and no
// Dropbox home.
// Thread contract: main thread only.
#include <QString>

#include <functional>
#include <memory>

class CvBook;
class CvUIHashtagViewController;
namespace fnd {
class OperationQueue;
}
namespace ui {
class View;
class ViewController;
} // namespace ui

class ShelfHost
{
public:
    virtual ~ShelfHost() = default;

    // The reader pane's search queue (one operation at a time); null before it exists.
    virtual fnd::OperationQueue *searchQueue() = 0;
    // Whether the study workspace's view shows (the shelf is out of sight).
    virtual bool workspaceShows() const = 0;
    // Hides or shows the root's support button.
    virtual void setSupportButtonHidden(bool hidden) = 0;
    // The preferences window and the user guide menu (`sender` anchors it).
    virtual void openSettings(ui::View *sender) = 0;
    virtual void openUserManual(ui::View *sender) = 0;
    // The reader pane's hashtag list; null when there is none.
    virtual CvUIHashtagViewController *hashtagList() = 0;
    // A new Dropbox home: a navigation stack over the Dropbox account screen (and its folder list
    // while an account is linked).
    virtual std::shared_ptr<ui::ViewController> makeDropboxHome() = 0;

    // Whether a reader shows the book (md5real), or a reader or the workspace the notebook.
    virtual bool isBookOpen(const QString &md5) const = 0;
    virtual bool isNotebookOpen(const QString &topicid) const = 0;
    // The reader pane's books of a notebook and notebooks of a book, anchored at `sender`.
    virtual void popTopicList(ui::View *sender, const QString &topicid) = 0;
    virtual void userSwitch(ui::View *sender, const std::shared_ptr<CvBook> &book) = 0;
    // The cloud drops its copies of a deleted book's file and a deleted notebook's records.
    virtual void removeLocalCacheOfBook(const QString &fileName) = 0;
    virtual void removeLocalCacheOfTopic(const QString &topicid) = 0;
    // Counts the flashcards due by the end of today over every notebook on the search queue;
    // `counted` gets the count on the main thread.
    virtual void queueReviewCount(std::function<void(int count)> counted) = 0;
};
