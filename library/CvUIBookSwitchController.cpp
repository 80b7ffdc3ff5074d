/*
 * Runs the book switcher for one notebook as a table: the main book in section 0, its references
 * in section 1 and a searchable catalogue in section 2. Two flags, edit and reconnect, decide the
 * row counts, headers, row buttons, bar button and popover height, so a mode change sets its flag
 * first and refreshes those afterwards. Typed text waits for a short pause before the catalogue is
 * loaded again. Choosing a book opens nothing directly; it posts a notification with the topic and
 * book ids for others to act on.
 */
#include "library/CvUIBookSwitchController.h"

#include "base/BookIdentity.h"
#include "base/CallTrace.h"
#include "base/InterfaceTheme.h"
#include "base/Localized.h"
#include "base/views/FlatUIKit.h"
#include "base/views/PopoverNotifications.h"
#include "base/views/StudyWorkspaceState.h"
#include "base/views/UIButtonUIEx.h"
#include "library/BookCover.h"
#include "library/BookSwitchHost.h"
#include "library/BookSwitchLists.h"
#include "library/CvUIBookSwitchCell.h"
#include "library/LibraryNotifications.h"
#include "library/NotebookBadge.h"
#include "model/CorvaneSchema.h"
#include "model/CvBook.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PngImage.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/BadgeView.h"
#include "platform/uikit/BarButtonItem.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Font.h"
#include "platform/uikit/Image.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/Layer.h"
#include "platform/uikit/NavigationItem.h"
#include "platform/uikit/SearchBar.h"
#include "platform/uikit/TableView.h"
#include "platform/uikit/Window.h"

namespace {

const QByteArray kTextChange = "delayTextChange";
const QByteArray kEditingEnd = "searchBarEditingEnd";
const QByteArray kFocusAgain = "searchBarFocusAgain";
const QString kHeaderFace = QStringLiteral("Helvetica-Light");
const QString kRebindFace = QStringLiteral("Helvetica");
constexpr qreal kHeaderSize = 16;
constexpr qreal kBadgeScale = 0.8;

// The title the user sees for a book, or " " and "BookNotFound" for one the library lacks.
QString titleOf(const QString &md5)
{
    const QString title = md5.isEmpty() ? QString() : CvModelTool::sharedInstance()->getBookMd5Title(md5);
    if (!title.isEmpty())
        return title;
    // There is no title to put in the placeholder, so it is replaced with nothing.
    return QStringLiteral(" ") + localized("BookNotFound").replace(QStringLiteral("%@"), QString());
}

} // namespace

CvUIBookSwitchController::CvUIBookSwitchController()
{
    CallTrace::record(QStringLiteral("CvUIBookSwitchController::init"));
}

CvUIBookSwitchController::~CvUIBookSwitchController()
{
    // The delayed search and focus calls capture this object, so none may remain queued after it
    // is gone.
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
    // The bar holds a plain pointer to this delegate and may still be held by a header view, so
    // the pointer is cleared. The bar is null if the view was never loaded.
    if (m_searchBar)
        m_searchBar->setDelegate(nullptr);
}

void CvUIBookSwitchController::loadView()
{
    m_tableView = std::make_shared<ui::TableView>(QRectF(0, 0, 100, 100));
    m_tableView->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    // Rows are later dequeued under this same identifier and cast to this cell type without a
    // check, so the factory has to keep producing it.
    m_tableView->registerCellFactory(
        CvUIBookSwitchCell::kReuseIdentifier, [] { return std::make_shared<CvUIBookSwitchCell>(); });
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    // One search bar serves the controller's whole life. It is not added to the table here; the
    // catalogue header takes it in whenever that header is built.
    m_searchBar = std::make_shared<ui::SearchBar>(QRectF(0, 0, kSearchWidth, kCatalogueHeaderHeight));
    m_searchBar->setDelegate(this);
    setView(m_tableView);
}

