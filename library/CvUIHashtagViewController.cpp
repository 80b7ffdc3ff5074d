/*
 * Shows a table of hashtags and keeps its ticks in step with either a set of notes (Tagging) or a
 * search text (Filter). The setHashTagList overloads pick the mode and fill m_hashTagList;
 * filterTagList derives m_filteredHashTags and m_sectionList from it, and hashtagAt turns a table
 * row back into a tag. Whoever changes the list or the search text must therefore run
 * filterTagList before reloadTable. In Tagging a tick edits the notes inside an EditCommit and
 * then notifies the other panes; in Filter it posts a new search string. m_managing switches the
 * same table from ticking rows to renaming and deleting tags.
 */
#include "library/CvUIHashtagViewController.h"

#include "base/HotWordScanner.h"
#include "base/InterfaceTheme.h"
#include "base/Localized.h"
#include "base/views/CoachingCounters.h"
#include "base/views/CvUIPopoverController.h"
#include "base/views/FlatUIKit.h"
#include "base/views/HighlightSwatchImages.h"
#include "base/views/UIButtonUIEx.h"
#include "library/HashtagCell.h"
#include "library/HashtagEditView.h"
#include "library/HashtagEditorHost.h"
#include "library/HashtagUpdateOperation.h"
#include "library/LibraryNotifications.h"
#include "model/CorvaneSchema.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/EditCommit.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/StoreError.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Font.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/Layer.h"
#include "platform/uikit/SearchBar.h"
#include "platform/uikit/SegmentedControl.h"
#include "platform/uikit/TableView.h"
#include "platform/uikit/Window.h"

#include <QRegularExpression>
#include <algorithm>

// Tags that start with this are left out of the list in Tagging mode, while Filter mode still
// lists them.
const QString CvUIHashtagViewController::kReservedPrefix = QStringLiteral("#vellorance_");

namespace {

// Rename and delete read the notebook id for their refresh from this setting, because they are not
// tied to the notes being tagged.
const QString kLastTopicKey = QStringLiteral("corvane_lasttopicid");
constexpr qreal kButtonFontSize = 15;
constexpr qreal kHeaderFontSize = 15;
constexpr qreal kHeaderOpacity = 0.3;
constexpr qreal kHeaderLabelLeft = 20;
constexpr qreal kMinimumScale = 0.8;
constexpr qreal kHighlightedWhiteShare = 0.3;

QStringList splitTags(const QString &text)
{
    // Runs of white space count as one break and empty parts are dropped, so "#a  #b " gives two
    // tags and an empty text gives none. The expression is static so that it is built once.
    static const QRegularExpression kSpace(QStringLiteral("\\s+"));
    return text.split(kSpace, Qt::SkipEmptyParts);
}

// What an edit of the notes' hashtags names for undo: their notebook, and the note when it is one.
QVariantMap tagEditInfo(const QList<std::shared_ptr<CvBookNote>> &notes)
{
    // first() needs a non-empty list; the callers return early when m_noteList is empty.
    QVariantMap info { { QStringLiteral("topicid"), notes.first()->topicid() } };
    if (notes.size() == 1)
        info.insert(QStringLiteral("noteid"), notes.first()->noteid());
    return info;
}

// The notebooks whose notes changed count their hashtags again and go out with the next sync.
void recountNotebooks(EditCommit &edit, const QString &topicid, const QStringList &topics)
{
    // With topicid A and topics [A, B], A is cleared once, then B, and both are marked dirty. With
    // no topics A is still cleared but nothing is marked dirty, so an edit that changed no note
    // marks no notebook for sync.
    CvModelTool *tool = CvModelTool::sharedInstance();
    tool->clearHashtagsOfTopic(topicid);
    for (const QString &other : topics) {
        if (other != topicid)
            tool->clearHashtagsOfTopic(other);
        edit.markTopicDirty(other);
    }
}

} // namespace

CvUIHashtagViewController::CvUIHashtagViewController() = default;

CvUIHashtagViewController::~CvUIHashtagViewController()
{
    // The delayed calls hold a bare this, so they must be cancelled before the object is gone.
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
    // The popover has this controller as its delegate and has to be detached as well.
    removePopover();
    // The alert's text handler captures this; emptying it keeps an alert that outlives the
    // controller from calling back into it.
    if (m_alert)
        m_alert->setTextHandler({});
}

// ---- Views --------------------------------------------------------------------------------------

