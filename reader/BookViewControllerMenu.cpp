// The reader's selection menu: the sixteen edit-menu items it shows beside a finished PDF selection,
// the rule that allows each, the popup that offers the allowed ones, and the commands built here:
// the web and dictionary look-ups and the title, emphasis and comment commands (see the selection
// menu block of BookViewController.h). The copy, speech, drag, share and highlight-with-comment
// commands live with the selection actions (BookViewControllerActions.cpp).
#include "reader/BookViewController.h"

#include "base/InterfaceTheme.h"
#include "base/views/CoachingCounters.h"
#include "base/views/FlatUIKit.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/EditCommit.h"
#include "model/HighlightColorQueue.h"
#include "model/ModelNotifications.h"
#include "pdf/view/PdfObjCAPI.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Notification.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/Image.h"
#include "platform/uikit/MenuController.h"
#include "platform/uikit/Palette.h"
#include "platform/uikit/PopupMenu.h"
#include "reader/HighlightSwatchImages.h"
#include "reader/ReaderLanguage.h"
#include "reader/ReaderNoteLineLink.h"
#include "reader/ReaderNotifications.h"
#include "reader/ReaderPane.h"
#include "reader/ReaderWorkspace.h"
#include "reader/SelectionMenuText.h"

#include <QCoreApplication>
#include <QHash>

namespace {

using Command = void (BookViewController::*)(const QVariant &);

// The selection menu in menu order: localisation key (the colour items' titles are literal) or
// colour slot, image name, selector.
struct MenuEntry
{
    const char *title;
    int colorSlot; // -1: not a colour item
    const char *image; // null: no image
    const char *action;
};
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

// Every action a menu item of the reader may send, by selector.
const QHash<QString, Command> &commands()
{
    using B = BookViewController;
    static const QHash<QString, Command> table {
        { QStringLiteral("copy:"), &B::copySelection },
        { QStringLiteral("setTitleHighlight:"), &B::setTitleHighlight },
        { QStringLiteral("setEmphasisHighlight:"), &B::setEmphasisHighlight },
        { QStringLiteral("setCommentHighlight:"), &B::setCommentHighlight },
        { QStringLiteral("dragDrop:"), &B::dragDrop },
        { QStringLiteral("speechText:"), &B::speechText },
        { QStringLiteral("highlight:"), &B::highlight },
        { QStringLiteral("highlightType1:"), &B::highlightType1 },
        { QStringLiteral("highlightType2:"), &B::highlightType2 },
        { QStringLiteral("highlightType3:"), &B::highlightType3 },
        { QStringLiteral("highlightType4:"), &B::highlightType4 },
        { QStringLiteral("textHighlight:"), &B::textHighlight },
        { QStringLiteral("audioHighlight:"), &B::audioHighlight },
        { QStringLiteral("goDictionary:"), &B::goDictionary },
        { QStringLiteral("copyHighlight:"), &B::copyHighlight },
        { QStringLiteral("pasteHighlight:"), &B::pasteHighlight },
        { QStringLiteral("goWiki:"), static_cast<Command>(&B::goWiki) },
        { QStringLiteral("shareSelection:"), &B::shareSelection },
        { QStringLiteral("delHighlight:"), &B::delHighlight },
        { QStringLiteral("showHighlight:"), &B::showHighlight },
        { QStringLiteral("appendHighlight:"), &B::appendHighlight },
        { QStringLiteral("editPenHighlight:"), &B::editPenHighlight },
        { QStringLiteral("noteHighlight:"), &B::noteHighlight },
        { QStringLiteral("forumHighlight:"), &B::forumHighlight },
        { QStringLiteral("goPalette:"), &B::goPalette },
        { QStringLiteral("editHashtags:"), &B::editHashtags },
        { QStringLiteral("goMindMap:"), &B::goMindMap },
        { QStringLiteral("dragHighlight:"), &B::dragHighlight },
        { QStringLiteral("highStyleColor0:"), &B::highStyleColor0 },
        { QStringLiteral("highStyleColor1:"), &B::highStyleColor1 },
        { QStringLiteral("highStyleColor2:"), &B::highStyleColor2 },
        { QStringLiteral("highStyleColor3:"), &B::highStyleColor3 },
        { QStringLiteral("setFillType0:"), &B::setFillType0 },
        { QStringLiteral("setFillType1:"), &B::setFillType1 },
        { QStringLiteral("setFillType2:"), &B::setFillType2 },
        { QStringLiteral("toggleShortcut:"), &B::toggleShortcut },
        { QStringLiteral("copyNoteTo:"), &B::copyNoteTo },
    };
    return table;
}

QString localized(const char *key)
{
    return QCoreApplication::translate("Localizable", key);
}

QString menuTitle(const MenuEntry &entry)
{
    return entry.colorSlot >= 0 ? HighlightColorQueue::menuItemTitle(entry.colorSlot)
                                : localized(entry.title);
}

// Whether the edit menu holds the selection menu's items (another editor may have replaced them).
bool selectionMenuInstalled()
{
    const QList<ui::MenuController::Item> &items = ui::MenuController::shared().menuItems();
    if (items.size() != qsizetype(std::size(kSelectionMenu)))
        return false;
    for (qsizetype i = 0; i < items.size(); ++i)
        if (items.at(i).action != kSelectionMenu[i].action)
            return false;
    return true;
}

bool isColorAction(const QString &action)
{
    return action.startsWith(QLatin1String("highlightType")) && action.size() == 15;
}

// The selection piece grown by these margins on each side gives a short selection's language.
constexpr qreal kContextGrowX = 300;
constexpr qreal kContextGrowY = 100;
// How far a menu stands from the point it points at.
constexpr qreal kMenuOffset = 20;

} // namespace

