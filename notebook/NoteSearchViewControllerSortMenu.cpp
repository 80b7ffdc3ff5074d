// The sort button's menu: sorting, folding and arranging (sent as the pane's key commands), the
// display switches, and the notebook's options. A switch or option flips its setting and, when
// the menu was open, opens it again so the new tick shows. Also hiding the notebook's bare
// highlights, which the reader asks for as well.
#include "notebook/NoteSearchViewController.h"

#include "base/InterfaceTheme.h"
#include "base/Localized.h"
#include "base/views/CvUIMenuController.h"
#include "base/views/CvUIPopoverController.h"
#include "base/views/FlatUIKit.h"
#include "mindmap/MindMapScrollView.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/EditCommit.h"
#include "outline/DigestTableView.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Window.h"

namespace {

// Builds the sort menu from the state of the moment and carries out what is picked in it. sortMenu
// fills a flat table of commands, marks off its sections and presents it in a popover. Sorting,
// folding and arranging go through sendCommand to the key handling, while switches go through
// toggleSetting, which closes the menu, flips the setting and builds the menu anew. Settings live
// in three places: the notebook's options, its map style, and the user defaults for the place of
// new notes. Changes to the notebook or its notes are each wrapped in an EditCommit.
bool option(const std::shared_ptr<CvTopic> &topic, const char *key)
{
    // A missing notebook, missing options or a missing key all read as false.
    return topic && topic->options().value_or(QVariantMap()).value(QString::fromLatin1(key)).toBool();
}

} // namespace