void CvUIBookSwitchController::viewDidLoad()
{
    setTitle(
        localized("NotebookTitle").replace(QStringLiteral("%@"), m_topic ? m_topic->title() : QString()));
    setRightButton();
}

void CvUIBookSwitchController::viewWillAppear(bool)
{
    // Each appearance starts in the normal mode. The edit flag is cleared before the call below
    // because that call works out the size and the bar button from both flags.
    m_editMode = false;
    setReconnectMode(false);
    m_reconnectIndexPath = {};
    m_reconnectTitle.clear();
    m_reconnectSourceBookmd5.clear();
    reloadData();
    setTitle(
        localized("NotebookTitle").replace(QStringLiteral("%@"), m_topic ? m_topic->title() : QString()));
    setRightButton();
    ui::TableViewStyle style = m_tableView->tableStyle();
    style.separator = toQColor(InterfaceTheme::defaultBookHeaderColor());
    m_tableView->setTableStyle(style);
}

void CvUIBookSwitchController::setRightButton()
{
    // Reconnect is tested first, so it wins if both flags are set. Cancel leads back to manage
    // mode, while Done leaves it.
    ui::BarButtonItemPtr item;
    if (m_reconnectMode)
        item = ui::BarButtonItem::withSystemItem(
            ui::BarButtonItem::SystemItem::Cancel, [this](ui::BarButtonItem &) { cancel(this); });
    else if (m_editMode)
        item = ui::BarButtonItem::withSystemItem(
            ui::BarButtonItem::SystemItem::Done, [this](ui::BarButtonItem &) { done(this); });
    else
        item = ui::BarButtonItem::withTitle(localized("Manage"), ui::BarButtonItem::Style::Plain,
            [this](ui::BarButtonItem &) { edit(this); });
    navigationItem()->setRightBarButtonItem(item);
}

// ---- The notebook ---------------------------------------------------------------------------------

void CvUIBookSwitchController::setCurrentTopic(const QString &topicid)
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    m_currentTopic = topicid;
    // An empty id gives a null topic, which leaves the reference list empty and the notebook name
    // in the title blank.
    m_topic = topicid.isEmpty() ? nullptr : tool->getTopicFromId(topicid);
    m_refBookList.clear();
    if (m_topic) {
        for (const QString &entry : BookSwitchLists::entries(m_topic->booklist())) {
            const auto book = tool->getBookFromMd5(entry);
            // A book the library knows is listed by its real id. An unknown one keeps the stored
            // entry, so its row remains and can show the not-found title.
            m_refBookList.append(book ? book->md5real() : entry);
        }
    }
    // The height counts the references, so this has to follow the filling of the list, and the
    // popover is told after the new size is set.
    applyPreferredSize();
    setTitle(
        localized("NotebookTitle").replace(QStringLiteral("%@"), m_topic ? m_topic->title() : QString()));
    fnd::NotificationCenter::defaultCenter().post(
        notif::kRefreshPopoverSize, static_cast<const void *>(this));
    loadTopics(m_searchText);
}

void CvUIBookSwitchController::setSearchText(const QString &text)
{
    // The stored text and the bar get the same value, so the delayed text check sees no change and
    // loads nothing. Setting the text here does not load the catalogue either.
    m_searchText = text;
    if (m_searchBar)
        m_searchBar->setText(text);
}

bool CvUIBookSwitchController::mainRowHidden() const
{
    if (!m_topic)
        return true;
    const QString main = m_topic->localbookmd5();
    CvModelTool *tool = CvModelTool::sharedInstance();
    // The row is hidden when the notebook has no notes for the main book and the library lacks
    // that book. If notes exist the row stays even without the book, so they can still be rebound
    // to another one.
    return !tool->hasNotes(m_currentTopic, main) && !(main.isEmpty() ? nullptr : tool->getBookFromMd5(main));
}

