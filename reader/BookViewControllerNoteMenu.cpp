// The reader's note menu: the popup of image items it opens beside its focus note (after a new
// highlight or a click on a note), the pen strips of picture notes, and the commands of both (see
// the note menu block of BookViewController.h). Every notification here is posted with the reader
// as object.
#include "reader/BookViewController.h"

#include "base/InterfaceTheme.h"
#include "base/views/FlatUIKit.h"
#include "drawing/CvContextMenu.h"
#include "drawing/HighlightViewController.h"
#include "model/CvBookNote.h"
#include "model/HighlightColorQueue.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/pasteboard/Pasteboard.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/GestureRecognizer.h"
#include "platform/uikit/Image.h"
#include "platform/uikit/Palette.h"
#include "platform/uikit/Popover.h"
#include "platform/uikit/PopupMenu.h"
#include "platform/uikit/TapGestureRecognizer.h"
#include "reader/HighlightSwatchImages.h"
#include "reader/PDFPageScrollView.h"
#include "reader/PDFPageView.h"
#include "reader/ReaderNotifications.h"
#include "reader/ReaderPane.h"
#include "reader/ReaderWorkspace.h"

#include <QCoreApplication>

namespace {

const QString kQuickStyles = QStringLiteral("corvane_quickstyles");

QString localized(const QString &key)
{
    return QCoreApplication::translate("Localizable", key.toUtf8().constData());
}

void post(const BookViewController *reader, const QString &name, const QVariantMap &info)
{
    fnd::NotificationCenter::defaultCenter().post(name, static_cast<const void *>(reader), info);
}

QVariant noteValue(const std::shared_ptr<CvBookNote> &note)
{
    return QVariant::fromValue(note);
}

QVariant viewValue(ui::View *view)
{
    return QVariant::fromValue(static_cast<void *>(view));
}

bool isPointNote(const CvBookNote &note)
{
    return note.startpage() == note.endpage() && note.startpos() == note.endpos();
}

QPointF none()
{
    return { -1, -1 };
}

// The pen strip's buttons: x position, picture, command.
struct PenButton
{
    qreal x;
    const char *image;
    const char *command;
};
constexpr PenButton kPenButtons[] = {
    { 10, "horizontal50", "straight" },
    { 62, "pen50", "pen" },
    { 114, "chisel_tip_marker50", "brush" },
    { 166, "eraser50", "eraser" },
};
constexpr QSizeF kPenStrip(282, 44);
constexpr qreal kPenButtonSide = 44;

// The commands that open the card editor and hand it the command.
const QStringList kEditorCommands { QStringLiteral("EditAddTitle"), QStringLiteral("EditAddText"),
    QStringLiteral("EditAddPicture"), QStringLiteral("EditAddVoice"), QStringLiteral("EditAddEvernote") };

} // namespace

// ---- Opening the menu -------------------------------------------------------------------------

void BookViewController::openNoteEditContextMenu(std::shared_ptr<CvBookNote> note)
{
    if (!note || isPointNote(*note))
        return;
    closeNoteEditContextMenu();
    bool atTop = false;
    const QPointF point = getContextPoint(
        SelectionPiece::fromList(note->userData().value(QStringLiteral("selLst")).toList()), &atTop);
    // A selection on no visible page has nowhere to point the menu at.
    if (point == none())
        return;
    const std::shared_ptr<ui::PopupMenu> menu = createMenuForNote(note);
    const QDateTime now = fnd::Clock::now();
    if (m_lastShowQBMenu.isValid() && m_lastShowQBMenu.msecsTo(now) < kNoteMenuInterval)
        return;
    if (!m_hosts.workspace || !m_hosts.workspace->notePopupShown())
        showMenuAt(menu, point, atTop);
    m_lastShowQBMenu = now;
}

QList<NoteMenuItems::Item> BookViewController::noteMenuItems(const std::shared_ptr<CvBookNote> &note) const
{
    if (!note)
        return {};
    ui::View *workspace = m_hosts.workspace ? m_hosts.workspace->workspaceView() : nullptr;
    NoteMenuItems::Conditions c;
    c.hasPicture = !note->highlight_pic().isEmpty();
    c.hasText = !note->highlight_text().isEmpty();
    c.hidden = note->hidden();
    c.editable = isNoteEditable(note.get());
    c.forumMode = m_forumMode;
    c.displayMode = studyDisplayMode();
    c.wide = workspace && workspace->frame().width() >= NoteMenuItems::kWideWidth;
    c.roomy = workspace && workspace->bounds().width() > NoteMenuItems::kRoomyWidth;
    c.quickStyles = fnd::UserDefaults::standardUserDefaults().boolForKey(kQuickStyles);
    return NoteMenuItems::items(c);
}