void CvUIHashtagViewController::loadView()
{
    // The frames below are starting values. The autoresizing masks, setSearchBarRect and
    // viewWillLayoutSubviews adapt them to the real size.
    auto root = std::make_shared<ui::View>(QRectF(0, 0, kWidth, 500));
    root->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);

    m_tableView = std::make_shared<ui::TableView>(root->bounds());
    m_tableView->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    // cellForRowAtIndexPath casts dequeued cells to HashtagCell without a check, so this factory
    // must go on making that type.
    m_tableView->registerCellFactory(
        HashtagCell::kReuseIdentifier, [] { return std::make_shared<HashtagCell>(); });
    m_tableView->setRowHeight(kRowHeight);
    // Ticks are shown as selected rows, so several rows must be selectable at once.
    m_tableView->setAllowsMultipleSelection(true);
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    root->addSubview(m_tableView);

    const auto button = [](const QRectF &frame) {
        auto b = std::make_shared<ui::Button>(ui::Button::ButtonType::Custom, frame);
        b->titleLabel()->setFont(ui::Font::systemFont(kButtonFontSize));
        return b;
    };
    // It shares the top right corner with m_doneBtn, which starts at x 250. applyState shows at
    // most one of the two: this one while managing, the other while ticking.
    m_addTagBtn = button(QRectF(256, 0, 44, 50));
    m_addTagBtn->setHidden(true);
    m_addTagBtn->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin);
    m_addTagBtn->addTarget(
        [this](ui::Control &, ui::Event *) { addHashtag(); }, ui::ControlEventTouchUpInside);
    root->addSubview(m_addTagBtn);

    // The segment order matters: getSearchString reads index 1 as OR and anything else as AND.
    m_combineMode = std::make_shared<ui::SegmentedControl>(
        QStringList { QStringLiteral("AND"), QStringLiteral("OR") }, QRectF(0, 50, kWidth, 29));
    m_combineMode->setHidden(true);
    m_combineMode->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
    m_combineMode->addTarget(
        [this](ui::Control &, ui::Event *) { combineModeChange(); }, ui::ControlEventValueChanged);
    root->addSubview(m_combineMode);

    m_manageBtn = button(QRectF(0, 0, 80, 50));
    m_manageBtn->addTarget(
        [this](ui::Control &, ui::Event *) { manageHashtags(); }, ui::ControlEventTouchUpInside);
    root->addSubview(m_manageBtn);

    m_doneBtn = button(QRectF(250, 0, 50, 50));
    m_doneBtn->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin);
    m_doneBtn->addTarget([this](ui::Control &, ui::Event *) { done(); }, ui::ControlEventTouchUpInside);
    root->addSubview(m_doneBtn);

    m_lineView = std::make_shared<ui::View>(QRectF(0, 50, kWidth, 1));
    m_lineView->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
    m_lineView->setBackgroundColor(QColor(Qt::lightGray));
    root->addSubview(m_lineView);

    // A provisional frame; setSearchBarRect later fits the bar between the buttons.
    m_searchBar = std::make_shared<ui::SearchBar>(QRectF(70, 3, 180, 44));
    m_searchBar->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleBottomMargin);
    m_searchBar->setDelegate(this);
    root->addSubview(m_searchBar);

    // A new filter starts with OR.
    m_combineMode->setSelectedSegmentIndex(1);
    setView(root);
}

void CvUIHashtagViewController::viewWillLayoutSubviews()
{
    QRectF frame = view()->bounds();
    // The table begins under whatever bar the mode shows: at 50 + 29 = 79 in Filter, at 50 in
    // Tagging. The add button's frame serves as the measure even while the button is hidden.
    const qreal top = m_mode == Filter ? m_combineMode->frame().bottom() : m_addTagBtn->frame().bottom();
    // setTop moves the top edge and keeps the bottom, so in a view 500 high the Filter table is
    // 421 high.
    frame.setTop(top);
    m_tableView->setFrame(frame);
}

void CvUIHashtagViewController::viewWillAppear(bool)
{
    // Right after a deletion the editor comes back managing; otherwise it starts selecting.
    m_managing = m_lockEditing;
    // Colors are read from the theme at each appearance, so a theme changed in the meantime is
    // picked up here.
    const QColor tint = toQColor(InterfaceTheme::defaultTintColor());
    const QColor pressed = FlatUIKit::mix(tint, Qt::white, kHighlightedWhiteShare);
    m_doneBtn->setTitle(localized("Close"), ui::ControlStateNormal);
    for (ui::Button *b : { m_doneBtn.get(), m_manageBtn.get() }) {
        b->setTitleColor(tint, ui::ControlStateNormal);
        b->setTitleColor(pressed, ui::ControlStateHighlighted);
    }
    m_manageBtn->setContentHorizontalAlignment(ui::Button::ContentHorizontalAlignment::Left);
    m_manageBtn->setContentEdgeInsets(ui::EdgeInsets { 0, 10, 0, 0 });
    setSimpleImage(*m_addTagBtn, QStringLiteral("plus50"));
    // Inside the card editor the editor sits on the card's page.
    const bool onCard = m_host && m_host->liesInNoteEditor(*view());
    const QColor background
        = toQColor(onCard ? InterfaceTheme::defaultBookPageColor() : InterfaceTheme::defaultBookShelfColor());
    view()->setBackgroundColor(background);
    m_searchBar->setBackgroundImage(FlatUIKit::imageWithColor(background, QSizeF(1, 1)));
    m_searchBar->setSearchFieldBackgroundColor(toQColor(InterfaceTheme::defaultNotebookColor()));
    // The table lets the view's own background show through, so the color is set in one place.
    m_tableView->setBackgroundColor(Qt::transparent);
    // The state goes first, since it sets the table's editing state; then the table gets its
    // frame, and last its rows and ticks.
    applyState();
    viewWillLayoutSubviews();
    reloadTable();
    // A second reload follows after kReloadAgainMs. It is filed under this object, which is how
    // the destructor can cancel it.
    fnd::DelayedCalls::perform(
        static_cast<const void *>(this), "reloadData", {}, kReloadAgainMs, [this] { reloadTable(); });
}

