/*
 * Builds and places the popups over the reader's pages and looks after the pen strips shown on
 * them. The selection menu is drawn from the edit menu shared by the application, which is filled
 * from a fixed table when it holds other items; a note's menu is drawn from the items the host
 * offers. Both go through showMenuAt(), which remembers the anchor rectangle for later callers,
 * and their items run through menuAction(), which leads back to the host. The popups carry this
 * object's tag, so that it closes none but its own.
 */
#include "reader/ReaderMenus.h"

#include "base/AppServices.h"
#include "base/InterfaceTheme.h"
#include "base/Localized.h"
#include "base/views/FlatUIKit.h"
#include "base/views/HighlightSwatchImages.h"
#include "drawing/CvContextMenu.h"
#include "model/CvBookNote.h"
#include "model/HighlightColorQueue.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Image.h"
#include "platform/uikit/MenuController.h"
#include "platform/uikit/Palette.h"
#include "platform/uikit/PopupMenu.h"
#include "platform/uikit/ToolTip.h"
#include "reader/PDFPageView.h"
#include "reader/ReaderMenuHost.h"
#include "reader/ReaderNotifications.h"
#include "reader/ReaderWorkspace.h"

namespace {

const QString kQuickStyles = QStringLiteral("corvane_quickstyles");

// The selection menu in menu order: localisation key (the colour items' titles are literal) or
// colour slot, image name, selector.
struct MenuEntry
{
    // Null for the colour items, whose titles come from HighlightColorQueue by slot.
    const char *title;
    int colorSlot; // -1: not a colour item
    const char *image; // null: no image
    const char *action;
};
// The order is the menu's order, and selectionMenuInstalled() compares it position by position.
// Colour slots count from 0 while their actions count from 1: slot 2 runs "highlightType3:".
constexpr MenuEntry kSelectionMenu[] = {
    { QT_TRANSLATE_NOOP("Localizable", "SetTitleHighlight"), -1, nullptr, "setTitleHighlight:" },
    { QT_TRANSLATE_NOOP("Localizable", "SetEmphasisHighlight"), -1, nullptr, "setEmphasisHighlight:" },
    { QT_TRANSLATE_NOOP("Localizable", "SetCommentHighlight"), -1, nullptr, "setCommentHighlight:" },
    { QT_TRANSLATE_NOOP("Localizable", "Drag"), -1, "drag50", "dragDrop:" },
    { QT_TRANSLATE_NOOP("Localizable", "Speech"), -1, "speaker50", "speechText:" },
    { nullptr, 0, nullptr, "highlightType1:" },
    { nullptr, 1, nullptr, "highlightType2:" },
    { nullptr, 2, nullptr, "highlightType3:" },
    { nullptr, 3, nullptr, "highlightType4:" },
    { QT_TRANSLATE_NOOP("Localizable", "TextHighlight"), -1, "comment50", "textHighlight:" },
    { QT_TRANSLATE_NOOP("Localizable", "AudioHighlight"), -1, "micro50w", "audioHighlight:" },
    { QT_TRANSLATE_NOOP("Localizable", "Dictionary"), -1, "cbz50", "goDictionary:" },
    { QT_TRANSLATE_NOOP("Localizable", "CopyHighlight"), -1, nullptr, "copyHighlight:" },
    { QT_TRANSLATE_NOOP("Localizable", "PasteHighlight"), -1, nullptr, "pasteHighlight:" },
    { QT_TRANSLATE_NOOP("Localizable", "Wiki"), -1, "google50", "goWiki:" },
    { QT_TRANSLATE_NOOP("Localizable", "Share"), -1, "upload50", "shareSelection:" },
};

QString menuTitle(const MenuEntry &entry)
{
    // The slot is tested first because a colour item has no title to localise.
    return entry.colorSlot >= 0 ? HighlightColorQueue::menuItemTitle(entry.colorSlot)
                                : localized(entry.title);
}

// The words that name an edit menu item: its title, or for a colour swatch (whose title is a key
// of its own, see HighlightColorQueue::menuItemTitle) the English text of that key.
QString menuItemName(const ui::MenuController::Item &item)
{
    // An installed item carries only its title and action, so the action is what leads back to its
    // table entry.
    for (const MenuEntry &entry : kSelectionMenu)
        if (entry.colorSlot >= 0 && item.action == entry.action)
            return localized(item.title.toUtf8().constData());
    // Other titles were localised when the menu was installed.
    return item.title;
}

// Whether the edit menu holds the selection menu's items (another editor may have replaced them).
bool selectionMenuInstalled()
{
    const QList<ui::MenuController::Item> &items = ui::MenuController::shared().menuItems();
    // Equal sizes also keep the index below within the table.
    if (items.size() != qsizetype(std::size(kSelectionMenu)))
        return false;
    // The item's action is a QByteArray, so this compares the text and not the pointers.
    for (qsizetype i = 0; i < items.size(); ++i)
        if (items.at(i).action != kSelectionMenu[i].action)
            return false;
    return true;
}

// The main screen's scale; 1 without a shell or when it answers no positive scale.
double screenScale()
{
    const double scale = AppServices::current() ? AppServices::current()->getMainScreenScale() : 1;
    return scale > 0 ? scale : 1;
}

// The pictures take the menu's text colour: the light highlight tint vanishes on its light ground.
QColor menuTint()
{
    return ui::PopupMenuStyle::fromPalette(ui::Palette::current()).text;
}

// Start and end coincide, so the note covers no range; openNoteEditContextMenu() opens nothing for
// it.
bool isPointNote(const CvBookNote &note)
{
    return note.startpage() == note.endpage() && note.startpos() == note.endpos();
}

// How far a menu stands from the point it points at.
constexpr qreal kMenuOffset = 20;

// The pen strip's buttons: x position, picture, command, name (a localisation key).
struct PenButton
{
    qreal x;
    const char *image;
    const char *command;
    const char *name;
};
// Buttons are 44 wide with gaps of 8, so x grows by 52: 10, 62, 114, 166. The last one ends at
// 210, short of the separator at 224.
constexpr PenButton kPenButtons[] = {
    { 10, "horizontal50", "straight", QT_TRANSLATE_NOOP("Localizable", "ToolbarLine") },
    { 62, "pen50", "pen", QT_TRANSLATE_NOOP("Localizable", "ToolbarPen") },
    { 114, "chisel_tip_marker50", "brush", QT_TRANSLATE_NOOP("Localizable", "ToolbarMarker") },
    { 166, "eraser50", "eraser", QT_TRANSLATE_NOOP("Localizable", "ToolbarEraser") },
};
constexpr QSizeF kPenStrip(282, 44);
constexpr qreal kPenButtonSide = 44;

} // namespace

