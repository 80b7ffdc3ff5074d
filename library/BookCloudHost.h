#pragma once
// What the library asks of the cloud service: whether a book's file is kept in the cloud,
// switching one book between local only and the cloud, refreshing the file list, and forgetting
// the cached cloud records of a deleted notebook.
// The start-up installs the engine's answers; with none installed the grid answers as a signed-out
// service would (no book in the cloud, a switch put back to local only).
// Thread contract: main thread only.
#include <QString>
#include <memory>

class CvBook;
class FUISegmentedControl;

class BookCloudHost
{
public:
    virtual ~BookCloudHost() = default;

    virtual bool containsBook(const std::shared_ptr<CvBook> &book) = 0;
    // Segment 1 uploads the book's file, segment 0 removes it from the cloud; when the service
    // cannot be used it puts the control back and warns the user.
    virtual void cloudModeSwitch(FUISegmentedControl *control, const std::shared_ptr<CvBook> &book) = 0;
    virtual void updateFiles() = 0;
    // Drops the notebook's records from the engine's local record cache.
    virtual void removeLocalCacheOfTopic(const QString &topicid) = 0;
    // Whether the cloud account can be used; when not, warnAboutAccount tells the user.
    virtual bool isAuthenticated() const = 0;
    virtual void warnAboutAccount() = 0;
    // Fetches and accepts the notebook share at `url`; the notebook arrives through sync.
    virtual void acceptShareURL(const QString &url) = 0;
};
