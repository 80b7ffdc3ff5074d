#pragma once
// What the library's book grid asks of the cloud file service: whether a book's file is kept in
// the cloud, switching one book between local only and the cloud, and refreshing the file list.
// The start-up installs the engine's answers; with none installed the grid answers as a signed-out
// service would (no book in the cloud, a switch put back to local only).
// Thread contract: main thread only.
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
};