std::shared_ptr<ui::PopupMenu> BookViewController::createMenuForNote(const std::shared_ptr<CvBookNote> &note)
{
    // The pictures take the menu's text colour: the light highlight tint vanishes on its light ground.
    const QColor tint = ui::PopupMenuStyle::fromPalette(ui::Palette::current()).text;
    const int noteColor = note ? note->highStyleColorType() : -1;
    QList<ui::PopupMenu::Item> items;
    for (const NoteMenuItems::Item &entry : noteMenuItems(note)) {
        ui::Image image;
        if (entry.colorSlot >= 0) {
            const int color = HighlightColorQueue::colorOfSlot(entry.colorSlot);
            image
                = HighlightSwatchImages::getColorImage(CvBookNote::colorFromIndex(color), color == noteColor);
        } else if (entry.palette) {
            image = HighlightSwatchImages::getPaletteImage(
                fnd::UserDefaults::standardUserDefaults().boolForKey(kQuickStyles));
        } else {
            image = ui::Image::imageNamed(entry.image);
            if (!image.isNull())
                image = image.imageWithTintColor(tint);
        }
        if (image.isNull())
            items.append({ localized(entry.title), menuAction(entry.action) });
        else
            items.append(ui::PopupMenu::Item::imageItem(image, menuAction(entry.action)));
    }
    auto menu = std::make_shared<ui::PopupMenu>(items);
    menu->setMenuTag(this);
    if (m_hosts.workspace && m_hosts.workspace->webBrowserShown())
        goWiki({}, true);
    return menu;
}

void BookViewController::closeNoteEditContextMenu()
{
    if (m_contextMenuLst.isEmpty())
        return;
    closeHighlightEdit();
    for (const std::shared_ptr<ui::View> &strip : std::exchange(m_contextMenuLst, {})) {
        if (auto *page = dynamic_cast<PDFPageView *>(strip->superview()))
            page->setHitView(nullptr);
        strip->removeFromSuperview();
    }
}

void BookViewController::showContextMenu(bool show)
{
    for (const std::shared_ptr<ui::View> &strip : m_contextMenuLst)
        strip->setHidden(!show);
}

std::shared_ptr<CvBookNote> BookViewController::visibleFocusNote() const
{
    // An EPUB page view answers for its own focus note; EPUB books are not shown yet.
    ui::View *own = readerView();
    if (!focusNote() || !own || m_epub)
        return nullptr;
    const QPointF point = getContextPoint(
        SelectionPiece::fromList(focusNote()->userData().value(QStringLiteral("selLst")).toList()), nullptr);
    return own->bounds().contains(point) ? focusNote() : nullptr;
}

// ---- Commands ---------------------------------------------------------------------------------

void BookViewController::doCommand(const QString &command)
{
    // An EPUB page view runs its own commands; EPUB books are not shown yet.
    if (m_epub || !pdfHandle())
        return;
    // A command from a key or the menu bar stands for a choice from the note menu, which closes
    // as a choice does: left open, it would sit over the card editor and hold the keys meant for it.
    if (const std::shared_ptr<ui::PopupMenu> menu = ui::PopupMenu::shownMenu();
        menu && menu->menuTag() == this)
        ui::PopupMenu::dismissShownMenu(false);
    if (command == QLatin1String("EditDeleteNote")) {
        delHighlight({});
    } else if (command == QLatin1String("EditCloneNote")) {
        copyNoteTo({});
    } else if (command == QLatin1String("EditTagNote")) {
        editHashtags({});
    } else if (command == QLatin1String("EditColorNote")) {
        goPalette({});
    } else if (kEditorCommands.contains(command) && focusNote()) {
        noteHighlight({});
        post(this, notif::kNoteEditCommand, { { QStringLiteral("command"), command } });
    }
}

