#pragma once
// The application's answers to what the readers ask of the workspace around them (ReaderHost):
// the study workspace's display mode, the note line's review mode and the reader pane's layout
// saving through the touch interface's panes, the cloud user through the iCloud engine, and the
// notes' shared audio player and popover editor, the notebook pane's focus note and mind map, the
// iCloud upload of a book and the coaching counters. Made and installed by AppDelegate for its life;
// before the touch interface has its panes it answers as the interface does without them.
// Thread contract: main thread only.
#include "reader/ReaderHost.h"

class AppDelegate;

class AppReaderHost : public ReaderHost
{
public:
    explicit AppReaderHost(const AppDelegate &delegate);

    int studyDisplayMode() const override;
    int noteLineReviewMode() const override;
    QString currentCloudUser() const override;
    void saveBookViewStatus() override;
    bool hasActionsPlayController() const override;
    void hideHighlights(bool hide, bool refresh) override;
    void stopAudioPlayer() override;
    void layoutPopoverEditor() override;
    void playStopAudioList(const QStringList &audios, const std::shared_ptr<CvBookNote> &note) override;
    std::shared_ptr<CvBookNote> notebookVisibleFocusNote() const override;
    QRectF noteMindMapVisibleRect() const override;
    bool iCloudAuthenticated() const override;
    void iCloudSyncBook(const std::shared_ptr<CvBook> &book) override;
    void raiseTaskPDFHighlightCount() override;
    void raiseTaskHighlightSketchCount() override;
    void refreshAudioActionList() override;

private:
    const AppDelegate &m_delegate;
};