// The buttons, the search bar and the table follow the mode and the state.
void CvUIHashtagViewController::applyState()
{
    // The buttons and the table do not exist before loadView has run.
    if (!isViewLoaded())
        return;
    const bool filter = m_mode == Filter;
    m_manageBtn->setTitle(m_managing ? localized("Done") : localized("Manage"), ui::ControlStateNormal);
    m_addTagBtn->setHidden(filter || !m_managing);
    m_doneBtn->setHidden(filter || m_managing);
    m_combineMode->setHidden(!filter);
    m_lineView->setHidden(false);
    // Managing in tagging mode, the search bar spans to the close button's place.
    setSearchBarRect(filter || m_managing);
    // setSearchBarRect(true) has just stretched the bar to the right edge, where the add button
    // now sits. In a view 300 wide the bar first spans 80 to 300 and is then cut back to 250.
    if (!filter && m_managing) {
        QRectF frame = m_searchBar->frame();
        frame.setRight(m_doneBtn->frame().left());
        m_searchBar->setFrame(frame);
    }
    // The table's editing state is the reverse of m_managing: on while rows are ticked, off while
    // tags are managed. Whether a row can be deleted is decided separately in
    // canEditRowAtIndexPath.
    m_tableView->setEditing(!m_managing, false);
}

void CvUIHashtagViewController::setSearchBarRect(bool toRightEdge)
{
    if (!isViewLoaded())
        return;
    // The left edge is the manage button's right edge, 80. setLeft and setRight move one edge
    // each, so top and height stay as they are.
    QRectF frame = m_searchBar->frame();
    frame.setLeft(m_manageBtn->frame().right());
    frame.setRight(toRightEdge ? view()->bounds().right() : m_doneBtn->frame().left());
    m_searchBar->setFrame(frame);
}

void CvUIHashtagViewController::reloadTable()
{
    if (!m_tableView)
        return;
    // The checked lists hold the truth and the table's selection is just their picture, so it is
    // set again after each reload.
    m_tableView->reloadData();
    // The ticks show as the table's selection.
    const int sections = numberOfSectionsInTableView(m_tableView.get());
    for (int section = 0; section < sections; ++section) {
        const int rows = numberOfRowsInSection(m_tableView.get(), section);
        for (int row = 0; row < rows; ++row) {
            const ui::IndexPath path { section, row };
            const QString tag = hashtagAt(path);
            // Color rows have no tag and hashtagAt returns an empty string for them, so their tick
            // is looked up by row number.
            const bool colorRow = m_mode == Filter && section == 1;
            const bool ticked = colorRow ? m_checkedColorTags.contains(row) : m_checkedHashTags.contains(tag);
            if (ticked)
                m_tableView->selectRowAtIndexPath(path, false, ui::TableView::ScrollPosition::None);
        }
    }
}

// ---- Setting up ---------------------------------------------------------------------------------

void CvUIHashtagViewController::setHashTagList(
    const QStringList &tags, const QList<std::shared_ptr<CvBookNote>> &notes)
{
    // Asking for the view makes sure it is loaded, since the lines below use its buttons without a
    // null check.
    view();
    // Mode and notes must be in place before the list is set, because both decide which tags are
    // dropped and how the sections are cut.
    m_mode = Tagging;
    m_noteList.clear();
    // Null notes are dropped here, so the rest of the class can use the entries of m_noteList
    // unchecked.
    for (const auto &note : notes)
        if (note)
            m_noteList.append(note);
    setHashTagList(tags);
    m_doneBtn->setHidden(false);
    m_manageBtn->setHidden(false);
    m_lineView->setHidden(false);
    m_combineMode->setHidden(true);
    m_addTagBtn->setHidden(true);
    setSearchBarRect(false);
    // This reads the ticks from the notes and sorts by them. The size comes after it, since it
    // depends on the resulting sections.
    refreshList(true);
    fitPreferredSize();
}

void CvUIHashtagViewController::setHashTagList(const QStringList &tags, const QStringList &initialWords)
{
    view();
    m_mode = Filter;
    // With no notes held, the code that edits notes through m_noteList returns early in Filter
    // mode.
    m_noteList.clear();
    setHashTagList(tags);
    m_doneBtn->setHidden(true);
    m_addTagBtn->setHidden(true);
    m_manageBtn->setHidden(false);
    m_combineMode->setHidden(false);
    m_lineView->setHidden(false);
    setSearchBarRect(true);
    // The ticks come from the caller's words and must be set before refreshList, which sorts
    // ticked tags first. "#a", "b", "#a" leaves just "#a", as words without the leading # and
    // repeats are skipped.
    m_checkedHashTags.clear();
    for (const QString &word : initialWords)
        if (word.startsWith(QLatin1Char('#')) && !m_checkedHashTags.contains(word))
            m_checkedHashTags.append(word);
    // Colors start unticked; they are not taken from initialWords.
    m_checkedColorTags.clear();
    refreshList(true);
    fitPreferredSize();
}

void CvUIHashtagViewController::fitPreferredSize()
{
    // Every header counts: a room short of one cut the last section's header ("All other tags")
    // off at the popover's foot.
    const qreal extra = m_mode == Filter
        ? kFilterExtraHeight
        : kTaggingBarHeight + kHeaderHeight * numberOfSectionsInTableView(m_tableView.get());
    // The full list is counted, not the filtered one, so typing in the search bar does not change
    // the wanted size.
    setPreferredContentSize(QSizeF(kWidth, kRowHeight * m_hashTagList.size() + extra));
}

