#pragma once
// What the library's notebook list asks of the study workspace around it: the notebook the active
// reader shows, whether a notebook is open in the workspace now (the active reader's or the
// notebook pane's), and pictures of notebooks' mind maps. Installed by the start-up; with none
// installed the list knows of no open notebook and shows its rows without pictures.
// Thread contract: main thread only.
#include <QImage>
#include <QSizeF>
#include <QString>
#include <functional>

class NotebookListHost
{
public:
    virtual ~NotebookListHost() = default;

    // The active reader's notebook (null when no book is open).
    virtual QString activeReaderTopic() const = 0;
    // Whether the workspace shows the notebook now, in the active reader or the notebook pane.
    virtual bool isNotebookOpen(const QString &topicid) const = 0;
    // Draws the notebook's map into a picture of `outputSize` at `zoomScale` off the main thread;
    // the picture comes back through CvUIUserSwitchController::saveMindMapThumbnail.
    virtual void renderMapThumbnail(const QString &topicid, const QSizeF &outputSize, qreal zoomScale) = 0;
    // Draws the covers of the notebook's books into a picture of `size` off the main thread and
    // hands it (possibly null) to `done` on the main thread.
    using CoverDone = std::function<void(const QImage &image, const QString &topicid)>;
    virtual void renderCoverThumbnail(const QString &topicid, const QSizeF &size, CoverDone done) = 0;
    // Imports the mind-map file at `path` into the notebook.
    virtual void importMindMap(const QString &path, const QString &topicid) = 0;
};
