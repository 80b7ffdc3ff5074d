#include "library/CvBookTagTableView.h"

#include "base/CallTrace.h"

CvBookTagTableView::CvBookTagTableView() { }

void CvBookTagTableView::setTagsSelecting(bool selecting)
{
    m_tagsSelecting = selecting;
    CallTrace::record(QStringLiteral("CvBookTagTableView::setTagsSelecting:"),
        { { QStringLiteral("selecting"), selecting } });
}

void CvBookTagTableView::setSelectedBooks(const std::optional<QList<std::shared_ptr<CvRecord>>> &records)
{
    m_selectedBooks = records;
    CallTrace::record(QStringLiteral("CvBookTagTableView::setSelectedBooks:"),
        { { QStringLiteral("count"), records ? int(records->size()) : -1 } });
}

void CvBookTagTableView::loadTags()
{
    CallTrace::record(QStringLiteral("CvBookTagTableView::loadTags"));
}

void CvBookTagTableView::refreshSelection()
{
    CallTrace::record(QStringLiteral("CvBookTagTableView::refreshSelection"));
}