void CvUIHashtagViewController::setHashTagList(const QStringList &tags)
{
    // The list is emptied before tags is read, so never pass m_hashTagList itself. The callers in
    // this class pass a copy.
    m_hashTagList.clear();
    for (const QString &tag : tags) {
        if (m_mode == Tagging && tag.startsWith(kReservedPrefix))
            continue;
        m_hashTagList.append(tag);
    }
    // The filtered list and the sections are rebuilt at once, but the table is not reloaded; the
    // caller does that.
    filterTagList();
}

QStringList CvUIHashtagViewController::currentNotebookTags() const
{
    // When the notes come from several notebooks, the first note's notebook counts as the current
    // one.
    if (m_mode != Tagging || m_noteList.isEmpty())
        return {};
    const auto topic = CvModelTool::sharedInstance()->getTopicFromId(m_noteList.first()->topicid());
    return topic ? splitTags(topic->string(attr::kHashtags)) : QStringList();
}

void CvUIHashtagViewController::refreshList(bool resort)
{
    // The ticks are the union over the notes: with one note holding #a #b and another #b #c, all
    // three are ticked. A tick thus means that at least one note has the tag.
    if (m_mode == Tagging) {
        m_checkedHashTags.clear();
        for (const auto &note : m_noteList)
            for (const QString &tag : note->hashtags())
                if (!m_checkedHashTags.contains(tag))
                    m_checkedHashTags.append(tag);
    }
    // Without resort the rows keep their places, so a row does not jump away when it is ticked.
    if (resort) {
        const QStringList notebook = currentNotebookTags();
        QStringList sorted = m_hashTagList;
        // Ticked tags come first, then those of the current notebook (Tagging only), then the
        // rest, with each group in locale order. With #z ticked and a notebook holding #m and #z,
        // the list #a #m #z becomes #z #m #a. filterTagList relies on this order to find where its
        // first section ends.
        std::stable_sort(sorted.begin(), sorted.end(), [&](const QString &a, const QString &b) {
            const bool ta = m_checkedHashTags.contains(a);
            const bool tb = m_checkedHashTags.contains(b);
            if (ta != tb)
                return ta;
            if (m_mode == Tagging) {
                const bool na = notebook.contains(a);
                const bool nb = notebook.contains(b);
                if (na != nb)
                    return na;
            }
            return QString::localeAwareCompare(a, b) < 0;
        });
        m_sectionList.clear();
        setHashTagList(sorted);
    }
    reloadTable();
}

void CvUIHashtagViewController::filterTagList()
{
    // Before loadView there is no search bar, which counts as an empty search.
    const QString text = m_searchBar ? m_searchBar->text() : QString();
    if (text.isEmpty()) {
        m_filteredHashTags = m_hashTagList;
    } else {
        const QString word = text.trimmed();
        m_filteredHashTags.clear();
        if (!word.isEmpty()) {
            for (const QString &tag : std::as_const(m_hashTagList))
                if (tag.contains(word, Qt::CaseInsensitive))
                    m_filteredHashTags.append(tag);
        }
    }
    // Filter mode has two fixed sections and needs no section list.
    if (m_mode == Filter) {
        m_sectionList.clear();
        return;
    }
    const QStringList notebook = currentNotebookTags();
    int count = 0;
    // The first section is the unbroken run of ticked or notebook tags at the top. For #z #m #a,
    // with #z ticked and #m in the notebook, the count is 2. The run stops at the first other tag,
    // so a tag further down stays in the second section until the list is sorted again.
    while (count < m_filteredHashTags.size()
        && (m_checkedHashTags.contains(m_filteredHashTags.at(count))
            || notebook.contains(m_filteredHashTags.at(count))))
        ++count;
    // "off" is the section's first index in m_filteredHashTags and "cnt" its number of rows. The
    // tags after it get no entry; they form the extra last section.
    m_sectionList = { QVariantMap { { QStringLiteral("off"), 0 }, { QStringLiteral("cnt"), count } } };
}

QString CvUIHashtagViewController::hashtagAt(const ui::IndexPath &indexPath) const
{
    // -1 stands for no tag, and color rows and unknown sections keep it.
    int index = -1;
    if (m_mode == Filter) {
        if (indexPath.section == 0)
            index = indexPath.row;
    } else if (indexPath.section < m_sectionList.size()) {
        const QVariantMap entry = m_sectionList.at(indexPath.section);
        if (indexPath.row < entry.value(QStringLiteral("cnt")).toInt())
            index = entry.value(QStringLiteral("off")).toInt() + indexPath.row;
    } else if (indexPath.section == m_sectionList.size()) {
        const QVariantMap last = m_sectionList.isEmpty() ? QVariantMap() : m_sectionList.last();
        // The last section starts where the listed one ends: with off 0 and cnt 2, its row 0 is
        // index 2.
        index = last.value(QStringLiteral("off")).toInt() + last.value(QStringLiteral("cnt")).toInt()
            + indexPath.row;
    }
    // An index out of range gives an empty string, which callers take as "no hashtag here".
    return index >= 0 && index < m_filteredHashTags.size() ? m_filteredHashTags.at(index) : QString();
}

// ---- Filter text --------------------------------------------------------------------------------