// The host is kept by reference and must outlive this object. The tag is only compared as an
// address. The object itself must be owned by a shared_ptr, or weak_from_this() stays empty and
// the menu items do nothing.
ReaderMenus::ReaderMenus(ReaderMenuHost &host, const void *menuTag)
    : m_host(host)
    , m_menuTag(menuTag)
{
}

// ---- The selection menu -----------------------------------------------------------------------

void ReaderMenus::resetMenuForBookSelect()
{
    ui::MenuController &menu = ui::MenuController::shared();
    const QColor tint = menuTint();
    // Every colour item starts with this black swatch and keeps it until a reader answers the
    // notification posted below.
    const QImage black = HighlightSwatchImages::getColorImage(RgbaColor { 0, 0, 0, 1 }, false).qimage();
    QList<ui::MenuController::Item> items;
    for (const MenuEntry &entry : kSelectionMenu) {
        const QString title = menuTitle(entry);
        items.append({ title, QByteArray(entry.action) });
        QImage image;
        if (entry.colorSlot >= 0)
            image = black;
        else if (entry.image)
            image = ui::Image::imageNamed(QString::fromLatin1(entry.image)).imageWithTintColor(tint).qimage();
        // A title without an image shows as text (a null image clears an earlier one).
        menu.setImageForTitle(title, image);
    }
    // The items are in place before the notification goes out, so whoever answers it finds them.
    menu.setMenuItems(items);
    // The class posts it: whichever reader is active paints the recent colours.
    static const char kMenuSender = 0;
    // Only the address of kMenuSender matters, as the identity of the sender.
    fnd::NotificationCenter::defaultCenter().post(
        notif::kUpdateColorQueueMenu, static_cast<const void *>(&kMenuSender));
}

