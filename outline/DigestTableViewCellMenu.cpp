// The row's menu and the commands it and the outline's keys run on the row's note. Most commands
// change nothing themselves: they ask the pane that answers (the note line, the reader, the comment
// editor, the study workspace) by a notification, or the outline's own edits, each one undo step.
// Focus alone writes the notebook here.
#include "base/views/ColorWheelImage.h"
#include "mindmap/MindMapNotifications.h"
#include "outline/DigestTableViewCell.h"

#include "base/InterfaceTheme.h"
#include "base/views/CvThemeColors.h"
#include "base/views/CvUILabel.h"
#include "base/views/NoteEditability.h"
#include "base/views/StudyPaneQuestions.h"
#include "base/views/StudyWorkspaceState.h"
#include "model/CorvaneSchema.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/EditCommit.h"
#include "model/ModelNotifications.h"
#include "model/NoteColorRequest.h"
#include "model/NoteTagRequest.h"
#include "notes/comments/CommentsNotifications.h"
#include "notes/comments/NotePopoverEditor.h"
#include "outline/DigestTableView.h"
#include "outline/OutlineNotifications.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/pasteboard/DragInfo.h"
#include "platform/pasteboard/Pasteboard.h"
#include "platform/services/LanguageGuess.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/PopupMenu.h"
#include "platform/uikit/Window.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace {

const QByteArray kEditNoteTitle = QByteArrayLiteral("editNoteTitle");
// The delayed open in tapCell is keyed by the same text on the same cell, so whichever open is
// asked for last replaces one that is still waiting.
const QByteArray kDelayOpenBookDigest = QByteArrayLiteral("delayOpenBookDigest:");

constexpr int kCommentDelayMs = 100;
// Counted from the moment the row's menu was dismissed, not from the first click.
constexpr double kSecondClickSeconds = 1.0;
constexpr int kSecondClickEditDelayMs = 500;
// Just this much of a prompt's width, from its left edge, counts as a click on the prompt.
constexpr qreal kPromptReach = 30;
// If the table has more than this much height beyond the row's visible part, the menu is placed
// against the row instead of the click.
constexpr qreal kMenuRoom = 100;

ui::Image menuIcon(const char *name)
{
    return ui::Image::imageNamed(QString::fromLatin1(name)).imageWithTintColor(CvThemeColors::menuIconTint());
}

// The view the row's menus and editors lie over: the study workspace's, else the row's window.
ui::View *boardView(const ui::View &cell)
{
    // The result can be null when there is no workspace view and the cell isn't in a window, so
    // callers that convert rectangles test it first.
    StudyPaneQuestions *host = StudyPaneQuestions::current();
    if (ui::View *board = host ? host->workspaceView() : nullptr)
        return board;
    return cell.window();
}

} // namespace

// ---- Opening the note -----------------------------------------------------------------------------

void DigestTableViewCell::armEditNoteTitle(int delayMs)
{
    // The pending call must not keep the row alive, so it holds a weak pointer. weak_from_this
    // yields the base view type, hence the cast back after locking.
    const auto weak = std::weak_ptr<ui::View>(weak_from_this());
    // Cancelling first means that two quick requests start one edit, timed from the later one.
    fnd::DelayedCalls::cancel(this, kEditNoteTitle, {});
    fnd::DelayedCalls::perform(this, kEditNoteTitle, {}, delayMs, [weak] {
        if (const auto cell = std::static_pointer_cast<DigestTableViewCell>(weak.lock()))
            cell->editNoteTitle();
    });
}

void DigestTableViewCell::commentNote()
{
    if (!m_note)
        return;
    // The ids are copied now and travel with the delayed call, so the note that was clicked is
    // opened even if the cell shows another note when the delay ends.
    const QVariantMap info { { QStringLiteral("noteid"), m_note->noteid() },
        { QStringLiteral("topicid"), m_note->topicid() }, { QStringLiteral("noselect"), false },
        { QStringLiteral("NoteClick"), true } };
    const auto weak = std::weak_ptr<ui::View>(weak_from_this());
    fnd::DelayedCalls::cancel(this, kDelayOpenBookDigest, {});
    fnd::DelayedCalls::perform(this, kDelayOpenBookDigest, {}, kCommentDelayMs, [weak, info] {
        if (const auto cell = std::static_pointer_cast<DigestTableViewCell>(weak.lock()))
            cell->delayOpenBookDigest(info);
    });
    if (m_tableView)
        m_tableView->removePopover();
}