QString CvUIHashtagViewController::getSearchString() const
{
    // Ticks #a and #b with color 3 give "#a|#b|###COLOR3" under OR, and the same parts with spaces
    // between them under AND.
    const bool orMode = m_combineMode && m_combineMode->selectedSegmentIndex() == 1;
    const QString separator = orMode ? QStringLiteral("|") : QStringLiteral(" ");
    QString text;
    for (const QString &tag : m_checkedHashTags) {
        if (!text.isEmpty())
            text += separator;
        text += tag;
    }
    for (const int color : m_checkedColorTags) {
        if (!text.isEmpty())
            text += separator;
        // The color index is written as a hexadecimal number in capitals.
        text += QStringLiteral("###COLOR") + QString::number(color, 16).toUpper();
    }
    return text;
}

void CvUIHashtagViewController::updateHashtagSearch()
{
    // The string is posted even when nothing is ticked; it is then empty, which tells listeners
    // that the filter was cleared.
    fnd::NotificationCenter::defaultCenter().post(notif::kUpdateHashtagSearch,
        static_cast<const void *>(this), { { QStringLiteral("hashtagString"), getSearchString() } });
}

void CvUIHashtagViewController::combineModeChange()
{
    updateHashtagSearch();
}

// ---- States and closing -------------------------------------------------------------------------

void CvUIHashtagViewController::manageHashtags()
{
    m_managing = !m_managing;
    applyState();
    // The cells show or hide their menu button by m_managing, so they have to be built again after
    // the switch.
    reloadTable();
    if (!m_managing)
        fnd::DelayedCalls::perform(
            static_cast<const void *>(this), "reloadData", {}, kReloadAgainMs, [this] { reloadTable(); });
}

void CvUIHashtagViewController::done()
{
    // The block may drop the last reference to this editor (it dismisses its popover).
    const std::function<void()> block = m_doneBlock;
    if (block)
        block();
}

// ---- Ticking ------------------------------------------------------------------------------------

void CvUIHashtagViewController::toggle(QStringList &list, const QString &tag, bool on)
{
    // Tags keep the order in which they were ticked, and ticking twice adds nothing.
    if (on && !list.contains(tag))
        list.append(tag);
    else if (!on)
        list.removeAll(tag);
}

void CvUIHashtagViewController::didSelectRow(const ui::IndexPath &indexPath, bool select)
{
    if (m_mode == Filter) {
        if (indexPath.section == 1) {
            if (indexPath.row < 0 || indexPath.row >= kColorCount)
                return;
            QList<int> colors = m_checkedColorTags;
            // Removing first keeps a color from being listed twice; one selected again moves to
            // the end.
            colors.removeAll(indexPath.row);
            if (select)
                colors.append(indexPath.row);
            m_checkedColorTags = colors;
        } else {
            const QString tag = hashtagAt(indexPath);
            if (tag.isEmpty())
                return;
            QStringList tags = m_checkedHashTags;
            toggle(tags, tag, select);
            m_checkedHashTags = tags;
        }
        updateHashtagSearch();
        return;
    }
    if (m_noteList.isEmpty())
        return;
    const QString tag = hashtagAt(indexPath);
    if (tag.isEmpty())
        return;
    const QString topicid = m_noteList.first()->topicid();
    {
        // The block ends the EditCommit before the notifications below go out, so listeners read
        // the finished edit.
        EditCommit edit(QStringLiteral("changeNoteStyle"), tagEditInfo(m_noteList));
        // Taken once before the loop, so all notes are judged by the state before this edit.
        const bool ticked = m_checkedHashTags.contains(tag);
        QStringList topics;
        for (const auto &note : std::as_const(m_noteList)) {
            // A note is touched only when the row's new state differs from the tick. Unticking
            // takes the tag from each note that has it, and notes reporting no change do not add
            // their notebook to topics.
            const bool changed = select && !ticked ? note->addHashtag(tag)
                : !select && ticked                ? note->removeHashtag(tag)
                                                   : false;
            if (changed && !topics.contains(note->topicid()))
                topics.append(note->topicid());
        }
        // The recount comes before the commit so that it belongs to the same edit.
        recountNotebooks(edit, topicid, topics);
        edit.commit();
    }
    fnd::NotificationCenter::defaultCenter().post(notif::kUpdateHashtags, static_cast<const void *>(this));
    // Reads the ticks back from the notes, without sorting, so the tapped row stays where it is.
    refreshList(false);
    postRefresh(topicid, true);
}

void CvUIHashtagViewController::postRefresh(const QString &topicid, bool withNote)
{
    StoreChange change { StoreChange::Note, topicid };
    // A note is named only when a single one was edited; for several, the change carries just the
    // notebook. Rename and delete pass false, because they can reach notes outside m_noteList.
    if (withNote) {
        change.noUpdate = true;
        if (m_noteList.size() == 1)
            change.note = m_noteList.first();
    }
    EditCommit::tellPanes(change, static_cast<const void *>(this));
}

// ---- Managing hashtags --------------------------------------------------------------------------

