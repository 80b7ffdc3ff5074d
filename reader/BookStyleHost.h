#pragma once
// What the reading style dialog asks outside the reader: the readers it acts on, bringing the book
// into view, the preferences and the room it has. The reader pane sets it; without one the
// dialog acts on nothing.
// Thread contract: main thread only.
#include <QList>
#include <QString>

#include <memory>

class BookViewController;

class BookStyleHost
{
public:
    virtual ~BookStyleHost() = default;
    // The active reader (null: none) and every reader of the reader pane.
    virtual std::shared_ptr<BookViewController> styledReader() const = 0;
    virtual QList<std::shared_ptr<BookViewController>> paneReaders() const = 0;
    // The workspace shows the book when it shows the notebook alone or the note line's card editor.
    virtual void bringBookIntoView() = 0;
    // Open popovers close and the preferences open at their General pane.
    virtual void openGeneralPreferences() = 0;
    // The height of the root view (a low window shows no font list).
    virtual double rootHeight() const = 0;
    // The reader pane tells the user, over its view, for a few seconds.
    virtual void showPaneMessage(const QString &message) = 0;
};
