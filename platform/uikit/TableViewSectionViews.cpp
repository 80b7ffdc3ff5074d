/*
 * Keeps the header and footer views on screen in step with the visible area. Each layout() pass
 * goes through all sections, removes views that are no longer needed, makes missing ones through
 * make() and places the rest. The two hashes, keyed by section index, record what is in the table.
 * A view already there is moved but not rebuilt, so a changed title shows only after clear() or
 * once the section has been out of view.
 */
#include "platform/uikit/TableViewSectionViews.h"

#include "platform/uikit/Font.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/TableView.h"
#include "platform/uikit/TableViewDataSource.h"
#include "platform/uikit/TableViewDelegate.h"

namespace ui {

TableViewSectionViews::TableViewSectionViews(TableView &table)
    : m_table(table)
{
}

void TableViewSectionViews::clear()
{
    for (auto *views : { &m_headers, &m_footers }) {
        for (const auto &v : std::as_const(*views))
            v->removeFromSuperview();
        views->clear();
    }
}

std::shared_ptr<View> TableViewSectionViews::make(int section, bool header) const
{
    const TableViewStyle &look = m_table.tableStyle();
    if (TableViewDelegate *d = m_table.tableDelegate())
        if (auto v = header ? d->viewForHeaderInSection(&m_table, section)
                            : d->viewForFooterInSection(&m_table, section))
            return v;
    QString title;
    if (TableViewDataSource *source = m_table.dataSource())
        title = header ? source->titleForHeaderInSection(&m_table, section)
                       : source->titleForFooterInSection(&m_table, section);
    // The title can still be empty here, when the delegate gave only a height; the view then shows
    // just its background.
    auto view = std::make_shared<View>();
    // Plain headers float over rows and need a ground; grouped ones sit on the table's own.
    view->setBackgroundColor(
        m_table.style() == TableView::Style::Plain ? look.headerBackground : QColor(Qt::transparent));
    view->setOpaque(m_table.style() == TableView::Style::Plain);
    auto label = std::make_shared<Label>();
    label->setText(title);
    label->setFont(
        header ? Font::boldSystemFont(look.headerFontSize) : Font::systemFont(look.footerFontSize));
    label->setTextColor(look.headerText);
    label->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    view->addSubview(label);
    const qreal height = header ? m_table.sectionHeaderHeight() : m_table.sectionFooterHeight();
    label->setFrame(
        QRectF(look.textInset, 0, qMax<qreal>(0, m_table.bounds().width() - 2 * look.textInset), height));
    return view;
}

void TableViewSectionViews::layout(const TableViewGeometry &geometry, const QRectF &visible, int cellCount)
{
    const bool plain = m_table.style() == TableView::Style::Plain;
    const qreal width = visible.width();
    for (int s = 0; s < geometry.sectionCount(); ++s) {
        const TableViewGeometry::Section &sec = geometry.section(s);
        for (const bool header : { true, false }) {
            QHash<int, std::shared_ptr<View>> &shown = header ? m_headers : m_footers;
            const qreal height = header ? sec.headerHeight : sec.footerHeight;
            // Plain headers and footers stay in view while any of their section is.
            QRectF natural = header ? geometry.headerRect(s, width) : geometry.footerRect(s, width);
            // A floating header can be needed when its natural place has scrolled away, so the
            // whole section decides.
            if (plain)
                natural = geometry.sectionRect(s, width);
            // The has-view flags leave out the grouped gap, which has a height but nothing to
            // show. Merely touching the edge of the visible area does not count as being in view.
            const bool show = height > 0 && (header ? sec.hasHeaderView : sec.hasFooterView)
                && natural.top() < visible.bottom() && natural.bottom() > visible.top();
            if (!show) {
                if (auto v = shown.take(s))
                    v->removeFromSuperview();
                continue;
            }
            std::shared_ptr<View> view = shown.value(s);
            if (!view) {
                view = make(s, header);
                // Above the cells (kept at the bottom), below anything else added to the table.
                m_table.insertSubview(view, cellCount + int(m_headers.size() + m_footers.size()));
                // Recorded after the insertion, so the index above counts only the views already
                // in place: with 10 cells and 2 section views the new one goes in at 12.
                shown.insert(s, view);
            }
            qreal y = header ? sec.top : sec.rowsEnd();
            // Take a section with top 0, header 28, rows ending at 160 and footer 20. With the
            // visible top at 50 the header sits at 50; at 150 it stops at 132, so it never covers
            // the footer. With the visible bottom at 100 the footer sits at 80; at 30 it stops at
            // 28, just below the header's natural place.
            if (plain)
                y = header
                    ? qMin(qMax(sec.top, visible.top()), sec.bottom() - sec.headerHeight - sec.footerHeight)
                    : qMax(qMin(sec.rowsEnd(), visible.bottom() - height), sec.top + sec.headerHeight);
            view->setFrame(QRectF(0, y, width, height));
        }
    }
}

} // namespace ui