std::optional<QString> CvUIHashtagViewController::hashtagFromName(const QString &name)
{
    // White space is spaces and tabs, as typed in a one-line field.
    qsizetype start = 0;
    // Both " work " and "#work" become "#work", while "#" alone or an empty name gives nullopt.
    qsizetype end = name.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(name.at(start)))
        ++start;
    while (end > start && blank(name.at(end - 1)))
        --end;
    QString word = name.mid(start, end - start);
    // Just one leading # is taken off; it is put back in the result.
    if (word.startsWith(QLatin1Char('#')))
        word.remove(0, 1);
    if (word.isEmpty())
        return std::nullopt;
    // One unsuitable character rejects the whole name instead of being dropped from it.
    for (const QChar c : std::as_const(word))
        if (!HotWordScanner::isWordCharacter(c))
            return std::nullopt;
    return QLatin1Char('#') + word;
}

void CvUIHashtagViewController::addHashtag()
{
    // The alert needs a window to show in.
    if (!isViewLoaded() || !view()->window())
        return;
    // Kept as a member so that the destructor can reach it.
    m_alert = ui::AlertController::alertControllerWithTitle(
        localized("NewHashtagTitle"), localized("NewHashtagMsg"));
    m_alert->addAction({ localized("CancelButton"), ui::AlertController::ActionStyle::Cancel, {} });
    m_alert->addAction({ localized("OKButton"), ui::AlertController::ActionStyle::Default, {} });
    m_alert->addTextField(ui::AlertController::TextFieldStyle::Plain);
    // OK is enabled by the same parser that createHashtag uses, so the two agree on what a valid
    // name is.
    m_alert->setShouldEnableFirstOtherButtonHandler(
        [](ui::AlertController &alert) { return hashtagFromName(alert.textFieldText(0)).has_value(); });
    m_alert->setTextHandler([this](int index, const QStringList &texts) {
        if (index != 0)
            createHashtag(texts.value(0));
    });
    m_alert->showInWindow(view()->window());
}

void CvUIHashtagViewController::createHashtag(const QString &name)
{
    const std::optional<QString> tag = hashtagFromName(name);
    // Without notes there is nothing to put the tag on, so Filter mode creates none.
    if (!tag || m_noteList.isEmpty())
        return;
    const QString topicid = m_noteList.first()->topicid();
    {
        EditCommit edit(QStringLiteral("changeNoteStyle"), tagEditInfo(m_noteList));
        CoachingCounters::raise(CoachingTask::NewHashtag);
        QStringList topics;
        for (const auto &note : std::as_const(m_noteList))
            if (note->addHashtag(*tag) && !topics.contains(note->topicid()))
                topics.append(note->topicid());
        // A tag already in the list is not added twice, but the notes above still receive it. Its
        // place at the front is temporary, as refreshList(true) sorts again below.
        if (!m_hashTagList.contains(*tag)) {
            QStringList tags = m_hashTagList;
            tags.prepend(*tag);
            setHashTagList(tags);
        }
        recountNotebooks(edit, topicid, topics);
        edit.commit();
    }
    fnd::NotificationCenter::defaultCenter().post(notif::kUpdateHashtags, static_cast<const void *>(this));
    // Sorting comes first because it sets the sections that fitPreferredSize counts.
    refreshList(true);
    fitPreferredSize();
    postRefresh(topicid, true);
}

void CvUIHashtagViewController::beginEditTag(HashtagCell *cell)
{
    ui::Window *window = isViewLoaded() ? view()->window() : nullptr;
    if (!cell || cell->hashtag.isEmpty() || !window)
        return;
    ui::Label *label = cell->textLabel();
    // A null target means window coordinates. The overlay fills the window, so the edit field can
    // be placed right over the label.
    const QRectF box = label->convertRectTo(label->bounds(), nullptr);
    auto overlay = std::make_shared<HashtagEditView>(window->bounds());
    // The overlay gets the hashtag rather than the cell, since the table may reuse the cell for
    // another row.
    overlay->hashtag = cell->hashtag;
    overlay->controller = this;
    window->addSubview(overlay);
    overlay->setUp(box, label->text(), label->font(), toQColor(InterfaceTheme::defaultTextColor()));
}

void CvUIHashtagViewController::setHashTag(const QString &name, HashtagCell *cell)
{
    // The name is copied because renaming reloads the table, which writes new tags into reused
    // cells while the old name is still needed.
    if (cell)
        renameHashtag(QString(cell->hashtag), name);
}

void CvUIHashtagViewController::renameHashtag(const QString &oldHashtag, const QString &name)
{
    // Done before the name is checked, so the inset is also reset when the edit is turned down.
    if (m_tableView)
        m_tableView->setContentInset(ui::EdgeInsets {});
    // A name that is no hashtag, or the same hashtag, changes nothing.
    const std::optional<QString> tag = hashtagFromName(name);
    if (!tag || oldHashtag.isEmpty() || *tag == oldHashtag)
        return;
    {
        // The info is empty because a rename is not bound to one notebook or note.
        EditCommit edit(QStringLiteral("replaceHashtags"), {});
        CvModelTool::sharedInstance()->replaceHashtag(oldHashtag, *tag);
        edit.commit();
    }
    postRefresh(fnd::UserDefaults::standardUserDefaults().stringForKey(kLastTopicKey), false);
    // Renaming onto an existing tag merges the two: #a to #b in [#a, #b] leaves [#b], at the first
    // position.
    const auto renamed = [&](const QStringList &list) {
        QStringList out;
        for (const QString &entry : list) {
            const QString now = entry == oldHashtag ? *tag : entry;
            if (!out.contains(now))
                out.append(now);
        }
        return out;
    };
    // The ticks are renamed before the list, because setHashTagList compares the two when it cuts
    // the sections. There is no sorting here, so the renamed row keeps its place.
    m_checkedHashTags = renamed(m_checkedHashTags);
    setHashTagList(renamed(m_hashTagList));
    reloadTable();
}

