#pragma once
// The shell and the workspace as the library's lists see them, for the library's tests.
#include "library/BookCloudHost.h"
#include "library/BookGridHost.h"
#include "library/NotebookListHost.h"
#include "library/ShelfHost.h"
#include "platform/uikit/ViewController.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace vltest {

// The shell as the grid sees it: the workspace's display mode and the sheet it shows.
class FakeBookGridHost : public BookGridHost
{
public:
    QString currentTag() const override { return {}; }
    void setStudyDisplayMode(StudyDisplayMode mode) override { displayMode = int(mode); }
    StudyDisplayMode studyDisplayMode() const override { return StudyDisplayMode(displayMode); }
    void dismissGuidance() override { ++guidanceDismissed; }
    QString openBookTopic() const override { return openTopic; }
    qreal rootViewHeight() const override { return 300; }
    void addBook(ui::View *) override { ++addBookOffers; }
    void dismissModalViewController() override
    {
        sheet.reset();
        sharing.clear();
    }
    void presentNotebookShare(const QString &topicid) override { sharing = topicid; }
    void presentNotebookList(
        const std::shared_ptr<ui::ViewController> &list, const QRectF &preferredRect) override
    {
        sheet = list;
        sheetRect = preferredRect;
    }

    int displayMode = 0;
    int guidanceDismissed = 0;
    QString openTopic;
    QString sharing; // the notebook of the send sheet shown
    int addBookOffers = 0;
    std::shared_ptr<ui::ViewController> sheet;
    QRectF sheetRect;
};

// The workspace as the list sees it: which notebooks are open, and the map pictures asked for.
class FakeNotebookListHost : public NotebookListHost
{
public:
    QString activeReaderTopic() const override { return reader; }
    bool isNotebookOpen(const QString &topicid) const override
    {
        return topicid == reader || topicid == pane;
    }
    void renderMapThumbnail(const QString &topicid, const QSizeF &size, qreal zoom) override
    {
        asked.append(topicid);
        askedSize = size;
        askedZoom = zoom;
    }

    void renderCoverThumbnail(const QString &topicid, const QSizeF &, CoverDone done) override
    {
        coversAsked.append(topicid);
        coverDone = std::move(done);
    }
    void importMindMap(const QString &path, const QString &topicid) override
    {
        imported.append(path + QStringLiteral(">") + topicid);
    }

    QString reader;
    QString pane;
    QStringList coversAsked;
    CoverDone coverDone; // the last cover asked for
    QStringList imported;
    QStringList asked;
    QSizeF askedSize;
    qreal askedZoom = 0;
};

// The cloud service: an account that is there or not, and what it was asked.
class FakeBookCloudHost : public BookCloudHost
{
public:
    bool containsBook(const std::shared_ptr<CvBook> &) override { return false; }
    void cloudModeSwitch(FUISegmentedControl *, const std::shared_ptr<CvBook> &) override { }
    void updateFiles() override { }
    void removeLocalCacheOfTopic(const QString &topicid) override { dropped << topicid; }
    bool isAuthenticated() const override { return signedIn; }
    void warnAboutAccount() override { ++warnings; }
    void acceptShareURL(const QString &url) override { shares << url; }

    bool signedIn = false;
    int warnings = 0;
    QStringList dropped;
    QStringList shares;
};

// The shell as the shelf sees it: a queue when the test gives one, whether the workspace shows,
// the support button, the reader pane's hashtag list and the Dropbox homes made, what is open, the
// lists and cloud copies asked for, and the due counts the test answers.
class FakeShelfHost : public ShelfHost
{
public:
    fnd::OperationQueue *searchQueue() override { return queue; }
    bool workspaceShows() const override { return workspace; }
    void setSupportButtonHidden(bool hidden) override { supportHidden = hidden; }
    void openSettings(ui::View *) override { }
    void openUserManual(ui::View *) override { }
    CvUIHashtagViewController *hashtagList() override { return hashtags.get(); }
    std::shared_ptr<ui::ViewController> makeDropboxHome() override
    {
        dropbox = std::make_shared<ui::ViewController>();
        return dropbox;
    }
    bool isBookOpen(const QString &md5) const override { return openBooks.contains(md5); }
    bool isNotebookOpen(const QString &topicid) const override { return openNotebooks.contains(topicid); }
    void popTopicList(ui::View *, const QString &topicid) override { shownBooksOf = topicid; }
    void userSwitch(ui::View *, const std::shared_ptr<CvBook> &book) override { shownNotebooksOf = book; }
    void removeLocalCacheOfBook(const QString &fileName) override { droppedBooks << fileName; }
    void removeLocalCacheOfTopic(const QString &topicid) override { droppedTopics << topicid; }
    void queueReviewCount(std::function<void(int)> counted) override { counts.push_back(std::move(counted)); }

    fnd::OperationQueue *queue = nullptr;
    bool workspace = false;
    bool supportHidden = false;
    std::shared_ptr<CvUIHashtagViewController> hashtags;
    std::shared_ptr<ui::ViewController> dropbox;
    QStringList openBooks, openNotebooks;
    QString shownBooksOf;
    std::shared_ptr<CvBook> shownNotebooksOf;
    QStringList droppedBooks, droppedTopics;
    // The due counts asked for, answered by the test.
    std::vector<std::function<void(int)>> counts;
};

} // namespace vltest