void DigestTableViewCell::gotoHighlight()
{
    // Opens the note by its id in the book, unlike commentNote, which uses the note's own id.
    // Without a book id nothing is opened, but the popover is still removed below.
    if (m_note && !m_note->noteidOnBook().isEmpty()) {
        const QVariantMap info { { QStringLiteral("noteid"), m_note->noteidOnBook() },
            { QStringLiteral("topicid"), m_note->topicid() }, { QStringLiteral("noselect"), false },
            { QStringLiteral("nomenu"), true } };
        const auto weak = std::weak_ptr<ui::View>(weak_from_this());
        fnd::DelayedCalls::cancel(this, kDelayOpenBookDigest, {});
        fnd::DelayedCalls::perform(this, kDelayOpenBookDigest, {}, kCommentDelayMs, [weak, info] {
            if (const auto cell = std::static_pointer_cast<DigestTableViewCell>(weak.lock()))
                cell->delayOpenBookDigest(info);
        });
    }
    if (m_tableView)
        m_tableView->removePopover();
}

// The common end of commentNote, gotoHighlight and the book branch of tapCell. Each builds its own
// map; this adds the mark that the request came from the notebook and posts it.
void DigestTableViewCell::delayOpenBookDigest(const QVariantMap &info)
{
    QVariantMap copy = info;
    copy.insert(QStringLiteral("FromNotebook"), true);
    fnd::NotificationCenter::defaultCenter().post(notif::kOpenBookDigestView, this, copy);
}

void DigestTableViewCell::editNoteTitle()
{
    if (!m_tableView || !m_note)
        return;
    m_tableView->removePopover();
    // Starting the edit may make the table drop this row, and resetLastClick still touches members
    // afterwards, so the cell holds itself until the end.
    const auto keep = shared_from_this();
    m_tableView->beginEditNote(m_note);
    // The label and character recorded by checkTapCharIndex stay in place while beginEditNote runs
    // and are cleared only after it returns.
    resetLastClick();
}

// ---- The menu -------------------------------------------------------------------------------------

void DigestTableViewCell::openMenuAtRect(const QRectF &rect)
{
    // Takes a rectangle in table coordinates and either starts the title edit or shows the menu.
    // The edit is tried first; when any of its conditions fails, control falls through to the
    // menu.
    if (!m_tableView || !m_note)
        return;
    // A negative delay means no edit is wanted; 0 and above is the delay handed to
    // armEditNoteTitle.
    int editDelayMs = -1;
    // The menu is tagged with its cell, so a click on the same row within a second of its menu
    // closing counts as a second click and edits the title. A menu closed on another row doesn't
    // count.
    if (ui::PopupMenu::lastDismissedMenuTag() == this
        && ui::AnimationClock::shared().now() - ui::PopupMenu::lastDismissalTime() < kSecondClickSeconds)
        editDelayMs = kSecondClickEditDelayMs;
    else if (checkDirectComment(rect))
        editDelayMs = 0;
    // checkTapCharIndex comes last because it has a side effect: it records the label and
    // character under the click. tapCell passes a box centred on the click, so the centre is the
    // clicked point.
    if (editDelayMs >= 0 && NoteEditability::isEditable(m_note.get())
        && checkTapCharIndex(m_tableView->convertPointTo(rect.center(), this))) {
        armEditNoteTitle(editDelayMs);
        return;
    }

    QRectF target = rect;
    const QRectF visible = convertRectTo(bounds(), m_tableView).intersected(m_tableView->bounds());
    // For a table 600 high, a row with 200 visible leaves 400, so the menu points at the visible
    // row. With 550 visible just 50 is left, and the menu points at the click itself.
    if (m_tableView->bounds().height() - visible.height() > kMenuRoom)
        target = visible;
    ui::View *board = boardView(*this);
    if (!board)
        return;
    const std::shared_ptr<ui::PopupMenu> menu = createMenuForNote(m_note);
    // The tag is what lets the next openMenuAtRect recognise a second click on this row.
    menu->setMenuTag(this);
    // The row's delayed steps (selection, book tips) go on while the menu is up.
    menu->setDelayedCallPolicy(ui::ModalOverlay::DelayedCallPolicy::KeepRunning);
    // Kept in the board's coordinates for the commands that open something at the same place: the
    // recorder, the palette, the tag editor and the web look-up. Each converts it if its receiver
    // needs another space.
    m_lastContextMenuRect = m_tableView->convertRectTo(target, board);
    menu->showFromRect(m_lastContextMenuRect, board);
    // The same rectangle in window coordinates, which copyNoteTo hands to the topic chooser.
    m_popoverRect = board->convertRectTo(m_lastContextMenuRect, nullptr);
}