// Which rows appear depends on the views that exist and on the notebook. With outline and map, and
// no forumid, the sections hold 5, 3 and 4 rows at offsets 0, 5 and 8, so the height is 12 rows
// and 3 headers.
void NoteSearchViewController::sortMenu(ui::View *sender)
{
    if (!isViewLoaded())
        return;
    const std::shared_ptr<CvTopic> topic = CvModelTool::sharedInstance()->getTopicFromId(m_currTopic);
    const std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();
    QVariantList table;
    QVariantList sections;
    // Appends one row. A negative checked leaves the key out, so the row has no tick state at all;
    // 0 and 1 store false and true.
    const auto item = [&](const char *title, void (NoteSearchViewController::*run)(ui::View *), int checked) {
        QVariantMap command;
        command.insert(QStringLiteral("title"), localized(title));
        if (checked >= 0)
            command.insert(QStringLiteral("checked"), checked == 1);
        // This closure outlives sortMenu, so it captures by value, unlike the lambda around it.
        // The weak reference is locked before the bare this is used, so a pick after the pane has
        // gone does nothing.
        command.insert(QStringLiteral("selector"),
            QVariant::fromValue(
                CvUIMenuController::Selector([this, weakSelf, run](const QVariant &, const QVariant &) {
                    if (weakSelf.lock())
                        (this->*run)(nullptr);
                })));
        table.append(command);
    };
    // Closes a section over the rows appended since offset, so it must be called after its items
    // and before those of the next section. A section without rows is still added, and its header
    // still counts in the height.
    const auto section = [&](const char *title, qsizetype offset) {
        sections.append(QVariantMap { { QStringLiteral("title"), localized(title) },
            { QStringLiteral("offset"), int(offset) },
            { QStringLiteral("count"), int(table.size() - offset) } });
    };
    const bool outline = m_noteTableView != nullptr;
    const bool map = m_noteMindMap != nullptr;
    constexpr int kNoTick = -1;

    qsizetype start = table.size();
    if (outline) {
        item("Sort outline root by page order", &NoteSearchViewController::sortRootByPage, kNoTick);
        item("Sort outline root by note date", &NoteSearchViewController::sortRootByDate, kNoTick);
    }
    item("Expand all", &NoteSearchViewController::expandAll, kNoTick);
    item("Collapse all", &NoteSearchViewController::collapseAll, kNoTick);
    if (map)
        item("Arrange Mindmap", &NoteSearchViewController::arrangeMindmap, kNoTick);
    section("Sort & Arrange", start);

    start = table.size();
    // The tick shows for map style 1; without a notebook the row is there but unticked.
    if (map)
        item("Vertical Map Layout", &NoteSearchViewController::toggleVerticalMindmap,
            topic && topic->mapStyle().toInt() == 1 ? 1 : 0);
    if (outline)
        item("Toggle outline snippet mode", &NoteSearchViewController::snippet,
            m_noteTableView->foldScale() <= 1 ? 1 : 0);
    if (map) {
        const QVariantMap status = CvModelTool::sharedInstance()->getUiStatus().value_or(QVariantMap());
        // The mode is kept per notebook, in a map from notebook id to flag; a notebook with no
        // entry reads as off.
        const bool question
            = status.value(QStringLiteral("QuestionModeMap")).toMap().value(m_currTopic).toBool();
        item("Toggle mindmap snippet mode", &NoteSearchViewController::snippetMindMap, question ? 1 : 0);
    }
    section("Display styles", start);

    start = table.size();
    // A notebook with a forumid gets no switches for highlights and scribble. Without a notebook
    // they are shown, and flipOption then changes nothing.
    const bool shared = topic && !topic->string(QStringLiteral("forumid")).isEmpty();
    if (!shared) {
        item("Hide Highlights", &NoteSearchViewController::toggleHideHighlights,
            option(topic, "HideHighlights"));
        item("Hide Scribble", &NoteSearchViewController::toggleHideScribble, option(topic, "HideScribble"));
    }
    // This tick comes from the user defaults, so it is the same in every notebook, unlike the
    // options around it.
    item("Always insert new after focus item", &NoteSearchViewController::insertAfterFocus,
        fnd::UserDefaults::standardUserDefaults().boolForKey(kInsertAfterFocusKey));
    item("Automatically insert new notes into repetition queue",
        &NoteSearchViewController::insertIntoRepetition, option(topic, "AutoRepetition"));
    section("Other options", start);

    auto menu = std::make_shared<CvUIMenuController>();
    menu->commandTable = table;
    menu->sections = sections;
    menu->rowHeight = qint32(m_style.editMenuRowHeight);
    const QSizeF size(m_style.sortMenuWidth,
        m_style.editMenuRowHeight * table.size() + m_style.sortMenuHeaderHeight * sections.size());
    menu->setPreferredContentSize(size);
    menu->view()->setBackgroundColor(toQColor(InterfaceTheme::defaultBackgroundColor()));
    auto popover = std::make_shared<CvUIPopoverController>(menu);
    popover->setPopoverPreferContentSize(size);
    // The anchor is in the pane's own coordinates; without a sender it is an empty rectangle.
    const QRectF anchor = sender ? sender->convertRectTo(sender->bounds(), view()) : QRectF();
    presentPopover(std::move(popover), PopoverKind::SortMenu, anchor);
}

// ---- The commands, sent as keys ------------------------------------------------------------------

void NoteSearchViewController::sendCommand(const char *command)
{
    // The menu is closed before the key is handled. A command that canProcessKeyDown turns down is
    // dropped without a sign.
    dismissPopover(true);
    const QString name = QString::fromLatin1(command);
    if (canProcessKeyDown(name, 0, nullptr))
        keyDown(name, 0);
}

// The sender is ignored here and in the commands below: they take one so that item() can hold them
// all as the same kind of member pointer, and the menu passes null.
void NoteSearchViewController::sortRootByPage(ui::View *)
{
    sendCommand("SortOutlinePage");
}

void NoteSearchViewController::sortRootByDate(ui::View *)
{
    sendCommand("SortOutlineDate");
}

void NoteSearchViewController::expandAll(ui::View *)
{
    sendCommand("ViewExpandAll");
}

void NoteSearchViewController::collapseAll(ui::View *)
{
    sendCommand("ViewCollapseAll");
}

void NoteSearchViewController::arrangeMindmap(ui::View *)
{
    sendCommand("EditArrangeNotes");
}

// ---- The switches and options ----------------------------------------------------------------------

