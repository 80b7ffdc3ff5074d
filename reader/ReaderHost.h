#pragma once
// What the reader asks of the workspace and the shell around it, which the reader folder may not
// include: the study workspace's display mode, the note line's review mode, the signed-in cloud
// user, the reader pane's layout saving and its action player, the notebook pane's hiding of bare
// highlights, the note audio player and the popover comment editor. The application installs the
// one implementation (app/AppReaderHost); tests install their own. Forward declarations only.
//
// With none installed the reader acts as beside a workspace that shows the document only, with no
// note line in review and nobody signed in to the cloud, and asks nothing of the others.
// Thread contract: main thread only.
#include <QStringList>

#include <memory>

class CvBookNote;
class QString;

class ReaderHost
{
public:
    virtual ~ReaderHost() = default;

    // The installed host (null when none).
    static ReaderHost *current() { return s_current; }
    static void setCurrent(ReaderHost *host) { s_current = host; }

    // The study workspace's display mode: 0 notebook pane only, 1 document and notebook side by
    // side, 2 document only.
    virtual int studyDisplayMode() const = 0;
    // The review mode of the note line beside the page: 0 none, 1 browsing cards, 2 studying.
    virtual int noteLineReviewMode() const = 0;
    // The signed-in cloud user's record name; null before the first account check.
    virtual QString currentCloudUser() const = 0;
    // The reader pane stores the reading layout of the current notebook in the UI status.
    virtual void saveBookViewStatus() = 0;
    // Whether the reader pane has an action player (a note's actions being played).
    virtual bool hasActionsPlayController() const = 0;
    // The notebook pane hides (or shows) the bare highlights of its notebook, refreshing when asked.
    virtual void hideHighlights(bool hide, bool refresh) = 0;
    // Stops the note audio player and its action list.
    virtual void stopAudioPlayer() = 0;
    // The shared popover comment editor lays itself out again (the page under it moved).
    virtual void layoutPopoverEditor() = 0;
    // A tap on a note with audio: the note audio player plays that list, or stops when it is
    // already playing it.
    virtual void playStopAudioList(const QStringList &audios, const std::shared_ptr<CvBookNote> &note)
    {
        (void)audios;
        (void)note;
    }

private:
    static inline ReaderHost *s_current = nullptr;
};