void ReaderMenus::openContextualMenuAt(const QPointF &point, bool atTop)
{
    ui::View *own = m_host.menuReaderView();
    if (!own || own->isHidden())
        return;
    ui::MenuController &editMenu = ui::MenuController::shared();
    // The menu is refilled only when another editor has replaced it; doing so at each opening
    // would turn painted swatches black again.
    if (!selectionMenuInstalled())
        resetMenuForBookSelect();

    const double scale = screenScale();
    QList<ui::PopupMenu::Item> items;
    // "copy:" is not in the shared table, so it is asked for separately and comes first.
    if (m_host.canPerformMenuAction(QStringLiteral("copy:")))
        items.append({ localized("CopyHighlight"), menuAction(QStringLiteral("copy:")) });
    for (const ui::MenuController::Item &item : editMenu.menuItems()) {
        const QString action = QString::fromLatin1(item.action);
        if (!m_host.canPerformMenuAction(action))
            continue;
        // The image is looked up by title, the same key resetMenuForBookSelect() stored it under.
        // When it has a pixel ratio above 1, that ratio wins: a ratio of 3 stays 3 on a screen of
        // scale 2, while a ratio of 1 becomes 2.
        const QImage image = editMenu.imageForTitle(item.title);
        if (image.isNull())
            items.append({ item.title, menuAction(action) });
        else
            // A picture drawn for a scale of its own (the icon theme's) keeps its point size.
            items.append(ui::PopupMenu::Item::imageItem(
                ui::Image(image, image.devicePixelRatio() > 1 ? image.devicePixelRatio() : scale),
                menuAction(action), menuItemName(item)));
    }
    // This comes before the empty check, so the browser follows the selection even when the allow
    // rule leaves no item to show.
    if (m_workspace && m_workspace->webBrowserShown())
        m_host.refreshWebLookUp();
    if (items.isEmpty())
        return;
    auto menu = std::make_shared<ui::PopupMenu>(items);
    menu->setMenuTag(m_menuTag);
    // The reader becomes the active one only if the popup really opened.
    if (showMenuAt(menu, point, atTop))
        m_host.selectionMenuShown();
}

// ---- The note menu ----------------------------------------------------------------------------

void ReaderMenus::openNoteEditContextMenu(std::shared_ptr<CvBookNote> note)
{
    if (!note || isPointNote(*note))
        return;
    // Pen strips close here even if no menu follows, for instance when no visible page holds the
    // note. The note is held by value, so it stays alive throughout.
    closeNoteEditContextMenu();
    bool atTop = false;
    const std::optional<QPointF> point = m_host.noteMenuPoint(*note, &atTop);
    // A selection on no visible page has nowhere to point the menu at.
    if (!point)
        return;
    // Building the menu also refreshes the browser's look-up, so that happens even for a request
    // the interval check then drops.
    const std::shared_ptr<ui::PopupMenu> menu = createMenuForNote(note);
    const QDateTime now = fnd::Clock::now();
    // A repeated request within kNoteMenuInterval milliseconds is dropped without touching the
    // time stamp, so the wait runs from the last accepted request and quick repeats do not prolong
    // it.
    if (m_lastShowQBMenu.isValid() && m_lastShowQBMenu.msecsTo(now) < kNoteMenuInterval)
        return;
    if (!m_workspace || !m_workspace->notePopupShown())
        showMenuAt(menu, *point, atTop);
    // The time is also taken when the card editor kept the menu from showing.
    m_lastShowQBMenu = now;
}

std::shared_ptr<ui::PopupMenu> ReaderMenus::createMenuForNote(const std::shared_ptr<CvBookNote> &note)
{
    const QColor tint = menuTint();
    // Without a note, -1 stands for no colour.
    const int noteColor = note ? note->highStyleColorType() : -1;
    QList<ui::PopupMenu::Item> items;
    for (const NoteMenuItems::Item &entry : m_host.noteMenuItemsFor(note)) {
        ui::Image image;
        if (entry.colorSlot >= 0) {
            // A slot is a place in the colour queue, not a colour. If slot 2 holds colour 7 and
            // the note has colour 7, that swatch is drawn with the flag set.
            const int color = HighlightColorQueue::colorOfSlot(entry.colorSlot);
            image
                = HighlightSwatchImages::getColorImage(CvBookNote::colorFromIndex(color), color == noteColor);
        } else if (entry.palette) {
            // The setting is read at each build, so a change shows in the next menu.
            image = HighlightSwatchImages::getPaletteImage(
                fnd::UserDefaults::standardUserDefaults().boolForKey(kQuickStyles));
        } else {
            image = ui::Image::imageNamed(entry.image);
            // A picture that is not found stays null, and the item falls back to its name as text
            // below.
            if (!image.isNull())
                image = image.imageWithTintColor(tint);
        }
        // These titles are still localisation keys, unlike those of the shared edit menu, which
        // are localised already.
        const QString name = entry.colorSlot >= 0
            ? localized(HighlightColorQueue::menuItemTitle(entry.colorSlot).toUtf8().constData())
            : localized(entry.title.toUtf8().constData());
        if (image.isNull())
            items.append({ name, menuAction(entry.action) });
        else
            items.append(ui::PopupMenu::Item::imageItem(image, menuAction(entry.action), name));
    }
    auto menu = std::make_shared<ui::PopupMenu>(items);
    menu->setMenuTag(m_menuTag);
    if (m_workspace && m_workspace->webBrowserShown())
        m_host.refreshWebLookUp();
    return menu;
}