void NoteSearchViewController::toggleSetting(const std::function<void()> &flip)
{
    // Read before dismissPopover, as the question is whether a menu was open when the switch was
    // picked.
    const bool wasOpen = m_popover != nullptr;
    dismissPopover(false);
    // Must run before sortMenu, which reads the settings to place the ticks. The sort button is
    // passed there because the menu's own pick carries no sender to anchor to.
    flip();
    if (wasOpen)
        sortMenu(m_views.sortBtn.get());
}

void NoteSearchViewController::toggleVerticalMindmap(ui::View *)
{
    toggleSetting([this] {
        const auto topic = CvModelTool::sharedInstance()->getTopicFromId(m_currTopic);
        // Leaves the lambda only: nothing is committed, but the menu still opens again.
        if (!topic)
            return;
        EditCommit edit(QStringLiteral("mapStyle"), { { QStringLiteral("topicid"), m_currTopic } });
        // 0 becomes 1 and any other style becomes 0.
        topic->setMapStyle(topic->mapStyle().toInt() == 0 ? 1 : 0);
        edit.commit();
        refreshMap(nullptr, false, kRefreshSkipsOutline);
    });
}

// Works on a copy of the whole option map and writes it back, so the other options keep their
// values. A key not yet there reads as false and becomes true.
void NoteSearchViewController::flipOption(const char *key)
{
    const auto topic = CvModelTool::sharedInstance()->getTopicFromId(m_currTopic);
    if (!topic)
        return;
    QVariantMap options = topic->options().value_or(QVariantMap());
    const QString name = QString::fromLatin1(key);
    options.insert(name, !options.value(name).toBool());
    EditCommit edit(QStringLiteral("topicOptions"), { { QStringLiteral("topicid"), m_currTopic } });
    topic->setOptions(options);
    edit.commit();
}

void NoteSearchViewController::toggleHideHighlights(ui::View *)
{
    toggleSetting([this] {
        flipOption("HideHighlights");
        // Read again after the flip, so the highlights follow the value that was stored. The
        // refresh below also covers the case where hideHighlights finds no note to change and
        // returns early.
        const auto topic = CvModelTool::sharedInstance()->getTopicFromId(m_currTopic);
        hideHighlights(option(topic, "HideHighlights"), true);
        refreshMap(nullptr, false, 0);
    });
}

void NoteSearchViewController::toggleHideScribble(ui::View *)
{
    toggleSetting([this] { flipOption("HideScribble"); });
}

void NoteSearchViewController::insertAfterFocus(ui::View *)
{
    // Needs no notebook and no EditCommit, as it touches the user defaults alone.
    toggleSetting([] {
        fnd::UserDefaults &defaults = fnd::UserDefaults::standardUserDefaults();
        defaults.setBool(!defaults.boolForKey(kInsertAfterFocusKey), kInsertAfterFocusKey);
    });
}

void NoteSearchViewController::insertIntoRepetition(ui::View *)
{
    toggleSetting([this] { flipOption("AutoRepetition"); });
}

// ---- Hiding bare highlights ------------------------------------------------------------------------

void NoteSearchViewController::hideHighlights(bool hide, bool refresh)
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    if (!tool || m_currTopic.isEmpty())
        return;
    // The flag is the opposite of the state wanted: false when hiding, true when showing. An empty
    // answer ends here, with no edit committed and no note's date touched.
    const QList<std::shared_ptr<CvBookNote>> notes = tool->getHighlightOnlyNotes(m_currTopic, !hide);
    if (notes.isEmpty())
        return;
    {
        EditCommit edit(QStringLiteral("hideMultiNotes"), { { QStringLiteral("topicid"), m_currTopic } });
        // Taken once, so all the notes changed together carry the same date.
        const QDateTime now = fnd::Clock::now();
        for (const std::shared_ptr<CvBookNote> &note : notes) {
            note->setHidden(hide);
            note->setNote_date(now);
        }
        edit.commit();
    }
    // Counts the hidden notes of the whole notebook, not just these: after the highlights are
    // shown again the button stays if other notes are still hidden.
    setHiddenNotesBtnHidden(tool->getHiddenNoteCountOfTopic(m_currTopic) == 0);
    // A pane that is not in a window skips the refresh; the notes are changed all the same.
    if (refresh && isViewLoaded() && view()->window())
        refreshMap(nullptr, false, 0);
}
