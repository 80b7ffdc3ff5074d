#pragma once
// The user guide's coaching counters as the panes raise them (a highlight made, a title entered, a
// comment added, a page note taken, a selection dragged onto a note, a file added) and the count of tip
// sheets shown. The reader and the note line both raise them here, the one place that answers. The
// application installs the guide's counters (setCurrent) while it runs; tests install a fake.
// With none installed nothing is counted, and raise() and showCoachMark() say so on the log once
// per task, so a shell that forgot the install is seen rather than silently counting nothing.
// Thread contract: main thread only.
class QString;

enum class CoachingTask {
    PDFHighlight, // a highlight made in a PDF book
    EPUBHighlight, // a highlight made in an EPUB book
    HighlightSketch, // a drawing made over a highlight
    NoteTitle, // a title given to a note
    NoteComment, // a comment added on the note line
    PageNote, // a page note taken beside the page
    DragToNote, // content dragged from the selection onto a note
    OutlineSwipe, // an outline row moved a level out
    OutlineDrag, // an outline row dragged to another place
    MindMapAddChild, // a map node dropped onto another node
    MindMapMove, // a map root dragged to another place
    OutlinePinch, // the outline's rows folded to one line or opened to full rows
    OutlineWrite, // text typed into an outline row
    ViewOutline, // the notebook pane made an outline to show
    ViewMindMap, // the notebook pane made a mind map to show
    NewHashtag, // a hashtag the user created in the hashtag editor
    AddFile, // a file the user added to the library (sample books do not count)
    EvernoteAuth, // a sign-in to the note service whose account was read
};

class CoachingCounters
{
public:
    virtual ~CoachingCounters() = default;

    // The installed counters (null when none).
    static CoachingCounters *current() { return s_current; }
    static void setCurrent(CoachingCounters *counters) { s_current = counters; }

    // The installed counters count `task` once more; logged when none is installed.
    static void raise(CoachingTask task);
    // The installed counters count the showing of the tip sheet `name`; logged when none is.
    static void coachMarkShown(const QString &name);

    // How often the installed counters counted `task` (0 with none installed), and whether a coach
    // mark was just asked for, so hints show whatever the counts (false with none installed).
    static int countOf(CoachingTask task);
    static bool coachMarkRequested();

    virtual void raiseCount(CoachingTask task) = 0;
    virtual void showCoachMark(const QString &name) = 0;
    virtual int count(CoachingTask task) const = 0;
    virtual bool tempShowCoachMark() const = 0;

private:
    static inline CoachingCounters *s_current = nullptr;
};