qreal CvUIBookSwitchController::normalHeight() const
{
    // With three references and a visible main row this is four row heights plus the chrome; with
    // the main row hidden it is three.
    return (mainRowHidden() ? 0 : kRowHeight) + kRowHeight * m_refBookList.size() + kChrome;
}

void CvUIBookSwitchController::applyPreferredSize()
{
    // Both managing modes add the catalogue, so they take a fixed height instead of one that
    // follows the number of references.
    const bool tall = m_editMode || m_reconnectMode;
    setPreferredContentSize(QSizeF(kWidth, tall ? kManageHeight : normalHeight()));
}

// Returns 0 for the main book, the position counted from 1 for a reference, and -1 for no match or
// no topic. The third entry of the book list gives 3.
int CvUIBookSwitchController::bookIndex(const QString &md5, const std::shared_ptr<CvTopic> &topic)
{
    if (!topic)
        return -1;
    // The main book is tested first, so a book that is also listed as a reference still gives 0.
    if (isEqualToMd5(md5, topic->localbookmd5()))
        return 0;
    const QStringList list = BookSwitchLists::entries(topic->booklist());
    for (int i = 0; i < list.size(); ++i) {
        if (isEqualToMd5(md5, list.at(i)))
            return i + 1;
    }
    return -1;
}

bool CvUIBookSwitchController::isOpenInReader(const QString &md5) const
{
    return m_host && isEqualToMd5(m_host->activeReaderBookMd5(), md5);
}

void CvUIBookSwitchController::showHud(const QString &message, const void *sender)
{
    // The window is looked up only once the view is loaded. With no window the message goes out
    // with an empty frame.
    ui::Window *window = isViewLoaded() ? view()->window() : nullptr;
    fnd::NotificationCenter::defaultCenter().post(notif::kShowHUD, sender,
        { { QStringLiteral("message"), message }, { QStringLiteral("duration"), 3 },
            { QStringLiteral("frame"), window ? window->bounds() : QRectF() } });
}

// ---- Modes ----------------------------------------------------------------------------------------

void CvUIBookSwitchController::edit(const void *)
{
    // The flag comes first because the size, the section count and the bar button below are all
    // worked out from it.
    m_editMode = true;
    applyPreferredSize();
    fnd::NotificationCenter::defaultCenter().post(
        notif::kRefreshPopoverSize, static_cast<const void *>(this));
    reloadData();
    setRightButton();
}

void CvUIBookSwitchController::done(const void *)
{
    // A book waiting to be opened is announced before manage mode ends. Nothing is posted when no
    // such book is set.
    delayOpenBook();
    m_editMode = false;
    applyPreferredSize();
    fnd::NotificationCenter::defaultCenter().post(
        notif::kRefreshPopoverSize, static_cast<const void *>(this));
    reloadData();
    setRightButton();
}

void CvUIBookSwitchController::setReconnectMode(bool on)
{
    // The flag must change before the steps below, which all depend on it. The rebind source is
    // left alone here: callers store it before turning the mode on and clear it after turning it
    // off.
    m_reconnectMode = on;
    applyPreferredSize();
    fnd::NotificationCenter::defaultCenter().post(
        notif::kRefreshPopoverSize, static_cast<const void *>(this));
    setRightButton();
    loadTopics(m_searchText);
}

void CvUIBookSwitchController::startRebind(
    const ui::IndexPath &indexPath, const QString &title, const QString &bookmd5)
{
    // The two modes are kept apart by leaving edit mode here. The source is stored before the mode
    // goes on, because the rebind header shows its title.
    m_editMode = false;
    m_reconnectIndexPath = indexPath;
    m_reconnectTitle = title;
    m_reconnectSourceBookmd5 = bookmd5;
    setReconnectMode(true);
}

