#pragma once
// What the notebook outline asks of the pane that shows it, which this folder cannot include. The
// pane sets its host on the outline it makes (DigestTableView::setHost); tests set a fake. An
// outline without one stands alone: one notebook, never beside a map, nothing to tell. What the
// whole workspace answers (the active reader, the note line, speech, the workspace's view) the
// outline asks StudyPaneQuestions. Each operation that needs the pane adds a pure virtual question
// here, never a default that answers nothing.
// Thread contract: main thread only.

#include <QStringList>

class OutlineHost
{
public:
    virtual ~OutlineHost() = default;

    // The notebooks the pane shows together; empty while it shows a single notebook.
    virtual QStringList topicList() const = 0;
    // True while the pane shows the outline beside the mind map, which then follows the outline's
    // selection and edits.
    virtual bool isMixMode() const = 0;
    // True while the outline is being rendered to an image or PDF: its pictures must be in place
    // when the rows are drawn, so they load at once instead of in the background.
    virtual bool syncLoadImages() const = 0;
    // The outline draws itself into PDF pages and asks the pane to load its pictures at once until
    // it sets the loading back.
    virtual void setSyncLoadImages(bool on) = 0;
    // The pane enters its multi-selection mode (the outline starts editing).
    virtual void edit() = 0;
    // The outline scrolled: the pane remembers where.
    virtual void updateScrollPos() = 0;
    // The pane takes down its book tips.
    virtual void dismissBookTips() = 0;
    // The outline's selection changed: the pane's selection tools follow, and with `mapTakesIt`
    // the map beside the outline selects the same notes (and zooms to them).
    virtual void outlineSelectionChanged(bool mapTakesIt) = 0;
};