void BookViewController::highStyleColor0(const QVariant &)
{
    setColorType(0);
}

void BookViewController::highStyleColor1(const QVariant &)
{
    setColorType(1);
}

void BookViewController::highStyleColor2(const QVariant &)
{
    setColorType(2);
}

void BookViewController::highStyleColor3(const QVariant &)
{
    setColorType(3);
}

void BookViewController::setFillType0(const QVariant &)
{
    setFillType(0);
}

void BookViewController::setFillType1(const QVariant &)
{
    setFillType(1);
}

void BookViewController::setFillType2(const QVariant &)
{
    setFillType(2);
}

void BookViewController::noteHighlight(const QVariant &sender)
{
    const std::shared_ptr<CvBookNote> note = focusNote();
    if (!note)
        return;
    closeHighlightEdit();
    const std::shared_ptr<ReaderPane> pane = readerPane();
    const ui::GestureRecognizer *doubleClickRecognizer = m_oneFingerDoubleClickGestureRecognizer.get();
    const bool doubleClick
        = doubleClickRecognizer && sender.value<void *>() == static_cast<const void *>(doubleClickRecognizer);
    post(this, notif::kPopupEditNote,
        { { QStringLiteral("note"), noteValue(note) },
            { QStringLiteral("hasNoteLine"), pane && pane->notemode() != 0 },
            { QStringLiteral("autoAddText"), doubleClick } });
}

void BookViewController::appendHighlight(const QVariant &)
{
    if (const std::shared_ptr<CvBookNote> note = focusNote())
        appendSubnoteToNote(note);
}

void BookViewController::editPenHighlight(const QVariant &)
{
    if (!focusNote())
        return;
    if (const std::shared_ptr<ReaderPane> pane = readerPane())
        pane->showBar(true);
    penHighlight(std::nullopt);
    setHighlightMode(m_highlightMode | 4);
}

void BookViewController::penHighlight(const QPointF &point)
{
    penHighlight(std::optional<QPointF>(point));
}

void BookViewController::penHighlight(const std::optional<QPointF> &point)
{
    if (m_highlightViewController && !m_highlightViewController->nonTouched())
        return;
    std::shared_ptr<CvBookNote> note = visibleFocusNote();
    if (!note && point) {
        const std::shared_ptr<PDFPageScrollView> container = currPageViewOfPoint(*point);
        PDFPageView *page = container ? container->imageView() : nullptr;
        ui::View *own = readerView();
        if (page && own) {
            const QPointF onPage = page->viewToCvt(own->convertPointTo(*point, page));
            std::shared_ptr<CvBookNote> hit = page->hitNote(onPage, true);
            if (hit && !hit->highlight_pic().isEmpty() && isNoteEditable(hit.get()))
                note = std::move(hit);
        }
    }
    if (note || !m_highlightViewController)
        editHighlight(note);
    if (point && m_highlightViewController)
        m_highlightViewController->setNonTouched(false);
}

QRectF BookViewController::lastContextMenuRectInRoot() const
{
    ui::View *anchor = menuAnchorView();
    if (!anchor)
        return m_lastContextMenuRect;
    return anchor->convertRectTo(
        m_lastContextMenuRect, m_hosts.workspace ? m_hosts.workspace->rootView() : nullptr);
}

void BookViewController::editHashtags(const QVariant &sender)
{
    const std::shared_ptr<CvBookNote> note = focusNote();
    if (!note)
        return;
    post(this, notif::kEditTagOfNote,
        { { QStringLiteral("note"), noteValue(note) }, { QStringLiteral("sender"), sender },
            { QStringLiteral("rect"), lastContextMenuRectInRoot() } });
}

void BookViewController::goMindMap(const QVariant &)
{
    if (const std::shared_ptr<CvBookNote> note = focusNote())
        post(this, notif::kGoMindMap, { { QStringLiteral("notes"), QVariantList { noteValue(note) } } });
}

void BookViewController::goPalette(const QVariant &)
{
    const std::shared_ptr<CvBookNote> note = focusNote();
    if (!note)
        return;
    ui::View *root = m_hosts.workspace ? m_hosts.workspace->rootView() : nullptr;
    post(this, notif::kChangeNoteColor,
        { { QStringLiteral("rect"), lastContextMenuRectInRoot() },
            { QStringLiteral("notes"), QVariantList { noteValue(note) } },
            { QStringLiteral("view"), viewValue(root) } });
}