void CvUIBookSwitchController::cancel(const void *)
{
    // Rebinding starts from manage mode, so cancelling returns there. The closing call to edit
    // also rebuilds the rows and the bar button.
    setReconnectMode(false);
    m_reconnectIndexPath = {};
    m_reconnectTitle.clear();
    m_reconnectSourceBookmd5.clear();
    edit(this);
}

void CvUIBookSwitchController::delayOpenBook()
{
    // Both ids are needed for the post. Despite the method's name, it is sent at once, with no
    // timer.
    if (m_currentTopic.isEmpty() || m_openingbookmd5.isEmpty())
        return;
    fnd::NotificationCenter::defaultCenter().post(notif::kChangeCurrentTopic, static_cast<const void *>(this),
        { { QStringLiteral("topicid"), m_currentTopic }, { QStringLiteral("bookmd5"), m_openingbookmd5 } });
}

void CvUIBookSwitchController::reloadData()
{
    if (!m_tableView)
        return;
    // The reload builds a new catalogue header around this same bar, so the bar gives up focus and
    // leaves the old header first. The editing flag outlasts the loss of focus for a moment, which
    // lets the new header take the focus back.
    if (m_searchBar) {
        m_searchBar->resignFirstResponder();
        m_searchBar->removeFromSuperview();
    }
    m_tableView->reloadData();
}

// ---- Search ---------------------------------------------------------------------------------------

void CvUIBookSwitchController::searchBarTextDidChange(ui::SearchBar *, const QString &)
{
    const void *self = static_cast<const void *>(this);
    // Each change restarts the wait. Three keys typed with gaps shorter than the delay lead to one
    // check, made kSearchDelayMs after the last key.
    fnd::DelayedCalls::cancel(self, kTextChange, {});
    fnd::DelayedCalls::perform(self, kTextChange, {}, kSearchDelayMs, [this] { delayTextChange(); });
}

void CvUIBookSwitchController::delayTextChange()
{
    // The flag covers the load, so a catalogue header built during it gives the focus back to the
    // bar and typing can go on.
    m_searchBarEditing = true;
    const QString text = m_searchBar ? m_searchBar->text() : QString();
    // Text typed and deleted again within the delay compares equal, and the catalogue is not
    // loaded again.
    if (text != m_searchText) {
        m_searchText = text;
        loadTopics(m_searchText);
    }
    m_searchBarEditing = false;
}

void CvUIBookSwitchController::searchBarSearchButtonClicked(ui::SearchBar *searchBar)
{
    searchBar->resignFirstResponder();
}

void CvUIBookSwitchController::searchBarTextDidBeginEditing(ui::SearchBar *)
{
    // A reset still waiting from the last loss of focus would clear the flag while the user is
    // typing, so it is cancelled first.
    fnd::DelayedCalls::cancel(static_cast<const void *>(this), kEditingEnd, {});
    m_searchBarEditing0 = true;
}

void CvUIBookSwitchController::searchBarTextDidEndEditing(ui::SearchBar *)
{
    // The flag is cleared late on purpose: a header rebuilt just after the bar lost focus still
    // counts as being edited and restores it.
    fnd::DelayedCalls::perform(static_cast<const void *>(this), kEditingEnd, {}, kEditingEndMs,
        [this] { m_searchBarEditing0 = false; });
}

// ---- Table ----------------------------------------------------------------------------------------

int CvUIBookSwitchController::numberOfSectionsInTableView(ui::TableView *)
{
    // Rebind mode keeps all three sections and empties the first two, so the catalogue has index 2
    // in both modes. The row's button code relies on that number.
    return m_editMode || m_reconnectMode ? 3 : 2;
}

int CvUIBookSwitchController::numberOfRowsInSection(ui::TableView *, int section)
{
    switch (section) {
    case 0:
        return m_reconnectMode ? 0 : 1;
    case 1:
        return m_reconnectMode ? 0 : int(m_refBookList.size());
    case 2:
        return m_editMode || m_reconnectMode ? int(m_books.size()) : 0;
    default:
        return 0;
    }
}

