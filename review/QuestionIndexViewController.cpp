#include "review/QuestionIndexViewController.h"

#include "base/InterfaceTheme.h"
#include "base/Localized.h"
#include "base/views/FlatUIKit.h"
#include "model/CvBookNote.h"
#include "model/EditCommit.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/BarButtonItem.h"
#include "platform/uikit/Font.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/NavigationItem.h"
#include "platform/uikit/TableView.h"
#include "platform/uikit/TableViewCell.h"
#include "platform/uikit/View.h"
#include "review/ReviewNotifications.h"

#include <QRegularExpression>

namespace {

const QString kCellIdentifier = QStringLiteral("QuestionIndexCell");

// A comment that is only a link to another note asks nothing.
bool isNoteLink(const QString &text)
{
    static const QRegularExpression link(QStringLiteral("\\brevuvivudivud://note/[a-zA-Z0-9\\-]+\\b"));
    return link.match(text).hasMatch();
}

} // namespace

QuestionIndexViewController::QuestionIndexViewController() = default;

QuestionIndexViewController::~QuestionIndexViewController()
{
    if (m_tableView) {
        m_tableView->setDataSource(nullptr);
        m_tableView->setDelegate(nullptr);
    }
}

void QuestionIndexViewController::setNote(const std::shared_ptr<CvBookNote> &note)
{
    m_note = note;
    if (m_tableView) {
        m_tableView->reloadData();
        selectInitialRow();
    }
}

int QuestionIndexViewController::rowCount() const
{
    return m_note ? int(m_note->notes().size()) + 2 : 0;
}

bool QuestionIndexViewController::rowShows(int row) const
{
    if (!m_note || row < 0 || row >= rowCount())
        return false;
    if (row >= 2 && CvBookNote::isComplexQuestionItem(m_note->notes().at(row - 2).toMap()))
        return false;
    const QVariant part = m_note->subnotePartFromIndex(row + 1, true);
    if (!part.isValid())
        return false;
    if (part.typeId() == QMetaType::QString) {
        const QString text = part.toString();
        return !text.isEmpty() && !isNoteLink(text);
    }
    return true;
}

int QuestionIndexViewController::selectedRow() const
{
    if (m_tableView) {
        if (const auto selected = m_tableView->indexPathForSelectedRow())
            return selected->row;
    }
    return -1;
}

void QuestionIndexViewController::loadView()
{
    auto root = std::make_shared<ui::View>(QRectF(0, 0, 480, 320));
    root->setBackgroundColor(toQColor(InterfaceTheme::defaultBackgroundColor()));
    m_tableView = std::make_shared<ui::TableView>(QRectF(0, 0, 480, 320));
    m_tableView->setBackgroundColor(Qt::transparent);
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    root->addSubview(m_tableView);
    setView(root);
}

void QuestionIndexViewController::viewDidLoad()
{
    ui::NavigationItem *item = navigationItem();
    item->setTitle(localized("SetQuestion"));
    item->setLeftBarButtonItem(ui::BarButtonItem::withTitle(localized("Close"),
        ui::BarButtonItem::Style::Plain, [this](ui::BarButtonItem &) { dismissModalViewController(); }));
    item->setRightBarButtonItem(ui::BarButtonItem::withTitle(
        localized("Save"), ui::BarButtonItem::Style::Plain, [this](ui::BarButtonItem &) { saveQuestion(); }));
    m_tableView->reloadData();
    selectInitialRow();
}

void QuestionIndexViewController::viewWillLayoutSubviews()
{
    // The rows start under the navigation bar, which lies over the top of the view.
    QRectF frame = view()->bounds();
    if (ui::NavigationController *holder = navigationController()) {
        const ui::View *bar = holder->navigationBar();
        const qreal top = bar ? qMax<qreal>(0, bar->convertRectTo(bar->bounds(), view()).bottom()) : 0;
        frame.setTop(qMin(frame.bottom(), top));
    }
    m_tableView->setFrame(frame);
}

void QuestionIndexViewController::selectInitialRow()
{
    if (!m_note)
        return;
    int part = m_note->questionIndex();
    if (part <= 0 || !rowShows(part - 1))
        part = m_note->autoQuestionIndex().value_or(0);
    if (part > 0 && rowShows(part - 1))
        m_tableView->selectRowAtIndexPath(
            ui::IndexPath::forRow(part - 1, 0), false, ui::TableView::ScrollPosition::None);
}

int QuestionIndexViewController::numberOfRowsInSection(ui::TableView *, int)
{
    return rowCount();
}

std::optional<qreal> QuestionIndexViewController::heightForRowAtIndexPath(
    ui::TableView *, const ui::IndexPath &indexPath)
{
    return rowShows(indexPath.row) ? kRowHeight : 0;
}

std::shared_ptr<ui::TableViewCell> QuestionIndexViewController::cellForRowAtIndexPath(
    ui::TableView *tableView, const ui::IndexPath &indexPath)
{
    std::shared_ptr<ui::TableViewCell> cell = tableView->dequeueReusableCellWithIdentifier(kCellIdentifier);
    if (!cell)
        cell = std::make_shared<ui::TableViewCell>(ui::TableViewCell::Style::Default, kCellIdentifier);
    ui::Label *label = cell->textLabel();
    const QVariant part = m_note && rowShows(indexPath.row)
        ? m_note->subnotePartFromIndex(indexPath.row + 1, true)
        : QVariant();
    label->setText(part.typeId() == QMetaType::QString ? part.toString() : QString());
    label->setFont(ui::Font::systemFont(14));
    label->setTextColor(toQColor(InterfaceTheme::defaultTintColor()));
    label->setNumberOfLines(0);
    return cell;
}

void QuestionIndexViewController::didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &) { }

void QuestionIndexViewController::dismissModalViewController()
{
    if (ViewController *presenting = presentingViewController())
        presenting->dismissViewController(true);
    else if (ViewController *holder = navigationController(); holder && holder->presentingViewController())
        holder->presentingViewController()->dismissViewController(true);
}

void QuestionIndexViewController::saveQuestion()
{
    auto &center = fnd::NotificationCenter::defaultCenter();
    const std::shared_ptr<CvBookNote> note = m_note;
    if (note) {
        const int row = selectedRow();
        int index = row >= 0 ? row + 1 : 0;
        if (index == note->autoQuestionIndex().value_or(-1))
            index = 0;
        const QString topicid = note->topicid();
        // The choice is on disk before the screen goes.
        EditCommit edit(QStringLiteral("changeQuestionIndex"),
            { { QStringLiteral("topicid"), topicid }, { QStringLiteral("noteid"), note->noteid() } });
        // A picture question gives way to the single part: comment numbers that counted its
        // item are taken as shown.
        if (note->notesRemovingComplexQuestion().size() != note->notes().size()) {
            if (index >= 3)
                index = 3 + note->displayIndexFromInnerIndex(index - 3);
            note->setNotesAndUpdateMediaList(note->notesRemovingComplexQuestion());
        }
        note->setQuestionIndex(index);
        note->setNote_date(fnd::Clock::now());
        edit.commit();
        center.post(notif::kReloadDigestNotes, this,
            { { QStringLiteral("note"), QVariant::fromValue(note) },
                { QStringLiteral("command"), QStringLiteral("modify") } });
        center.post(notif::kRefreshAfterDBChange, this, { { QStringLiteral("topicid"), topicid } });
    }
    dismissModalViewController();
    center.post(notif::kQuestionSaved, this);
}
