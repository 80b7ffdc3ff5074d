#include "study/CvUIView.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/ProgressView.h"
#include "platform/uikit/TableView.h"
#include "reader/ReaderNotifications.h"

#include <QVariantMap>

CvUIView::CvUIView(const QRectF &frame)
    : ui::View(frame)
    , m_summaryTableView(std::make_shared<ui::TableView>())
    , m_progress(std::make_shared<ui::ProgressView>(QRectF(0, 0, frame.width(), 2)))
{
    SearchHighlightSource::setCurrent(this);
    m_progress->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
    m_progress->setHidden(true);
    addSubview(m_progress);

    auto &center = fnd::NotificationCenter::defaultCenter();
    center.addObserver(this, notif::kInitSearchResult, nullptr, [this](const fnd::Notification &) {
        m_results.clear();
        m_progress->setHidden(false);
        m_progress->setProgress(0);
    });
    center.addObserver(this, notif::kAppendSearchResult, nullptr,
        [this](const fnd::Notification &n) { m_results << SearchRecord::fromMap(n.userInfo()); });
    center.addObserver(this, notif::kSearchProgress, nullptr, [this](const fnd::Notification &n) {
        m_progress->setProgress(n.userInfo().value(QStringLiteral("progress")).toFloat());
    });
    center.addObserver(this, notif::kSearchOver, nullptr,
        [this](const fnd::Notification &) { m_progress->setHidden(true); });
}

CvUIView::~CvUIView()
{
    fnd::NotificationCenter::defaultCenter().removeObserver(this);
    if (SearchHighlightSource::current() == this)
        SearchHighlightSource::setCurrent(nullptr);
}

QList<SearchHit> CvUIView::getSearchHighlights(qint64 pageNo) const
{
    // The search's records (a text hit has a rectangle; a note or mark hit has none).
    QList<SearchHit> onPage;
    for (const SearchRecord &record : m_results) {
        if (record.page == pageNo && record.rect)
            onPage.append({ record.page, *record.rect });
    }
    return onPage;
}