std::optional<qreal> CvUIBookSwitchController::heightForRowAtIndexPath(
    ui::TableView *, const ui::IndexPath &indexPath)
{
    // The hidden main row keeps its place with no height, so section 0 can go on reporting one row
    // outside rebind mode.
    if (indexPath.section == 0 && mainRowHidden())
        return 0;
    return kRowHeight;
}

std::optional<qreal> CvUIBookSwitchController::heightForHeaderInSection(ui::TableView *, int section)
{
    // Section 0 has no rows while rebinding, but its header stays and carries the title of the
    // book being rebound.
    if (section == 0)
        return m_reconnectMode ? kRebindHeaderHeight : kBooksHeaderHeight;
    if (section == 2)
        return kCatalogueHeaderHeight;
    return 0;
}

std::shared_ptr<ui::View> CvUIBookSwitchController::headerView(
    const QString &text, qreal height, bool rebindLook)
{
    // The default width serves until the view is loaded; after that the header matches the view.
    const qreal w = isViewLoaded() ? view()->bounds().width() : kWidth;
    auto header = std::make_shared<ui::View>(QRectF(0, 0, w, height));
    header->setBackgroundColor(toQColor(InterfaceTheme::defaultNotebookColor()));
    auto label = std::make_shared<ui::Label>(header->bounds());
    label->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    QColor back = toQColor(InterfaceTheme::defaultHighlightBlendColor());
    // Half opacity lets the notebook colour of the header behind it show through the label.
    back.setAlphaF(0.5);
    label->setBackgroundColor(back);
    label->setFont(rebindLook ? ui::Font::fontWithNameOrSystem(kRebindFace, kHeaderSize)
                              : ui::Font::fontWithNameOrSystem(kHeaderFace, kHeaderSize));
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setTextColor(rebindLook ? QColor(Qt::black) : QColor(Qt::darkGray));
    label->setNumberOfLines(1);
    label->setAdjustsFontSizeToFitWidth(true);
    label->setText(text);
    header->addSubview(label);
    return header;
}

std::shared_ptr<ui::View> CvUIBookSwitchController::catalogueHeader()
{
    auto header = headerView(localized("Create new reference"), kCatalogueHeaderHeight, false);
    const qreal w = header->bounds().width();
    // This relies on headerView adding the label as the first subview. Adding another view before
    // it there would make this code resize or hide the wrong one.
    ui::View *label = header->subviews().value(0).get();
    // While rebinding, the search bar takes the full width and the label is hidden. Otherwise the
    // label gets what is left after the kSearchRight strip on the right.
    if (m_reconnectMode) {
        label->setHidden(true);
        m_searchBar->setFrame(QRectF(0, 0, w, kCatalogueHeaderHeight));
    } else {
        label->setFrame(QRectF(0, 0, w - kSearchRight, kCatalogueHeaderHeight));
        m_searchBar->setFrame(QRectF(w - kSearchRight, 0, kSearchWidth, kCatalogueHeaderHeight));
    }
    m_searchBar->setAutoresizingMask(ui::AutoresizingFlexibleRightMargin);
    const QColor field = FlatUIKit::mix(toQColor(InterfaceTheme::defaultBackgroundColor()), Qt::white, 0.5);
    m_searchBar->setBackgroundImage(FlatUIKit::imageWithColor(field, QSizeF(1, 1)));
    m_searchBar->setPlaceholder(localized("Search books"));
    // The stored text is put back into the bar, so a rebuilt header shows the search that the
    // catalogue was last asked for.
    m_searchBar->setText(m_searchText);
    m_searchBar->setSearchFieldBackgroundColor(toQColor(InterfaceTheme::defaultNotebookColor()));
    header->addSubview(m_searchBar);
    // Moving the bar to a new header costs it the focus, so it is given back if the user was
    // typing. The header is not yet in the table at this point, so a second try follows after
    // kEditingEndMs, provided the bar is in a window by then.
    if (m_searchBarEditing || m_searchBarEditing0) {
        m_searchBar->becomeFirstResponder();
        fnd::DelayedCalls::perform(static_cast<const void *>(this), kFocusAgain, {}, kEditingEndMs, [this] {
            if (m_searchBar && m_searchBar->window())
                m_searchBar->becomeFirstResponder();
        });
    }
    return header;
}