void CvUIHashtagViewController::removeHashtag(const QString &hashtag)
{
    if (hashtag.isEmpty())
        return;
    QStringList tags = m_hashTagList;
    CvModelTool *tool = CvModelTool::sharedInstance();
    // Every note that holds the hashtag, however many: a search that cannot run changes nothing.
    store::StoreError error;
    const auto notes = tool->searchNote(hashtag, QString(), 0, 0, true, &error);
    if (error.isError())
        return;
    {
        EditCommit edit(QStringLiteral("removeHashtag"), {});
        QStringList topics;
        for (const auto &note : notes)
            if (note->removeHashtag(hashtag) && !topics.contains(note->topicid()))
                topics.append(note->topicid());
        // Notebooks whose notes lost the tag are counted again and marked dirty, each once.
        for (const QString &topicid : std::as_const(topics)) {
            tool->clearHashtagsOfTopic(topicid);
            edit.markTopicDirty(topicid);
        }
        // This second pass finds notebooks that still list the tag themselves. They are marked
        // dirty only if the recount changed their text, so unchanged ones are not synced.
        for (const auto &topic : tool->searchTopicsByHashtag(hashtag)) {
            // Must be read before the clear, or there is nothing to compare with.
            const QString before = topic->string(attr::kHashtags);
            tool->clearHashtagsOfTopic(topic->topicid());
            if (topic->string(attr::kHashtags) != before)
                edit.markTopicDirty(topic->topicid());
        }
        edit.commit();
    }
    postRefresh(fnd::UserDefaults::standardUserDefaults().stringForKey(kLastTopicKey), false);
    tags.removeAll(hashtag);
    setHashTagList(tags);
    refreshList(true);
    fitPreferredSize();
    // Stored after the list has been rebuilt, so the deleted tag is no longer in it.
    HashtagUpdateOperation::writeHashtags(m_hashTagList);
    fnd::NotificationCenter::defaultCenter().post(notif::kUpdateHashtags, static_cast<const void *>(this));
    // While this is set, viewWillAppear brings the editor back in the managing state.
    m_lockEditing = true;
    // The earlier timer is dropped so that a second deletion gets the full delay, not the rest of
    // the first one.
    fnd::DelayedCalls::cancel(static_cast<const void *>(this), "delayUnlockEditing", {});
    fnd::DelayedCalls::perform(static_cast<const void *>(this), "delayUnlockEditing", {}, kUnlockDelayMs,
        [this] { delayUnlockEditing(); });
}

void CvUIHashtagViewController::delayUnlockEditing()
{
    m_lockEditing = false;
}

// ---- The row menu's popover ---------------------------------------------------------------------

CvUIPopoverController *CvUIHashtagViewController::createPopover(
    const std::shared_ptr<ui::ViewController> &content)
{
    // There is one popover at a time; a new one replaces the old.
    removePopover();
    m_popover = std::make_shared<CvUIPopoverController>(content);
    m_popover->setDelegate(this);
    // m_popover keeps ownership. The returned pointer is good until the popover is dismissed or
    // replaced, so callers should not store it.
    return m_popover.get();
}

void CvUIHashtagViewController::removePopover()
{
    // The member is emptied first, so code run during the dismissal already finds no popover.
    if (const auto popover = std::exchange(m_popover, nullptr)) {
        // Without the delegate the dismissal is not reported back here.
        popover->setDelegate(nullptr);
        popover->dismissPopoverAnimated(false);
        CvUIPopoverController::releaseLater(popover);
    }
}

void CvUIHashtagViewController::popoverControllerDidDismissPopover(CvUIPopoverController &popover)
{
    // A report from a popover that has since been replaced is ignored.
    if (m_popover.get() == &popover) {
        popover.setDelegate(nullptr);
        CvUIPopoverController::releaseLater(std::exchange(m_popover, nullptr));
    }
}

// ---- Table --------------------------------------------------------------------------------------

int CvUIHashtagViewController::numberOfSectionsInTableView(ui::TableView *)
{
    // Filter has hashtags in section 0 and colors in section 1. Tagging has the listed sections
    // plus one for the remaining tags.
    return m_mode == Filter ? 2 : int(m_sectionList.size()) + 1;
}

int CvUIHashtagViewController::numberOfRowsInSection(ui::TableView *, int section)
{
    if (m_mode == Filter)
        return section == 0 ? int(m_filteredHashTags.size()) : kColorCount;
    if (section < m_sectionList.size())
        return m_sectionList.at(section).value(QStringLiteral("cnt")).toInt();
    // The rest after the listed section: with three filtered tags and off 0, cnt 2, one row
    // remains. This must match the index sums in hashtagAt.
    const QVariantMap last = m_sectionList.isEmpty() ? QVariantMap() : m_sectionList.last();
    const int shown = last.value(QStringLiteral("off")).toInt() + last.value(QStringLiteral("cnt")).toInt();
    return qMax(0, int(m_filteredHashTags.size()) - shown);
}