bool DigestTableViewCell::checkDirectComment(const QRectF &rect) const
{
    for (const CvUILabel *prompt : { m_noteLabelPrompt.get(), m_commentLabelPrompt.get() }) {
        if (!prompt || prompt->isHidden() || !m_tableView)
            continue;
        // The rectangle arrives in table coordinates and is compared in the prompt's own, where
        // the reach begins at the left edge.
        const QRectF r = m_tableView->convertRectTo(rect, prompt);
        QRectF reach = prompt->bounds();
        reach.setWidth(kPromptReach);
        return r.intersects(reach);
    }
    return false;
}

std::shared_ptr<ui::PopupMenu> DigestTableViewCell::createMenuForNote(const std::shared_ptr<CvBookNote> &note)
{
    using Item = ui::PopupMenu::Item;
    QList<Item> items;
    const auto weak = std::weak_ptr<ui::View>(weak_from_this());
    // Turns a cell method into a menu action. The action holds the cell weakly, so choosing an
    // item after the row is gone does nothing.
    const auto run = [weak](void (DigestTableViewCell::*command)()) {
        return [weak, command] {
            if (const auto cell = std::static_pointer_cast<DigestTableViewCell>(weak.lock()))
                (cell.get()->*command)();
        };
    };
    // The same for methods of the table. The table is looked up when the item is chosen, not when
    // the menu is built, because removeFromSuperview clears it.
    const auto onTable = [weak](void (DigestTableView::*command)()) {
        return [weak, command] {
            const auto cell = std::static_pointer_cast<DigestTableViewCell>(weak.lock());
            if (cell && cell->tableView())
                (cell->tableView()->*command)();
        };
    };
    // A null note counts as not editable, so the branches under this flag may use the note without
    // testing it again.
    const bool editable = note && NoteEditability::isEditable(note.get());
    DigestTableView *table = m_tableView;
    const int sortType = table ? table->sortType() : 0;
    items.append(Item::imageItem(menuIcon("card50"), run(&DigestTableViewCell::commentNote)));
    items.append(Item::imageItem(menuIcon("micro50"), run(&DigestTableViewCell::addAudio)));
    if (editable) {
        items.append(Item::imageItem(getPaletteImage(false), run(&DigestTableViewCell::goPalette)));
        items.append(Item::imageItem(menuIcon("tag50"), run(&DigestTableViewCell::editHashtags)));
        // The table decides whether there are children to merge; unmerging depends on the note
        // alone.
        if (table && table->canMergeChildren())
            items.append(Item::imageItem(menuIcon("merge50"), onTable(&DigestTableView::mergeChildren)));
        if (note->hasMerged())
            items.append(Item::imageItem(menuIcon("unmerge50"), onTable(&DigestTableView::unmerge)));
        // Changing a row's level is offered only while no search text is set.
        if (table && table->searchText().isEmpty()) {
            items.append(Item::imageItem(menuIcon("IndentLeft50"), run(&DigestTableViewCell::swipeLeft)));
            items.append(Item::imageItem(menuIcon("IndentRight50"), run(&DigestTableViewCell::swipeRight)));
        }
    }
    // In sort type 0 this item is left out; the other sort types offer it as a way to the note's
    // place in its topic.
    if (sortType != 0)
        items.append(Item::imageItem(menuIcon("active_directory50"), run(&DigestTableViewCell::goMindMap)));
    // Asks the same function goWikiNote relies on, so the item appears just when there is a text
    // to look up.
    if (note && !lookUpText(*note).isEmpty())
        items.append(Item::imageItem(menuIcon("google50"), run(&DigestTableViewCell::goWikiNote)));
    if (editable) {
        items.append(Item::imageItem(menuIcon("trash50"), run(&DigestTableViewCell::deleteNote)));
        // Pasting is offered in sort type 0 when the pasteboard holds text, an image or a file
        // address.
        const ui::Pasteboard *pasteboard = ui::Pasteboard::generalPasteboard();
        if (sortType == 0 && pasteboard
            && pasteboard->containsPasteboardTypes(
                { QStringLiteral("public.text"), QStringLiteral("public.utf8-plain-text"),
                    QStringLiteral("public.image"), QStringLiteral("public.file-url") }))
            items.append(Item::imageItem(menuIcon("paste50"), run(&DigestTableViewCell::pasteToNote)));
    } else {
        // A note that can't be edited gets the copy command where an editable one has delete and
        // paste.
        items.append(Item::imageItem(menuIcon("copy50"), run(&DigestTableViewCell::copyNoteTo)));
    }
    items.append(Item(
        QCoreApplication::translate("Localizable", "Focus"), run(&DigestTableViewCell::focusCurrentNote)));
    return std::make_shared<ui::PopupMenu>(items);
}