// ---- The items --------------------------------------------------------------------------------

void BookViewController::resetMenuForBookSelect()
{
    ui::MenuController &menu = ui::MenuController::shared();
    // The pictures take the menu's text colour: the light highlight tint vanishes on its light ground.
    const QColor tint = ui::PopupMenuStyle::fromPalette(ui::Palette::current()).text;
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
    menu.setMenuItems(items);
    // The class posts it: whichever reader is active paints the recent colours.
    static const char kMenuSender = 0;
    fnd::NotificationCenter::defaultCenter().post(
        notif::kUpdateColorQueueMenu, static_cast<const void *>(&kMenuSender));
}

bool BookViewController::performMenuAction(const QString &action, const QVariant &sender)
{
    const auto found = commands().constFind(action);
    if (found == commands().cend())
        return false;
    (this->*found.value())(sender);
    return true;
}

// ---- The allow rule ---------------------------------------------------------------------------

bool BookViewController::canPerformAction(const QString &action, const QVariant &) const
{
    const ReaderNoteLineLink *noteLine = m_hosts.noteLine;
    if (!pdfHandle() || (m_hosts.workspace && m_hosts.workspace->webBrowserShown()))
        return false;
    if (!m_selection.pieces())
        return action == QLatin1String("noteHighlight:") || action == QLatin1String("delHighlight:");
    if (m_selection.pieces()->isEmpty())
        return false;
    if (action == QLatin1String("highlight:") || isColorAction(action)
        || action == QLatin1String("audioHighlight:") || action == QLatin1String("textHighlight:"))
        return isNoteEditable(nullptr);
    if (action == QLatin1String("copy:") || action == QLatin1String("goWiki:"))
        return true;
    if (action == QLatin1String("speechText:"))
        return !selectionText().isEmpty();
    if (action == QLatin1String("setEmphasisHighlight:")) {
        if (selectionText().isEmpty() || !m_selection.textMode())
            return false;
        const std::shared_ptr<CvBookNote> under = noteFromSelection();
        if (!isNoteEditable(under.get()))
            return false;
        if (under)
            return true;
    }
    if (action == QLatin1String("setTitleHighlight:")) {
        if (selectionText().isEmpty())
            return false;
        if (noteLine && noteLine->noteLineEditingNote())
            return true;
        const std::shared_ptr<CvBookNote> under = noteFromSelection();
        if (!isNoteEditable(under.get()))
            return false;
        if (under)
            return true;
    }
    if (m_autoDictionaryMode)
        return false;
    return action == QLatin1String("goDictionary:") && m_selection.textMode();
}

// ---- The popup --------------------------------------------------------------------------------

void BookViewController::openContextualMenuAt(const QPointF &point, bool atTop)
{
    ui::View *own = readerView();
    if (!own || own->isHidden())
        return;
    ui::MenuController &editMenu = ui::MenuController::shared();
    if (!selectionMenuInstalled())
        resetMenuForBookSelect();

    const double scale = screenScale();
    QList<ui::PopupMenu::Item> items;
    if (canPerformAction(QStringLiteral("copy:"), {}))
        items.append({ localized("CopyHighlight"), menuAction(QStringLiteral("copy:")) });
    for (const ui::MenuController::Item &item : editMenu.menuItems()) {
        const QString action = QString::fromLatin1(item.action);
        if (!canPerformAction(action, {}))
            continue;
        const QImage image = editMenu.imageForTitle(item.title);
        if (image.isNull())
            items.append({ item.title, menuAction(action) });
        else
            // A picture drawn for a scale of its own (the icon theme's) keeps its point size.
            items.append(ui::PopupMenu::Item::imageItem(
                ui::Image(image, image.devicePixelRatio() > 1 ? image.devicePixelRatio() : scale),
                menuAction(action)));
    }
    if (m_hosts.workspace && m_hosts.workspace->webBrowserShown())
        goWiki({}, true);
    if (items.isEmpty())
        return;
    auto menu = std::make_shared<ui::PopupMenu>(items);
    menu->setMenuTag(this);
    if (showMenuAt(menu, point, atTop))
        activateReader();
}