void BookViewController::forumHighlight(const QVariant &)
{
    if (const std::shared_ptr<CvBookNote> note = focusNote())
        post(this, notif::kAddForumComment, { { QStringLiteral("note"), noteValue(note) } });
}

void BookViewController::dragHighlight(const QVariant &)
{
    const std::shared_ptr<CvBookNote> note = focusNote();
    if (!note)
        return;
    const QVariantMap item = note->pasteboardItemForCut();
    ui::Pasteboard::generalPasteboard()->setItems(item.isEmpty() ? QList<QVariantMap>() : QList { item });
    ui::View *anchor = menuAnchorView();
    const QPointF centre = m_lastContextMenuRect.center();
    post(this, notif::kCreateDraggingAtPoint,
        { { QStringLiteral("point"), anchor ? anchor->convertPointTo(centre, nullptr) : centre },
            { QStringLiteral("cut"), true } });
}

void BookViewController::toggleShortcut(const QVariant &)
{
    fnd::UserDefaults &defaults = fnd::UserDefaults::standardUserDefaults();
    defaults.setBool(!defaults.boolForKey(kQuickStyles), kQuickStyles);
    defaults.synchronize();
    openNoteEditContextMenu(focusNote());
}

void BookViewController::copyNoteTo(const QVariant &)
{
    const std::shared_ptr<CvBookNote> note = focusNote();
    const std::shared_ptr<ReaderPane> pane = readerPane();
    if (note && pane)
        pane->selectTopicOnRect(QRectF(), m_currTopicId, { noteValue(note) });
}

// ---- Pen strips and popovers ------------------------------------------------------------------

std::shared_ptr<CvContextMenu> BookViewController::getContextMenuOfNote(
    const std::shared_ptr<CvBookNote> &note, int pageNo)
{
    if (!note)
        return nullptr;
    auto strip = std::make_shared<CvContextMenu>(QRectF(QPointF(0, 0), kPenStrip));
    strip->setBackgroundColor(QColor::fromRgbF(1, 1, 1, 0.8f));
    strip->layer()->setCornerRadius(5);
    strip->layer()->setBorderWidth(3);
    strip->layer()->setBorderColor(FlatUIKit::toQColor(note->highlightColor(RgbaColor { 1, 0.94, 0, 1 })));
    strip->setPageNo(pageNo);
    const QVariant texSelMode = note->userData().value(QStringLiteral("texSelMode"));
    const bool textNote = texSelMode.isValid()
        ? texSelMode.toBool()
        : !note->highlight_text().isEmpty() && note->highlight_pic().isEmpty();
    if (textNote)
        return strip;

    const QColor tint = FlatUIKit::toQColor(InterfaceTheme::defaultHighlightBlendColor());
    for (const PenButton &pen : kPenButtons) {
        auto button = std::make_shared<ui::Button>(
            ui::Button::ButtonType::Custom, QRectF(pen.x, 0, kPenButtonSide, kPenButtonSide));
        const ui::Image image = ui::Image::imageNamed(QString::fromLatin1(pen.image));
        if (!image.isNull())
            button->setImage(image.imageWithRenderingMode(ui::Image::RenderingMode::AlwaysTemplate)
                                 .imageWithTintColor(tint),
                ui::ControlStateNormal);
        button->addTarget(
            [reader = weak_from_this()](ui::Control &, ui::Event *) {
                if (const auto self = std::static_pointer_cast<BookViewController>(reader.lock()))
                    self->penHighlight(std::nullopt);
            },
            ui::ControlEventTouchUpInside);
        strip->contextUserData().insert(button.get(),
            { { QStringLiteral("note"), noteValue(note) }, { QStringLiteral("pageNo"), pageNo },
                { QStringLiteral("command"), QString::fromLatin1(pen.command) } });
        strip->addSubview(button);
    }
    auto separator = std::make_shared<ui::View>(QRectF(224, 12, 1, 20));
    separator->setBackgroundColor(QColor::fromRgbF(0.7f, 0.7f, 0.7f));
    strip->addSubview(separator);
    return strip;
}

void BookViewController::popoverControllerDidDismissPopover()
{
    m_popover.reset();
}