// ---- Commands -------------------------------------------------------------------------------------

void DigestTableViewCell::doCommand(const QString &command)
{
    // Commands arrive by name, and a name that matches none of these is ignored. The first four
    // act on the row directly, while the four additions depend on whether a card editor is already
    // open.
    if (command == QLatin1String("EditCloneNote")) {
        copyNoteTo();
    } else if (command == QLatin1String("EditTagNote")) {
        editHashtags();
    } else if (command == QLatin1String("EditColorNote")) {
        goPalette();
    } else if (command == QLatin1String("EditAddTitle")) {
        editNoteTitle();
    } else if (command == QLatin1String("EditAddText") || command == QLatin1String("EditAddPicture")
        || command == QLatin1String("EditAddVoice") || command == QLatin1String("EditAddEvernote")) {
        const StudyWorkspaceState *workspace = StudyWorkspaceState::current();
        StudyPaneQuestions *host = StudyPaneQuestions::current();
        auto &center = fnd::NotificationCenter::defaultCenter();
        // With both panes shown and the card editor open, the command can go straight to that
        // editor, and "nodelay" tells the receiver so.
        if (workspace && workspace->displayMode() == StudyDisplayMode::SideBySide && host
            && host->cardEditorOpen()) {
            center.post(notif::kNoteEditCommand, this,
                { { QStringLiteral("command"), command }, { QStringLiteral("nodelay"), true } });
        } else {
            // Here the note has to be opened first. commentNote only schedules that, 100 ms ahead,
            // so the command is posted before the opening request and without "nodelay".
            commentNote();
            center.post(notif::kNoteEditCommand, this, { { QStringLiteral("command"), command } });
        }
    }
}

void DigestTableViewCell::addAudio()
{
    if (!m_note)
        return;
    // The menu is taken down first, because the recorder is then placed at the spot the menu
    // pointed to.
    ui::PopupMenu::dismissShownMenu(false);
    NotePopoverEditor::audioHighlight(m_note, boardView(*this), {}, m_lastContextMenuRect, -1);
}

void DigestTableViewCell::goPalette()
{
    if (!m_note)
        return;
    ui::View *board = boardView(*this);
    ui::View *root = window();
    // The request names the window as its view, so the rectangle is moved from the board's
    // coordinates into the window's. Without a board it's passed on unchanged.
    const QRectF rect = board ? board->convertRectTo(m_lastContextMenuRect, root) : m_lastContextMenuRect;
    fnd::NotificationCenter::defaultCenter().post(notif::kChangeNoteColor, this,
        NoteColorRequest { .notes = { m_note }, .rect = rect, .view = root }.toMap());
}

