#pragma once
// What the library's book grid asks of the shell that hosts it: the tag the library is filtered
// by, turning the study workspace to the document, and showing a book's notebook list as a sheet.
// Installed by the start-up; with none installed the grid lists every tag's books, and opening a
// book only announces the notebook (notif::kChangeCurrentTopic).
// Thread contract: main thread only.
#include "base/views/StudyWorkspaceState.h"

#include <QRectF>
#include <QString>
#include <memory>

namespace ui {
class View;
class ViewController;
} // namespace ui

class BookGridHost
{
public:
    virtual ~BookGridHost() = default;

    // The library's tag filter: a tag id, "Uncategorized", or null for all books.
    virtual QString currentTag() const = 0;
    // Lays the study workspace out in `mode`; the mode it shows now.
    virtual void setStudyDisplayMode(StudyDisplayMode mode) = 0;
    virtual StudyDisplayMode studyDisplayMode() const = 0;
    // Hides the study workspace's board panel.
    virtual void dismissGuidance() = 0;
    // The current notebook of the book open in the reader (null when no book is open): the shelf
    // counts it as the grid's current notebook.
    virtual QString openBookTopic() const = 0;
    // The height of the window's root view, which bounds the sheet.
    virtual qreal rootViewHeight() const = 0;
    // The add-file button: offers to add book files to the library (`sender` anchors the offer).
    virtual void addBook(ui::View *sender) = 0;
    // Takes down what the root view controller presents (the notebook list sheet), animated.
    virtual void dismissModalViewController() = 0;
    // Presents the notebook send sheet for `topicid` as a form sheet of 500 by 500 points, with
    // "Close" (dismissModalViewController) and "Send" (sends the notebook).
    virtual void presentNotebookShare(const QString &topicid) = 0;
    // Presents `list` as a form sheet of `preferredRect` with a "Close" button, titled by the list.
    virtual void presentNotebookList(
        const std::shared_ptr<ui::ViewController> &list, const QRectF &preferredRect)
        = 0;
};