std::shared_ptr<ui::TableViewCell> CvUIHashtagViewController::cellForRowAtIndexPath(
    ui::TableView *tableView, const ui::IndexPath &indexPath)
{
    auto cell = std::static_pointer_cast<HashtagCell>(
        tableView->dequeueReusableCell(HashtagCell::kReuseIdentifier, indexPath));
    cell->controller = this;
    cell->setBackgroundColor(Qt::transparent);
    ui::Label *label = cell->textLabel();
    if (m_mode == Filter && indexPath.section == 1) {
        // Cells are reused, so an old tag must be cleared; beginEditTag ignores a cell whose
        // hashtag is empty.
        cell->hashtag.clear();
        label->setText(QString());
        cell->imageView()->setImage(
            HighlightSwatchImages::getColorBarImage(CvBookNote::colorFromIndex(indexPath.row)));
        cell->imageView()->setContentMode(ui::ContentMode::ScaleAspectFit);
        cell->menuBtn()->setHidden(true);
    } else {
        cell->hashtag = hashtagAt(indexPath);
        // Clears a color bar left from the cell's earlier use.
        cell->imageView()->setImage(ui::Image());
        label->setText(cell->hashtag);
        label->setTextColor(toQColor(InterfaceTheme::defaultTextColor()));
        label->setNumberOfLines(1);
        label->setAdjustsFontSizeToFitWidth(true);
        label->setMinimumScaleFactor(kMinimumScale);
        cell->menuBtn()->setHidden(!m_managing);
    }
    cell->setNeedsLayout();
    return cell;
}

bool CvUIHashtagViewController::canEditRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath)
{
    // Only hashtag rows, and only while managing, offer the delete control.
    return m_managing && !hashtagAt(indexPath).isEmpty();
}

void CvUIHashtagViewController::commitEditingStyle(
    ui::TableView *, EditingStyle style, const ui::IndexPath &indexPath)
{
    if (style != EditingStyle::Delete)
        return;
    // Color rows are fixed and cannot be deleted.
    if (m_mode == Filter && indexPath.section != 0)
        return;
    const QString tag = hashtagAt(indexPath);
    // Passed as a copy of its own, since removeHashtag rebuilds the lists while it still needs the
    // name.
    if (!tag.isEmpty())
        removeHashtag(QString(tag));
}

std::optional<qreal> CvUIHashtagViewController::heightForRowAtIndexPath(
    ui::TableView *, const ui::IndexPath &)
{
    // fitPreferredSize multiplies this same height by the number of tags, so the two must change
    // together.
    return kRowHeight;
}

std::optional<qreal> CvUIHashtagViewController::heightForHeaderInSection(ui::TableView *, int)
{
    return m_mode == Filter ? 0 : kHeaderHeight;
}

std::shared_ptr<ui::View> CvUIHashtagViewController::viewForHeaderInSection(
    ui::TableView *tableView, int section)
{
    if (m_mode == Filter)
        return nullptr;
    const qreal width = tableView->bounds().width();
    auto header = std::make_shared<ui::View>(QRectF(0, 0, width, kHeaderHeight));
    QColor strip = toQColor(InterfaceTheme::defaultTextColor());
    // The theme color's own alpha is scaled, not replaced: 1.0 becomes 0.3 and 0.5 becomes 0.15.
    strip.setAlphaF(strip.alphaF() * kHeaderOpacity);
    header->setBackgroundColor(strip);
    // qMax keeps the width from going negative when the table is narrower than the left margin.
    auto label = std::make_shared<ui::Label>(
        QRectF(kHeaderLabelLeft, 0, qMax<qreal>(0, width - kHeaderLabelLeft), kHeaderHeight));
    label->setFont(ui::Font::systemFont(kHeaderFontSize));
    label->setNumberOfLines(1);
    label->setAdjustsFontSizeToFitWidth(true);
    label->setTextColor(toQColor(InterfaceTheme::defaultNotebookColor()));
    // The first section also holds ticked tags from outside the current notebook, as filterTagList
    // counts both kinds.
    label->setText(section == 0 ? localized("Tags in current notebook") : localized("All other tags"));
    header->addSubview(label);
    return header;
}

QString CvUIHashtagViewController::titleForDeleteConfirmationButtonForRowAtIndexPath(
    ui::TableView *, const ui::IndexPath &)
{
    return localized("DeleteHighlight");
}

std::optional<ui::IndexPath> CvUIHashtagViewController::willSelectRowAtIndexPath(
    ui::TableView *, const ui::IndexPath &indexPath)
{
    // Managing, rows are not ticked.
    if (m_managing)
        return std::nullopt;
    return indexPath;
}

void CvUIHashtagViewController::didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath)
{
    didSelectRow(indexPath, true);
}

void CvUIHashtagViewController::didDeselectRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath)
{
    didSelectRow(indexPath, false);
}

void CvUIHashtagViewController::searchBarTextDidChange(ui::SearchBar *, const QString &)
{
    // The text is read from the search bar itself. Ticks on rows that are now hidden stay, so in
    // Filter mode a ticked #a remains in the search string while "b" is typed.
    filterTagList();
    reloadTable();
}

void CvUIHashtagViewController::searchBarSearchButtonClicked(ui::SearchBar *searchBar)
{
    // The list has already been filtered during typing, so all that is left is to give up the
    // keyboard focus.
    searchBar->resignFirstResponder();
}