void ReaderMenus::dismissShownMenu()
{
    // The shown popup is shared by the whole application; comparing tags leaves one opened by
    // another owner alone.
    if (const std::shared_ptr<ui::PopupMenu> menu = ui::PopupMenu::shownMenu();
        menu && menu->menuTag() == m_menuTag)
        ui::PopupMenu::dismissShownMenu(false);
}

// ---- Placing ----------------------------------------------------------------------------------

bool ReaderMenus::showMenuAt(const std::shared_ptr<ui::PopupMenu> &menu, const QPointF &point, bool atTop)
{
    ui::View *own = m_host.menuReaderView();
    ui::View *anchor = menuAnchorView();
    // Without a view to convert from or to, nothing is shown and the last rectangle stays as it
    // was.
    if (!own || !anchor)
        return false;
    // y grows downwards, so a menu at the top of a selection moves up by 20 and its arrow points
    // down. With atTop, (100, 200) becomes (100, 180).
    const QPointF moved = point + QPointF(0, atTop ? -kMenuOffset : kMenuOffset);
    const QPointF p = own->convertPointTo(moved, anchor);
    // A 10 by 10 box centred on the point, in the anchor's coordinates: (100, 180) gives a box
    // from (95, 175) to (105, 185).
    m_lastContextMenuRect = QRectF(p.x() - 5, p.y() - 5, 10, 10);
    // The reader's menus are modal to nothing: the work the reader armed before opening one (the
    // new highlight's note reload, the note line's refresh) goes on while it stays open.
    menu->setDelayedCallPolicy(ui::ModalOverlay::DelayedCallPolicy::KeepRunning);
    // The popup stands in the window over everything, so anchoring it in the workspace's view
    // places it where the reader pane's view would while the pane's contents popover is up.
    return menu->showFromRect(
        m_lastContextMenuRect, anchor, atTop ? ui::PopoverArrowDirectionDown : ui::PopoverArrowDirectionUp);
}

ui::View *ReaderMenus::menuAnchorView() const
{
    ui::View *workspace = m_workspace ? m_workspace->workspaceView() : nullptr;
    // A workspace view outside a window cannot carry a popup, so the reader's own view takes over;
    // that one may be null before it loads.
    return workspace && workspace->window() ? workspace : m_host.menuReaderView();
}

QRectF ReaderMenus::lastContextMenuRectInRoot() const
{
    ui::View *anchor = menuAnchorView();
    if (!anchor)
        return m_lastContextMenuRect;
    // The rectangle was stored in the anchor's coordinates, so the same choice of anchor is made
    // again to convert it. Without a root view the result is in window coordinates.
    return anchor->convertRectTo(m_lastContextMenuRect, m_workspace ? m_workspace->rootView() : nullptr);
}

std::function<void()> ReaderMenus::menuAction(const QString &action)
{
    // A popup may outlive this object, so the action holds a weak reference and does nothing once
    // the object is gone. The action name is copied into it.
    return [menus = weak_from_this(), action] {
        if (const std::shared_ptr<ReaderMenus> self = menus.lock())
            self->m_host.performMenuAction(action);
    };
}

// ---- Pen strips -------------------------------------------------------------------------------