bool BookViewController::showMenuAt(
    const std::shared_ptr<ui::PopupMenu> &menu, const QPointF &point, bool atTop)
{
    ui::View *own = readerView();
    ui::View *anchor = menuAnchorView();
    if (!own || !anchor)
        return false;
    const QPointF moved = point + QPointF(0, atTop ? -kMenuOffset : kMenuOffset);
    const QPointF p = own->convertPointTo(moved, anchor);
    m_lastContextMenuRect = QRectF(p.x() - 5, p.y() - 5, 10, 10);
    // The reader's menus are modal to nothing: the work the reader armed before opening one (the
    // new highlight's note reload, the note line's refresh) goes on while it stays open.
    menu->setDelayedCallPolicy(ui::ModalOverlay::DelayedCallPolicy::KeepRunning);
    // The popup stands in the window over everything, so anchoring it in the workspace's view
    // places it where the reader pane's view would while the pane's contents popover is up.
    return menu->showFromRect(
        m_lastContextMenuRect, anchor, atTop ? ui::PopoverArrowDirectionDown : ui::PopoverArrowDirectionUp);
}

ui::View *BookViewController::menuAnchorView() const
{
    ui::View *workspace = m_hosts.workspace ? m_hosts.workspace->workspaceView() : nullptr;
    return workspace && workspace->window() ? workspace : readerView();
}

std::function<void()> BookViewController::menuAction(const QString &action)
{
    return [reader = weak_from_this(), action] {
        if (const auto self = std::static_pointer_cast<BookViewController>(reader.lock()))
            self->performMenuAction(action, {});
    };
}

// ---- Reading the selection --------------------------------------------------------------------

void BookViewController::refreshPdfSelectionParams() const
{
    m_selection.reselect(pdfHandle());
}

QString BookViewController::selectionText() const
{
    if (!pdfHandle() || !m_selection.pieces() || m_selection.pieces()->isEmpty())
        return {};
    PdfObjCAPI api(pdfHandle());
    return api.copySelToText(*m_selection.pieces(), !m_selection.textMode());
}

QString BookViewController::textAroundSelectionPiece() const
{
    if (!pdfHandle() || !m_selection.pieces() || m_selection.pieces()->size() != 1)
        return {};
    SelectionPiece piece = m_selection.pieces()->first();
    piece.rect.adjust(-kContextGrowX, -kContextGrowY, kContextGrowX, kContextGrowY);
    PdfObjCAPI api(pdfHandle());
    return api.copySelToText({ piece }, true);
}

// ---- Look-ups ---------------------------------------------------------------------------------

void BookViewController::goWiki(const QVariant &sender)
{
    goWiki(sender, false);
}

void BookViewController::goWiki(const QVariant &, bool update)
{
    dismissReference();
    QString text;
    if (m_selection.pieces()) {
        refreshPdfSelectionParams();
        text = selectionText();
    }
    if (focusNote() && !focusNote()->highlight_text().isEmpty())
        text = focusNote()->highlight_text();
    text = SelectionMenuText::trimmedForLookUp(text);

    // A few words tell little about their language: the text around a one-piece selection does.
    QString analysed = text;
    if (text.size() <= SelectionMenuText::kShortLookUp && pdfHandle() && m_selection.pieces()
        && m_selection.pieces()->size() == 1)
        analysed = textAroundSelectionPiece();
    const ReaderLanguage *guess = m_hosts.language;
    QString language = guess ? guess->bestLanguage(analysed) : QString();
    if (language.isEmpty())
        language = guess ? guess->preferredLanguage() : ReaderLanguage::systemLanguage();
    language = SelectionMenuText::languageFamily(language);

    fnd::NotificationCenter &centre = fnd::NotificationCenter::defaultCenter();
    if (update) {
        if (text.isEmpty())
            return;
        const QVariantMap info { { QStringLiteral("text"), text }, { QStringLiteral("lan"), language } };
        centre.post(notif::kUpdateResearchOnWeb, static_cast<const void *>(this), info);
        return;
    }
    const QVariantMap info { { QStringLiteral("text"), text }, { QStringLiteral("lan"), language },
        { QStringLiteral("view"), QVariant::fromValue(static_cast<void *>(menuAnchorView())) },
        { QStringLiteral("rect"), m_lastContextMenuRect }, { QStringLiteral("browserMode"), 2 } };
    centre.post(notif::kResearchOnWeb, static_cast<const void *>(this), info);
}