void DigestTableViewCell::editHashtags()
{
    if (!m_note)
        return;
    ui::View *board = boardView(*this);
    // The tag request carries no view, so its rectangle is given in window coordinates.
    const QRectF rect = board ? board->convertRectTo(m_lastContextMenuRect, nullptr) : m_lastContextMenuRect;
    fnd::NotificationCenter::defaultCenter().post(
        notif::kEditTagOfNote, this, NoteTagRequest { .note = m_note, .rect = rect }.toMap());
}

// The question part is a variant and may hold something other than text, so it counts only as a
// non-empty string. Otherwise the highlighted text is used, and an empty result means there is
// nothing to look up.
QString DigestTableViewCell::lookUpText(const CvBookNote &note)
{
    const QVariant question = note.questionPart();
    if (question.typeId() == QMetaType::QString && !question.toString().isEmpty())
        return question.toString();
    return note.highlight_text();
}

DigestTableViewCell::LookUp DigestTableViewCell::lookUpOf(const CvBookNote &note)
{
    LookUp out;
    out.text = lookUpText(note);
    // The other fields stay empty when there is no text; callers test the text alone.
    if (out.text.isEmpty())
        return out;
    QString other = note.allNoteText();
    // What remains after removing the looked-up text serves as context. From "B\nC" with "B"
    // looked up, "\nC" is left, and the leading pattern below reduces it to "C".
    other.remove(out.text);
    other.remove(QStringLiteral("\n\n"));
    // The patterns are static so that they are compiled once and not for every look-up.
    static const QRegularExpression leading(QStringLiteral("^\n"));
    static const QRegularExpression trailing(QStringLiteral("\n$"));
    other.replace(leading, QString());
    other.replace(trailing, QString());
    out.otherText = other;
    // More text gives the language guess more to work on, so the comments, title and highlight are
    // added to a copy; the text that is looked up stays as it was.
    QString sample = out.text;
    for (const QString &part : { note.notes_text(), note.notetitle(), note.highlight_text() }) {
        if (!part.isEmpty())
            sample += QLatin1Char(' ') + part;
    }
    const QString best = services::LanguageGuess::bestLanguage(sample);
    // Two letters are kept, so a tag such as "zh-Hans" becomes "zh". When the guess finds nothing,
    // the preferred language stands in.
    out.language = (best.isEmpty() ? services::LanguageGuess::preferredLanguage() : best).left(2);
    return out;
}

// This overload without arguments exists for the menu, whose actions take pointers to methods of
// that form.
void DigestTableViewCell::goWikiNote()
{
    goWikiNote(false);
}

void DigestTableViewCell::goWikiNote(bool update)
{
    if (!m_note)
        return;
    const LookUp lookUp = lookUpOf(*m_note);
    if (lookUp.text.isEmpty())
        return;
    auto &center = fnd::NotificationCenter::defaultCenter();
    // An update sends new text and language without a view or rectangle; a first look-up also has
    // to say where to appear.
    if (update) {
        center.post(notif::kUpdateResearchOnWeb, this,
            { { QStringLiteral("text"), lookUp.text }, { QStringLiteral("lan"), lookUp.language },
                { QStringLiteral("otherText"), lookUp.otherText } });
        return;
    }
    center.post(notif::kResearchOnWeb, this,
        { { QStringLiteral("text"), lookUp.text }, { QStringLiteral("lan"), lookUp.language },
            { QStringLiteral("view"), QVariant::fromValue(static_cast<void *>(boardView(*this))) },
            { QStringLiteral("rect"), m_lastContextMenuRect },
            { QStringLiteral("otherText"), lookUp.otherText }, { QStringLiteral("browserMode"), 1 } });
}

void DigestTableViewCell::swipeLeft()
{
    // The table makes the edit and finds the row by note id, so the cell needs no index path,
    // which could be out of date by then.
    if (m_tableView && m_note)
        m_tableView->decreaseLineLevel(m_note->noteid());
}

