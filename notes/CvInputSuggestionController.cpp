/*
 * Lists suggestion strings in a one-column table and announces the one picked. setSuggestionList
 * stores the strings, makes the table if needed and reloads it; the table then asks back for row
 * count, cells and heights, with the strings taken from m_suggestionList. A pick is posted with
 * the user info held at that moment, which a new list does not clear.
 */
#include "notes/CvInputSuggestionController.h"

#include "notes/NotesNotifications.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/TableView.h"
#include "platform/uikit/TableViewCell.h"

namespace {

const QString kCellIdentifier = QStringLiteral("InputSuggestionCell");

} // namespace

CvInputSuggestionController::CvInputSuggestionController() = default;

CvInputSuggestionController::~CvInputSuggestionController()
{
    // The table is shared and may outlive the controller, so its raw pointers back here are cut.
    if (m_tableView) {
        m_tableView->setDataSource(nullptr);
        m_tableView->setDelegate(nullptr);
    }
}

void CvInputSuggestionController::loadView()
{
    // The table is the whole view: made at 100 x 100, then sized by the popover that shows it.
    m_tableView = std::make_shared<ui::TableView>(QRectF(0, 0, 100, 100));
    m_tableView->registerCellFactory(kCellIdentifier, [] {
        return std::make_shared<ui::TableViewCell>(ui::TableViewCell::Style::Default, kCellIdentifier);
    });
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    setView(m_tableView);
}

void CvInputSuggestionController::setSuggestionList(const QStringList &list)
{
    // The list is stored before the reload because the row callbacks read it. Three suggestions
    // ask for 200 x 132, none for 200 x 0.
    m_suggestionList = list;
    view(); // loads the table on first use
    m_tableView->reloadData();
    setPreferredContentSize(QSizeF(kWidth, kRowHeight * m_suggestionList.size()));
}

int CvInputSuggestionController::numberOfRowsInSection(ui::TableView *, int)
{
    return int(m_suggestionList.size());
}

std::shared_ptr<ui::TableViewCell> CvInputSuggestionController::cellForRowAtIndexPath(
    ui::TableView *tableView, const ui::IndexPath &indexPath)
{
    auto cell = tableView->dequeueReusableCell(kCellIdentifier, indexPath);
    // A reused cell may still hold another row's text, so it is set each time; value() gives an
    // empty string for a row past the end.
    cell->textLabel()->setText(m_suggestionList.value(indexPath.row));
    return cell;
}

std::optional<qreal> CvInputSuggestionController::heightForRowAtIndexPath(
    ui::TableView *, const ui::IndexPath &)
{
    return kRowHeight;
}

void CvInputSuggestionController::didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath)
{
    if (indexPath.row < 0 || indexPath.row >= m_suggestionList.size())
        return;
    QVariantMap info { { QStringLiteral("text"), m_suggestionList.at(indexPath.row) } };
    if (m_userInfo.isValid())
        info.insert(QStringLiteral("userInfo"), m_userInfo);
    fnd::NotificationCenter::defaultCenter().post(
        notif::kInputSuggestion, static_cast<const void *>(this), info);
}
