#include "platform/uikit/TableView.h"

#include "platform/uikit/Control.h"
#include "platform/uikit/Font.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/TableViewCell.h"
#include "platform/uikit/TableViewDataSource.h"
#include "platform/uikit/TableViewDelegate.h"
#include "platform/uikit/TapGestureRecognizer.h"
#include "platform/uikit/Touch.h"

#include <algorithm>

namespace ui {

namespace {
constexpr qreal kHeaderInset = 15;
const QColor kHeaderBackground(0xf7, 0xf7, 0xf7);
const QColor kHeaderText(0x6d, 0x6d, 0x72);
} // namespace

TableView::TableView(const QRectF &frame)
    : ScrollView(frame)
{
    setBackgroundColor(Qt::white);
    m_tap = std::make_shared<TapGestureRecognizer>([this](GestureRecognizer &) { handleTap(); });
    m_tap->setCancelsTouchesInView(false);
    m_tap->setDelegate(this);
    addGestureRecognizer(m_tap);
}

TableView::~TableView()
{
    m_tap->setDelegate(nullptr);
}

void TableView::setDataSource(TableViewDataSource *dataSource)
{
    m_dataSource = dataSource;
    m_loaded = false;
    setNeedsLayout();
}

void TableView::setDelegate(TableViewDelegate *delegate)
{
    m_tableDelegate = delegate;
    m_tableDelegateLifetime = delegate ? delegate->lifetime() : std::weak_ptr<const void>();
    ScrollView::setDelegate(delegate);
    m_loaded = false;
    setNeedsLayout();
}

void TableView::setRowHeight(qreal height)
{
    m_rowHeight = height;
    m_loaded = false;
    setNeedsLayout();
}

void TableView::setSectionHeaderHeight(qreal height)
{
    m_sectionHeaderHeight = height;
    m_loaded = false;
    setNeedsLayout();
}

void TableView::setTableHeaderView(const std::shared_ptr<View> &view)
{
    if (m_tableHeaderView)
        m_tableHeaderView->removeFromSuperview();
    m_tableHeaderView = view;
    if (view)
        addSubview(view);
    m_loaded = false;
    setNeedsLayout();
}

void TableView::registerCellFactory(const QString &identifier, CellFactory factory)
{
    m_factories.insert(identifier, std::move(factory));
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCellWithIdentifier(const QString &identifier)
{
    auto it = m_reusePool.find(identifier);
    if (it == m_reusePool.end() || it->isEmpty())
        return nullptr;
    std::shared_ptr<TableViewCell> cell = it->takeLast();
    cell->prepareForReuse();
    return cell;
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(const QString &identifier, const IndexPath &)
{
    if (auto cell = dequeueReusableCellWithIdentifier(identifier))
        return cell;
    auto f = m_factories.constFind(identifier);
    if (f != m_factories.constEnd() && *f)
        return (*f)();
    return std::make_shared<TableViewCell>(TableViewCell::Style::Default, identifier);
}

int TableView::numberOfRowsInSection(int section) const
{
    if (section < 0 || section >= int(m_sections.size()))
        return 0;
    return int(m_sections[size_t(section)].rowTops.size()) - 1;
}

void TableView::computeGeometry()
{
    m_sections.clear();
    qreal y = m_tableHeaderView ? m_tableHeaderView->frame().height() : 0;
    const int count = m_dataSource ? qMax(0, m_dataSource->numberOfSectionsInTableView(this)) : 0;
    for (int s = 0; s < count; ++s) {
        Section sec;
        sec.top = y;
        std::optional<qreal> h
            = tableDelegate() ? tableDelegate()->heightForHeaderInSection(this, s) : std::nullopt;
        const bool hasHeader = (tableDelegate() && tableDelegate()->viewForHeaderInSection(this, s))
            || !m_dataSource->titleForHeaderInSection(this, s).isEmpty();
        sec.headerHeight = h ? qMax<qreal>(0, *h) : (hasHeader ? m_sectionHeaderHeight : 0);
        y += sec.headerHeight;
        const int rows = qMax(0, m_dataSource->numberOfRowsInSection(this, s));
        sec.rowTops.reserve(size_t(rows) + 1);
        for (int r = 0; r < rows; ++r) {
            sec.rowTops.push_back(y);
            std::optional<qreal> rh
                = tableDelegate() ? tableDelegate()->heightForRowAtIndexPath(this, { s, r }) : std::nullopt;
            y += rh ? qMax<qreal>(0, *rh) : m_rowHeight;
        }
        sec.rowTops.push_back(y);
        m_sections.push_back(std::move(sec));
    }
    setContentSize(QSizeF(bounds().width(), y));
    m_loaded = true;
}

void TableView::reloadData()
{
    for (auto it = m_visibleCells.begin(); it != m_visibleCells.end(); ++it) {
        it.value()->removeFromSuperview();
        m_reusePool[it.value()->reuseIdentifier()].append(it.value());
    }
    m_visibleCells.clear();
    for (const auto &h : std::as_const(m_visibleHeaders))
        h->removeFromSuperview();
    m_visibleHeaders.clear();
    m_selected.clear();
    computeGeometry();
    setContentOffset(clampedOffset(contentOffset()));
    setNeedsLayout();
    layoutIfNeeded();
}

void TableView::boundsSizeChanged(const QSizeF &oldSize)
{
    ScrollView::boundsSizeChanged(oldSize);
    if (oldSize.width() != bounds().width())
        setContentSize(QSizeF(bounds().width(), contentSize().height()));
    setNeedsLayout();
}

QRectF TableView::rectForSection(int section) const
{
    if (section < 0 || section >= int(m_sections.size()))
        return {};
    const Section &s = m_sections[size_t(section)];
    return QRectF(0, s.top, bounds().width(), s.rowTops.back() - s.top);
}

QRectF TableView::rectForHeaderInSection(int section) const
{
    if (section < 0 || section >= int(m_sections.size()))
        return {};
    const Section &s = m_sections[size_t(section)];
    return QRectF(0, s.top, bounds().width(), s.headerHeight);
}

QRectF TableView::rectForRowAtIndexPath(const IndexPath &p) const
{
    if (p.row < 0 || p.row >= numberOfRowsInSection(p.section))
        return {};
    const Section &s = m_sections[size_t(p.section)];
    const qreal top = s.rowTops[size_t(p.row)];
    return QRectF(0, top, bounds().width(), s.rowTops[size_t(p.row) + 1] - top);
}

QList<IndexPath> TableView::indexPathsForRowsInRect(const QRectF &rect) const
{
    QList<IndexPath> out;
    for (int si = 0; si < int(m_sections.size()); ++si) {
        const Section &s = m_sections[size_t(si)];
        if (s.rowTops.size() < 2 || s.rowTops.back() <= rect.top() || s.rowTops.front() >= rect.bottom())
            continue;
        // First row whose bottom lies below rect.top(), up to the first row starting at rect.bottom().
        auto first = std::upper_bound(s.rowTops.begin() + 1, s.rowTops.end(), rect.top());
        for (auto it = first; it != s.rowTops.end(); ++it) {
            const int row = int(it - s.rowTops.begin()) - 1;
            if (*(it - 1) >= rect.bottom())
                break;
            if (*it > *(it - 1))
                out.append({ si, row });
        }
    }
    return out;
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(const QPointF &point) const
{
    if (point.x() < 0 || point.x() >= bounds().width())
        return std::nullopt;
    const QList<IndexPath> hits = indexPathsForRowsInRect(QRectF(point.x(), point.y(), 1, 0.001));
    if (hits.isEmpty())
        return std::nullopt;
    return hits.front();
}

QList<IndexPath> TableView::indexPathsForVisibleRows() const
{
    QList<IndexPath> rows = m_visibleCells.keys();
    std::sort(rows.begin(), rows.end());
    return rows;
}

QList<TableViewCell *> TableView::visibleCells() const
{
    QList<TableViewCell *> out;
    for (const IndexPath &p : indexPathsForVisibleRows())
        out.append(m_visibleCells.value(p).get());
    return out;
}

TableViewCell *TableView::cellForRowAtIndexPath(const IndexPath &indexPath) const
{
    auto it = m_visibleCells.constFind(indexPath);
    return it == m_visibleCells.constEnd() ? nullptr : it->get();
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell *cell) const
{
    for (auto it = m_visibleCells.constBegin(); it != m_visibleCells.constEnd(); ++it)
        if (it.value().get() == cell)
            return it.key();
    return std::nullopt;
}

void TableView::scrollToRowAtIndexPath(const IndexPath &indexPath, ScrollPosition position, bool animated)
{
    if (!m_loaded)
        computeGeometry();
    const QRectF r = rectForRowAtIndexPath(indexPath);
    if (r.isNull())
        return;
    const qreal h = bounds().height();
    QPointF offset = contentOffset();
    switch (position) {
    case ScrollPosition::Top:
        offset.ry() = r.top();
        break;
    case ScrollPosition::Middle:
        offset.ry() = r.center().y() - h / 2;
        break;
    case ScrollPosition::Bottom:
        offset.ry() = r.bottom() - h;
        break;
    case ScrollPosition::None:
        scrollRectToVisible(r, animated);
        return;
    }
    setContentOffset(clampedOffset(offset), animated);
}

std::shared_ptr<View> TableView::makeHeader(int section)
{
    if (tableDelegate())
        if (auto v = tableDelegate()->viewForHeaderInSection(this, section))
            return v;
    const QString title = m_dataSource ? m_dataSource->titleForHeaderInSection(this, section) : QString();
    auto header = std::make_shared<View>();
    header->setBackgroundColor(kHeaderBackground);
    auto label = std::make_shared<Label>();
    label->setText(title);
    label->setFont(Font::boldSystemFont(13));
    label->setTextColor(kHeaderText);
    label->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    header->addSubview(label);
    label->setFrame(
        QRectF(kHeaderInset, 0, qMax<qreal>(0, bounds().width() - 2 * kHeaderInset), m_sectionHeaderHeight));
    return header;
}

void TableView::layoutSubviews()
{
    ScrollView::layoutSubviews();
    if (!m_loaded)
        computeGeometry();
    const QRectF visible = bounds();
    const qreal width = visible.width();
    if (m_tableHeaderView)
        m_tableHeaderView->setFrame(QRectF(0, 0, width, m_tableHeaderView->frame().height()));

    // Rows: retire cells that left the visible area, then fill in the missing ones.
    const QList<IndexPath> wanted = indexPathsForRowsInRect(visible);
    for (auto it = m_visibleCells.begin(); it != m_visibleCells.end();) {
        if (!wanted.contains(it.key())) {
            it.value()->removeFromSuperview();
            m_reusePool[it.value()->reuseIdentifier()].append(it.value());
            it = m_visibleCells.erase(it);
        } else {
            ++it;
        }
    }
    for (const IndexPath &p : wanted) {
        std::shared_ptr<TableViewCell> cell = m_visibleCells.value(p);
        if (!cell) {
            if (!m_dataSource)
                break;
            cell = m_dataSource->cellForRowAtIndexPath(this, p);
            if (!cell)
                continue;
            m_visibleCells.insert(p, cell);
            cell->setSelected(m_selected.contains(p));
            if (tableDelegate())
                tableDelegate()->willDisplayCell(this, cell.get(), p);
            insertSubview(cell, 0);
        }
        cell->setFrame(rectForRowAtIndexPath(p));
    }

    // Headers: visible ones stick to the top while their section is in view.
    for (int s = 0; s < int(m_sections.size()); ++s) {
        const Section &sec = m_sections[size_t(s)];
        const bool show
            = sec.headerHeight > 0 && sec.top < visible.bottom() && sec.rowTops.back() > visible.top();
        if (!show) {
            if (auto h = m_visibleHeaders.take(s))
                h->removeFromSuperview();
            continue;
        }
        std::shared_ptr<View> header = m_visibleHeaders.value(s);
        if (!header) {
            header = makeHeader(s);
            // Above the cells (kept at the bottom), below anything else added to the table.
            insertSubview(header, int(m_visibleCells.size() + m_visibleHeaders.size()));
            m_visibleHeaders.insert(s, header);
        }
        const qreal pinned = qMin(qMax(sec.top, visible.top()), sec.rowTops.back() - sec.headerHeight);
        header->setFrame(QRectF(0, pinned, width, sec.headerHeight));
    }
}

std::optional<IndexPath> TableView::indexPathForSelectedRow() const
{
    if (m_selected.isEmpty())
        return std::nullopt;
    return *std::min_element(m_selected.begin(), m_selected.end());
}

void TableView::selectRowAtIndexPath(
    const std::optional<IndexPath> &indexPath, bool animated, ScrollPosition position)
{
    if (!m_allowsMultipleSelection || !indexPath) {
        for (const IndexPath &p : std::as_const(m_selected))
            if (TableViewCell *c = cellForRowAtIndexPath(p))
                c->setSelected(false, animated);
        m_selected.clear();
    }
    if (!indexPath || indexPath->row >= numberOfRowsInSection(indexPath->section))
        return;
    if (!m_selected.contains(*indexPath))
        m_selected.append(*indexPath);
    if (TableViewCell *c = cellForRowAtIndexPath(*indexPath))
        c->setSelected(true, animated);
    if (position != ScrollPosition::None)
        scrollToRowAtIndexPath(*indexPath, position, animated);
}

void TableView::deselectRowAtIndexPath(const IndexPath &indexPath, bool animated)
{
    if (!m_selected.removeOne(indexPath))
        return;
    if (TableViewCell *c = cellForRowAtIndexPath(indexPath))
        c->setSelected(false, animated);
}

void TableView::selectByUser(const IndexPath &indexPath)
{
    std::optional<IndexPath> target = indexPath;
    if (tableDelegate())
        target = tableDelegate()->willSelectRowAtIndexPath(this, indexPath);
    if (!target)
        return;
    if (m_allowsMultipleSelection && m_selected.contains(*target)) {
        deselectRowAtIndexPath(*target, false);
        if (tableDelegate())
            tableDelegate()->didDeselectRowAtIndexPath(this, *target);
        return;
    }
    if (!m_allowsMultipleSelection) {
        const QList<IndexPath> old = m_selected;
        for (const IndexPath &p : old) {
            if (p == *target)
                continue;
            deselectRowAtIndexPath(p, false);
            if (tableDelegate())
                tableDelegate()->didDeselectRowAtIndexPath(this, p);
        }
    }
    selectRowAtIndexPath(*target, false, ScrollPosition::None);
    if (tableDelegate())
        tableDelegate()->didSelectRowAtIndexPath(this, *target);
}

void TableView::handleTap()
{
    if (!m_allowsSelection)
        return;
    if (auto p = indexPathForRowAtPoint(m_tap->locationInView(this)))
        selectByUser(*p);
}

bool TableView::gestureRecognizerShouldReceiveTouch(GestureRecognizer *, Touch *touch)
{
    // A touch on a control inside a row belongs to the control, not to row selection.
    for (View *v = touch->view(); v && v != this; v = v->superview())
        if (dynamic_cast<Control *>(v))
            return false;
    return true;
}

} // namespace ui