std::shared_ptr<ui::View> CvUIBookSwitchController::viewForHeaderInSection(ui::TableView *, int section)
{
    if (section == 0) {
        if (m_reconnectMode)
            return headerView(localized("Rebind notes").replace(QStringLiteral("%@"), m_reconnectTitle),
                kRebindHeaderHeight, true);
        return headerView(localized("Reference books"), kBooksHeaderHeight, false);
    }
    if (section == 2)
        return catalogueHeader();
    return nullptr;
}

std::shared_ptr<ui::TableViewCell> CvUIBookSwitchController::cellForRowAtIndexPath(
    ui::TableView *tableView, const ui::IndexPath &indexPath)
{
    auto cell = std::static_pointer_cast<CvUIBookSwitchCell>(
        tableView->dequeueReusableCell(CvUIBookSwitchCell::kReuseIdentifier, indexPath));
    fillCell(*cell, indexPath);
    return cell;
}

void CvUIBookSwitchController::fillCell(CvUIBookSwitchCell &cell, const ui::IndexPath &indexPath)
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    ui::Label *text = cell.textLabel();
    // Cells are reused, so what an earlier row may have changed is reset here: the grey catalogue
    // text, the old badge and the disabled edit button. Each branch below must also set whether
    // both buttons are hidden, or a button from another mode would remain.
    text->setTextColor(toQColor(InterfaceTheme::defaultTextColor()));
    text->setNumberOfLines(0);
    cell.section = indexPath.section;
    cell.controller = this;
    cell.setNumLabel(nullptr);
    ui::Button *editBtn = cell.editBtn();
    ui::Button *bindBtn = cell.bindBtn();
    editBtn->setUserInteractionEnabled(true);
    editBtn->setTitle(QString(), ui::ControlStateNormal);

    const auto countBadge = [&](const QString &md5) {
        const int count = tool->getNoteCount(m_currentTopic, md5);
        auto badge = notebookBadge(QString::number(count), kBadgeScale);
        // A count of zero still installs a badge, but a hidden one, so the row shows no number.
        badge->setHidden(count == 0);
        cell.setNumLabel(badge);
    };
    const auto countOnly = [&](const QString &md5) {
        // The edit button stays visible but has no image and takes no taps; the badge is laid out
        // over the same square and shows the count there.
        editBtn->setHidden(false);
        editBtn->setImage(ui::Image(), ui::ControlStateNormal);
        editBtn->setUserInteractionEnabled(false);
        countBadge(md5);
        bindBtn->setHidden(true);
    };

    std::shared_ptr<CvBook> book;
    if (indexPath.section == 0) {
        const QString md5 = m_topic ? m_topic->localbookmd5() : QString();
        book = md5.isEmpty() ? nullptr : tool->getBookFromMd5(md5);
        text->setText(titleOf(md5));
        cell.bookmd5 = md5;
        if (m_editMode) {
            editBtn->setHidden(true);
            bindBtn->setHidden(false);
            setSimpleImage(*bindBtn, QStringLiteral("link50"));
        } else {
            countOnly(md5);
        }
    } else if (indexPath.section == 1) {
        const QString md5 = m_refBookList.value(indexPath.row);
        book = tool->getBookFromMd5(md5);
        const int index = bookIndex(md5, m_topic);
        // The number comes from the notebook's book list and not from the table row: the second
        // entry reads "(2) " and its title. A result of 0 or -1 leaves the number out.
        text->setText(index > 0 ? QStringLiteral("(%1) %2").arg(index).arg(titleOf(md5)) : titleOf(md5));
        cell.bookmd5 = md5;
        editBtn->setHidden(false);
        if (m_editMode) {
            setSimpleImage(*editBtn, QStringLiteral("minusc50"));
            bindBtn->setHidden(false);
            setSimpleImage(*bindBtn, QStringLiteral("link50"));
        } else {
            countOnly(md5);
        }
    } else {
        // A row outside the list yields a default entry instead of failing.
        const CatalogueEntry entry = m_books.value(indexPath.row);
        book = entry.book;
        text->setText(titleOf(entry.localbookmd5));
        text->setTextColor(Qt::gray);
        // The real id is preferred when the book is known, the same form the reference list uses.
        // It is the id the row's button later passes to the controller.
        cell.bookmd5 = book ? book->md5real() : entry.localbookmd5;
        editBtn->setHidden(false);
        // The same button adds a reference or picks the rebind target; the row tests the same mode
        // again when it is tapped.
        setSimpleImage(*editBtn, m_reconnectMode ? QStringLiteral("link50") : QStringLiteral("plusc50"));
        bindBtn->setHidden(true);
    }

    const QImage cover = bookCover(book.get());
    ui::ImageView *image = cell.imageView();
    image->setImage(cover.isNull() ? ui::Image() : ui::Image(cover));
    image->setContentMode(ui::ContentMode::ScaleAspectFit);
    ui::Layer *layer = image->layer();
    layer->setShadowOffset(QSizeF(0, 0));
    layer->setShadowColor(QColor::fromRgbF(0.2, 0.2, 0.2));
    layer->setShadowRadius(2);
    layer->setShadowOpacity(0.5);

    // The check mark and bold title appear in the normal mode for the main book and the
    // references. The test uses the row's book id, so it has to come after the branches that set
    // it.
    const bool checked
        = !m_editMode && !m_reconnectMode && indexPath.section < 2 && isOpenInReader(cell.bookmd5);
    cell.setAccessoryType(
        checked ? ui::TableViewCell::AccessoryType::Checkmark : ui::TableViewCell::AccessoryType::None);
    text->setFont(checked ? ui::Font::boldSystemFont(16) : ui::Font::systemFont(15));
    cell.setNeedsLayout();
}