void DigestTableViewCell::swipeRight()
{
    if (m_tableView && m_note)
        m_tableView->increaseLineLevel(m_note->noteid());
}

void DigestTableViewCell::deleteNote()
{
    if (m_tableView && m_note)
        m_tableView->deleteLine(m_note->noteid());
}

void DigestTableViewCell::pasteToNote()
{
    if (!m_note)
        return;
    // The receiver does the pasting, through the same notification that carries a drag. The note
    // is sent as a shared pointer, so it stays alive for as long as the variant does.
    fnd::NotificationCenter::defaultCenter().post(notif::kDragToNote, this,
        { { QStringLiteral("draggingPasteboard"), ui::DragInfo::generalPasteboardValue() },
            { QStringLiteral("note"), QVariant::fromValue(m_note) } });
}

void DigestTableViewCell::copyNoteTo()
{
    if (!m_note || !m_tableView)
        return;
    m_tableView->removePopover();
    // Outside a notebook the table has no current topic, and the note's own topic is used.
    const QString topicid = m_tableView->currTopic().isEmpty() ? m_note->topicid() : m_tableView->currTopic();
    if (StudyPaneQuestions *host = StudyPaneQuestions::current())
        host->selectTopicOnRect(m_popoverRect, topicid, { QVariant::fromValue(m_note) });
}

void DigestTableViewCell::goMindMap()
{
    if (!m_note)
        return;
    if (m_tableView)
        m_tableView->removePopover();
    auto &center = fnd::NotificationCenter::defaultCenter();
    // The switch is announced before the request to show the notebook, and that request carries
    // the topic, book and note to show.
    center.post(outline::kBookTopicSwitch, this);
    center.post(outline::kPopNotebook, this,
        { { QStringLiteral("sender"), QVariant::fromValue(static_cast<void *>(m_menuBtn.get())) },
            { QStringLiteral("arrow"), 1 }, { QStringLiteral("topicid"), m_note->topicid() },
            { QStringLiteral("bookmd5"), m_note->bookmd5() },
            { QStringLiteral("notes"), QVariantList { QVariant::fromValue(m_note) } } });
}

void DigestTableViewCell::focusCurrentNote()
{
    if (!m_note || !m_tableView)
        return;
    const std::shared_ptr<CvBookNote> note = m_note;
    DigestTableView *table = m_tableView;
    const QString topicid = table->currTopic();
    CvModelTool *tool = CvModelTool::sharedInstance();
    // Focus is stored in the topic, so without a current topic that can be found nothing is
    // written.
    const auto topic = tool ? tool->getTopicFromId(topicid) : nullptr;
    if (!topic)
        return;
    {
        // The inner block ends the edit before the table is reloaded, and both the fold flag and
        // the topic's options belong to this one edit.
        EditCommit edit(QStringLiteral("changeFocusNote"), { { QStringLiteral("topicid"), topicid } });
        // The existing options are read first and just one key is replaced, so the topic's other
        // settings survive. A topic with no options yet starts from an empty map.
        QVariantMap options = topic->options().value_or(QVariantMap());
        // The focused note is unfolded as part of the same edit, so its children are not hidden by
        // an earlier fold.
        note->clear(attr::kMindclose);
        options.insert(QStringLiteral("FocusNoteId"), note->noteid());
        topic->setOptions(options);
        edit.commit();
    }
    // The reload follows the commit so that the rows are built from the new focus; the other panes
    // are told after that.
    table->loadBookNotes(nullptr, false);
    auto &center = fnd::NotificationCenter::defaultCenter();
    EditCommit::tellPanes(StoreChange { StoreChange::Notebook, topicid }, table);
    center.post(mindmap::kUpdateFromFocusChanged, this);
}

// ---- The palette icon -----------------------------------------------------------------------------

ui::Image DigestTableViewCell::getPaletteImage(bool selected)
{
    // This icon is made from the theme's blend colour instead of going through menuIcon, whose
    // single tint would wipe out the colours of the wheel.
    return ColorWheelImage::image(
        { .selected = selected, .multiplyDisc = InterfaceTheme::defaultHighlightBlendColor() });
}
