#pragma once
// The reader's menus: the selection menu (the sixteen edit-menu items beside a finished PDF
// selection, offered as a popup of the allowed ones), the note menu (the popup of image items
// beside a focus note) and the pen strips placed over page views for picture notes. It places
// the popups, keeps the point the last one pointed at, and spaces note menu openings in time.
// What an item does, and whether the selection menu allows it, is the reader's (ReaderMenuHost);
// the workspace around the reader (ReaderWorkspace) gives the views the popups anchor in and says
// whether the in-app browser or the note line's card editor shows. An item chosen after the menus
// went runs nothing.
// Thread contract: main thread only.
#include <QDateTime>
#include <QList>
#include <QPointF>
#include <QRectF>

#include <functional>
#include <memory>

class CvBookNote;
class CvContextMenu;
class ReaderMenuHost;
class ReaderWorkspace;

namespace ui {
class PopupMenu;
class View;
} // namespace ui

class ReaderMenus : public std::enable_shared_from_this<ReaderMenus>
{
public:
    // `menuTag` marks the popups these menus open (the owning reader), so that the reader can
    // tell its own shown menu from another's.
    ReaderMenus(ReaderMenuHost &host, const void *menuTag);
    ReaderMenus(const ReaderMenus &) = delete;
    ReaderMenus &operator=(const ReaderMenus &) = delete;

    // The workspace the reader stands in, set by the reader with its hosts (weak; null: the menus
    // anchor in the reader's view, no browser or card editor is taken to show, and the root view
    // is the window's).
    void setWorkspace(ReaderWorkspace *workspace) { m_workspace = workspace; }

    // ---- The selection menu -------------------------------------------------------------------
    // Installs the selection menu's sixteen items in the edit menu, in menu order (titles,
    // actions, tinted images; the four colour items titled "HighlightType1".."4" with a black
    // swatch), then posts UpdateColorQueueMenu so that the active reader paints the recent colours.
    // Runs before the first menu opens and again whenever another editor replaced the items.
    static void resetMenuForBookSelect();
    // Opens the selection menu at a point of the reader's view, above (atTop) or below it: "copy:"
    // first when allowed, then the edit menu's allowed items (a picture item for an item with an
    // image). Nothing for a hidden or missing view or when nothing is allowed; showing it makes the
    // reader the active one. With the in-app browser shown the browser looks the text up again.
    void openContextualMenuAt(const QPointF &point, bool atTop);

    // ---- The note menu ------------------------------------------------------------------------
    // Opens the note menu of a note beside its selection, above it when the selection's top is the
    // roomier side. Nothing for a null note, a point note (same page and position at both ends) or a
    // note not on the visible pages; nothing shown within kNoteMenuInterval of the last opening, nor
    // while the note line shows its card editor (that still counts as an opening). Closes the open
    // pen strips first.
    void openNoteEditContextMenu(std::shared_ptr<CvBookNote> note);
    static constexpr qint64 kNoteMenuInterval = 500; // ms
    // The note menu of a note: the host's items, the colour items as swatches (ringed for the
    // note's colour), the palette item as the colour wheel, the others as pictures in the menu's
    // text colour (titles when the picture is missing). Opening it with the in-app browser on
    // screen also refreshes the browser's look-up.
    std::shared_ptr<ui::PopupMenu> createMenuForNote(const std::shared_ptr<CvBookNote> &note);
    // Closes the popup these menus show, if one shows, as a choice does (without animation).
    void dismissShownMenu();

    // ---- Placing -------------------------------------------------------------------------------
    // Shows `menu` pointing at `point` of the reader's view, above it (atTop) or below it, and keeps
    // lastContextMenuRect; false when there is nothing to show it in.
    bool showMenuAt(const std::shared_ptr<ui::PopupMenu> &menu, const QPointF &point, bool atTop);
    // The view menus anchor in: the workspace's view while it is in a window, else the reader's
    // own view.
    ui::View *menuAnchorView() const;
    // The 10 x 10 square, in menuAnchorView's coordinates, around the point the last selection or
    // note menu pointed at; null before the first. lastContextMenuRectInRoot: the same in the root
    // view's coordinates (the window's without a root view).
    const QRectF &lastContextMenuRect() const { return m_lastContextMenuRect; }
    QRectF lastContextMenuRectInRoot() const;
    // A menu item that runs `action` through the host, if these menus still exist when it is chosen.
    std::function<void()> menuAction(const QString &action);

    // ---- Pen strips ---------------------------------------------------------------------------
    // A pen strip for a picture note on a page (CvContextMenu, 282 x 44): four pen buttons for a
    // note without a text excerpt, each opening the drawing editor; none for a text note.
    std::shared_ptr<CvContextMenu> getContextMenuOfNote(const std::shared_ptr<CvBookNote> &note, int pageNo);
    // The pen strips placed over page views.
    const QList<std::shared_ptr<ui::View>> &contextMenuLst() const { return m_contextMenuLst; }
    // The first strip on a page, or the one that holds `view`; null when none.
    std::shared_ptr<ui::View> getContextMenuOfPage(int pageNo) const;
    std::shared_ptr<ui::View> getContextMenuOfSender(ui::View *view) const;
    // Closes the drawing editor when strips are open and takes the strips off the pages.
    void closeNoteEditContextMenu();
    // Hides (false) or shows (true) the open strips.
    void showContextMenu(bool show);

private:
    ReaderMenuHost &m_host;
    ReaderWorkspace *m_workspace = nullptr;
    const void *m_menuTag;
    QRectF m_lastContextMenuRect;
    // When the note menu was last opened (invalid before the first).
    QDateTime m_lastShowQBMenu;
    QList<std::shared_ptr<ui::View>> m_contextMenuLst;
};