void CvUIBookSwitchController::didSelectRowAtIndexPath(
    ui::TableView *tableView, const ui::IndexPath &indexPath)
{
    // The row is deselected before the mode test, so a tap that is ignored leaves no highlight
    // behind.
    tableView->deselectRowAtIndexPath(indexPath, false);
    // In the managing modes only the row's buttons act; choosing a row must not switch books.
    if (m_editMode || m_reconnectMode)
        return;
    // A notebook-only layout has no room for the chosen book, so the workspace goes to side by
    // side before the switch is announced.
    if (StudyWorkspaceState *workspace = StudyWorkspaceState::current();
        workspace && workspace->displayMode() == StudyDisplayMode::NotebookOnly)
        workspace->setDisplayMode(StudyDisplayMode::SideBySide);
    QString md5;
    if (indexPath.section == 0)
        md5 = m_topic ? m_topic->localbookmd5() : QString();
    else if (indexPath.section == 1)
        md5 = m_refBookList.value(indexPath.row);
    auto &center = fnd::NotificationCenter::defaultCenter();
    // With no main book the id is empty and no switch is posted, yet the dismissal below still
    // goes out. The switch is posted before the dismissal.
    if (!md5.isEmpty())
        center.post(notif::kChangeCurrentTopic, static_cast<const void *>(this),
            { { QStringLiteral("topicid"), m_currentTopic }, { QStringLiteral("bookmd5"), md5 } });
    center.post(notif::kDismissSummary, static_cast<const void *>(this));
}