void BookViewController::updateResearch(const fnd::Notification &)
{
    // An EPUB page view looks its own selection up; EPUB books are not shown yet.
    if (isActiveReader() && pdfHandle())
        goWiki({}, true);
}

void BookViewController::goDictionary(const QVariant &)
{
    if (!m_selection.pieces() || m_selection.pieces()->isEmpty() || !m_selection.textMode())
        return;
    refreshPdfSelectionParams();
    const QString text = selectionText();
    if (text.isEmpty())
        return;
    const QPointF at = getContextPoint(*m_selection.pieces(), nullptr);
    presentReference(text, QRectF(at - QPointF(10, 10), QSizeF(20, 20)));
}

// ---- Title, emphasis and comment --------------------------------------------------------------

void BookViewController::setTitleHighlight(const QVariant &)
{
    if (!m_selection.pieces() || m_selection.pieces()->isEmpty())
        return;
    std::shared_ptr<CvBookNote> note = m_hosts.noteLine ? m_hosts.noteLine->noteLineEditingNote() : nullptr;
    if (!note)
        note = noteFromSelection();
    if (!note)
        return;
    refreshPdfSelectionParams();
    setNoteTitle(selectionText(), note);
}

void BookViewController::setNoteTitle(const QString &text, const std::shared_ptr<CvBookNote> &note)
{
    if (!note)
        return;
    // Compared once cleaned, so that choosing the same passage again adds no undo step.
    const QString title = SelectionMenuText::noteTitle(text, kMaxTitleLength);
    const QString old = note->notetitle();
    if (title == old || (old.isEmpty() && title.isEmpty()))
        return;
    if (old.isEmpty())
        CoachingCounters::raise(CoachingTask::NoteTitle);

    const QString noteid = note->noteid();
    const QString topicid = note->topicid();
    EditCommit edit(QStringLiteral("changeTitle"),
        { { QStringLiteral("noteid"), noteid }, { QStringLiteral("topicid"), topicid } });
    note->setNotetitle(title.isEmpty() ? QString() : title);
    note->setNote_date(fnd::Clock::now());
    if (note->qaPartCount() > 1)
        CvModelTool::sharedInstance()->checkStudyOfNote(noteid, topicid);
    edit.commit();
    fnd::NotificationCenter::defaultCenter().post(notif::kRefreshAfterDBChange,
        static_cast<const void *>(this), { { QStringLiteral("topicid"), topicid } });
}

void BookViewController::setEmphasisHighlight(const QVariant &)
{
    const std::shared_ptr<CvBookNote> note = noteFromSelection();
    if (!note)
        return;
    EditCommit edit(QStringLiteral("changeTitle"),
        { { QStringLiteral("noteid"), note->noteid() }, { QStringLiteral("topicid"), note->topicid() } });
    const std::shared_ptr<CvBookNote> before = focusNote();
    highlightInner();
    // No new focus note: the highlight was not made (nothing to merge).
    if (focusNote() != before)
        emphasizeInNote(note, focusNote());
    edit.commit();
}

void BookViewController::emphasizeInNote(
    const std::shared_ptr<CvBookNote> &note, const std::shared_ptr<CvBookNote> &member)
{
    if (!note || !member || note == member)
        return;
    const QString phrase = SelectionMenuText::trimmedForLookUp(member->highlight_text());
    EditCommit edit(QStringLiteral("changeTitle"),
        { { QStringLiteral("noteid"), note->noteid() }, { QStringLiteral("topicid"), note->topicid() } });
    note->addNoteLink(member);
    const QString excerpt = note->highlight_text();
    if (!excerpt.isEmpty() && !phrase.isEmpty()) {
        note->setHighlight_text(SelectionMenuText::emphasize(excerpt, phrase));
        // The member's colour stands apart from the note's.
        const int color = note->highStyleColorType() == 11 ? 9 : 11;
        member->setHighlight_style(getHighlightStyleFromColorType(color, 0));
    }
    if (note->qaPartCount() > 1)
        CvModelTool::sharedInstance()->checkStudyOfNote(note->noteid(), note->topicid());
    edit.markTopicDirty(m_currTopicId);
    edit.commit();
}

void BookViewController::setCommentHighlight(const QVariant &)
{
    ReaderNoteLineLink *noteLine = m_hosts.noteLine;
    if (!noteLine || !noteLine->noteLineEditingNote() || !pdfHandle() || !m_selection.pieces())
        return;
    PdfObjCAPI api(pdfHandle());
    noteLine->appendToNoteLineComment(api.copySelToText(*m_selection.pieces(), true));
}