std::shared_ptr<CvContextMenu> ReaderMenus::getContextMenuOfNote(
    const std::shared_ptr<CvBookNote> &note, int pageNo)
{
    if (!note)
        return nullptr;
    auto strip = std::make_shared<CvContextMenu>(QRectF(QPointF(0, 0), kPenStrip));
    strip->setBackgroundColor(QColor::fromRgbF(1, 1, 1, 0.8f));
    strip->layer()->setCornerRadius(5);
    strip->layer()->setBorderWidth(3);
    strip->layer()->setBorderColor(toQColor(note->highlightColor(RgbaColor { 1, 0.94, 0, 1 })));
    // getContextMenuOfPage() finds the strip again by this number.
    strip->setPageNo(pageNo);
    const QVariant texSelMode = note->userData().value(QStringLiteral("texSelMode"));
    // A stored texSelMode decides alone. Without one, a note with text and no picture counts as a
    // text note, while text together with a picture does not.
    const bool textNote = texSelMode.isValid()
        ? texSelMode.toBool()
        : !note->highlight_text().isEmpty() && note->highlight_pic().isEmpty();
    // A text note gets the bare strip, without pen buttons or separator.
    if (textNote)
        return strip;

    const QColor tint = toQColor(InterfaceTheme::defaultHighlightBlendColor());
    for (const PenButton &pen : kPenButtons) {
        auto button = std::make_shared<ui::Button>(
            ui::Button::ButtonType::Custom, QRectF(pen.x, 0, kPenButtonSide, kPenButtonSide));
        ui::ToolTip::setFor(*button, localized(pen.name));
        const ui::Image image = ui::Image::imageNamed(QString::fromLatin1(pen.image));
        // Without its picture the button still works and keeps its tooltip.
        if (!image.isNull())
            button->setImage(image.imageWithRenderingMode(ui::Image::RenderingMode::AlwaysTemplate)
                                 .imageWithTintColor(tint),
                ui::ControlStateNormal);
        // Each pen button opens the same editor; what tells them apart is the command stored with
        // the button below.
        button->addTarget(
            [menus = weak_from_this()](ui::Control &, ui::Event *) {
                if (const std::shared_ptr<ReaderMenus> self = menus.lock())
                    self->m_host.openDrawingEditor();
            },
            ui::ControlEventTouchUpInside);
        // The button's address is the key, and the strip keeps the button alive as its subview.
        // The stored shared_ptr also keeps the note alive along with this data.
        strip->contextUserData().insert(button.get(),
            { { QStringLiteral("note"), QVariant::fromValue(note) }, { QStringLiteral("pageNo"), pageNo },
                { QStringLiteral("command"), QString::fromLatin1(pen.command) } });
        strip->addSubview(button);
    }
    // At 20 high and 12 from the top, the line is centred in the 44 high strip.
    auto separator = std::make_shared<ui::View>(QRectF(224, 12, 1, 20));
    separator->setBackgroundColor(QColor::fromRgbF(0.7f, 0.7f, 0.7f));
    strip->addSubview(separator);
    return strip;
}

std::shared_ptr<ui::View> ReaderMenus::getContextMenuOfPage(int pageNo) const
{
    // The list holds plain views, so the cast passes over null entries and those that are no pen
    // strip; the first strip of the page wins.
    for (const auto &menu : m_contextMenuLst)
        if (const auto *shown = dynamic_cast<const CvContextMenu *>(menu.get());
            shown && shown->pageNo() == pageNo)
            return menu;
    return nullptr;
}

std::shared_ptr<ui::View> ReaderMenus::getContextMenuOfSender(ui::View *view) const
{
    if (!view)
        return nullptr;
    // Searches upwards from a control, such as a pressed button, to the strip that contains it.
    for (const auto &menu : m_contextMenuLst)
        if (menu && view->isDescendantOfView(menu.get()))
            return menu;
    return nullptr;
}

void ReaderMenus::closeNoteEditContextMenu()
{
    // Without strips the drawing editor is left alone, so openNoteEditContextMenu() can call this
    // each time.
    if (m_contextMenuLst.isEmpty())
        return;
    m_host.closeDrawingEditor();
    // The member is emptied before the loop, so code reached from it sees no strips, while the
    // list taken out keeps them alive until the loop ends.
    for (const std::shared_ptr<ui::View> &strip : std::exchange(m_contextMenuLst, {})) {
        // The page must drop the strip as its hit view first, since the superview can no longer be
        // asked for after the removal.
        if (auto *page = dynamic_cast<PDFPageView *>(strip->superview()))
            page->setHitView(nullptr);
        strip->removeFromSuperview();
    }
}

void ReaderMenus::showContextMenu(bool show)
{
    // The strips stay in the list and on their pages, so they can be shown again;
    // closeNoteEditContextMenu() is what removes them.
    for (const std::shared_ptr<ui::View> &strip : m_contextMenuLst)
        strip->setHidden(!show);
}
