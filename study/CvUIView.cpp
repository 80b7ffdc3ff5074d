#include "study/CvUIView.h"

#include <QVariantMap>

CvUIView::CvUIView(const QRectF &frame)
    : ui::View(frame)
{
    SearchHighlightSource::setCurrent(this);
}

CvUIView::~CvUIView()
{
    if (SearchHighlightSource::current() == this)
        SearchHighlightSource::setCurrent(nullptr);
}

QVariantList CvUIView::getSearchHighlights(qint64 pageNo) const
{
    QVariantList onPage;
    for (const QVariant &hit : m_hits)
        if (hit.toMap().value(QStringLiteral("page")).toLongLong() == pageNo)
            onPage << hit;
    return onPage;
}
