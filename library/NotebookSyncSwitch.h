#pragma once
// The sync-mode switch of the notebook chooser's cells: a segmented control that moves the cell's
// notebook between local only and the active sync service. Its segments are fixed when the cell is
// made: "LocalOnly" and "iCloud" while iCloud sync is on, else "LocalOnly", "Dropbox" and
// "Evernote". Segment 0 is mode 1 (local only), segment 1 mode 0 (synced), segment 2 mode 2 (bound
// to the note service). Both cells share these functions.
// Thread contract: main thread only.
#include <memory>

class CvTopic;
class CvUITopicSelectController;
class FUISegmentedControl;

namespace NotebookSyncSwitch {

// A hidden switch with the segments of the current iCloud setting.
std::shared_ptr<FUISegmentedControl> make(qreal fontSize);
// The segment that shows the notebook's mode now (a service that is not signed in shows 0).
int segmentOf(const CvTopic &topic);
// The user picked a segment for `topic` (the notebook the cell showed at the tap): signs in first
// when the service needs it, warns about a missing iCloud account, and applies the mode; every way
// that changes nothing reloads the chooser's lists, which puts the switch back.
void segmentChosen(int segment, const std::shared_ptr<CvTopic> &topic, CvUITopicSelectController *chooser);
// Applies `mode`, asking first when the notebook moves into the note service.
void changeSyncMode(int mode, const std::shared_ptr<CvTopic> &topic, CvUITopicSelectController *chooser);

} // namespace NotebookSyncSwitch
