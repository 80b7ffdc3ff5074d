#pragma once
// What the reader's menus need of the reader that owns them: its view, its allow rule and commands
// for the selection menu, where and with what a note's menu opens, and the drawing editor the pen
// strips open and close. The reader implements it for its own menus; tests put a fake in its place.
// Thread contract: main thread only.
#include "base/views/NoteMenuItems.h"

#include <QList>
#include <QPointF>
#include <QString>

#include <memory>
#include <optional>

class CvBookNote;

namespace ui {
class View;
}

class ReaderMenuHost
{
public:
    virtual ~ReaderMenuHost() = default;

    // The reader's own view, which menu points are given in; null before it loads. A hidden view
    // shows no selection menu.
    virtual ui::View *menuReaderView() const = 0;
    // The selection menu's allow rule for an action ("copy:", "goWiki:" ...), and running an action
    // as a menu item does.
    virtual bool canPerformMenuAction(const QString &action) const = 0;
    virtual void performMenuAction(const QString &action) = 0;
    // A selection menu showed: its reader becomes the active one.
    virtual void selectionMenuShown() = 0;
    // A menu opened while the in-app browser shows: the browser looks the reader's text up again.
    virtual void refreshWebLookUp() = 0;
    // Where a note's menu points, in the reader's view, and whether that is the top of its
    // selection; nullopt when no visible page holds the note.
    virtual std::optional<QPointF> noteMenuPoint(const CvBookNote &note, bool *atTop) const = 0;
    // The items the note menu offers the note now, in order.
    virtual QList<NoteMenuItems::Item> noteMenuItemsFor(const std::shared_ptr<CvBookNote> &note) const = 0;
    // The pen strips' drawing editor: a pen button opens it on the focus note; closing the strips
    // closes it.
    virtual void openDrawingEditor() = 0;
    virtual void closeDrawingEditor() = 0;
};
