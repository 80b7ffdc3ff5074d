// The reader's render documents (kept by its document part, ReaderDocument), the insets that
// centre zoomed-out pages, and small services: closing the note badges and the author filter of
// shared notebooks.
#include "reader/BookViewController.h"

#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/Notification.h"
#include "reader/CvUIBookScrollView.h"
#include "reader/ReaderDocument.h"

#include <QDirIterator>

namespace {

const QByteArray kDelayResetInset = QByteArrayLiteral("delayResetInset");

constexpr int kInsetDelayMs = 500;

} // namespace

void BookViewController::viewWillLayoutSubviews()
{
    // A hidden reader (the workspace hides its view while the library shows) has nothing to centre.
    for (ui::View *v = isViewLoaded() ? view() : nullptr; v; v = v->superview())
        if (v->isHidden())
            return;
    if (pdfHandle() && pageLayout() == 0) {
        const void *self = this;
        fnd::DelayedCalls::cancel(self, kDelayResetInset, {});
        fnd::DelayedCalls::perform(self, kDelayResetInset, {}, kInsetDelayMs, [this] { delayResetInset(); });
    }
}

void BookViewController::delayResetInset()
{
    if (!pdfHandle() || pageLayout() != 0 || !m_pagingScrollView)
        return;
    ui::ScrollView &s = *m_pagingScrollView;
    if (s.zoomScale() < 1) {
        // The column is narrower than the view: an inset of half the difference on each side, and
        // the offset that shows the column that far in (the left inset's end; the content's own
        // origin stays at 0), so it sits in the middle whatever the new width.
        const qreal c = (s.bounds().width() - s.contentSize().width()) * 0.5;
        const ui::EdgeInsets centred { 0, c, 0, c };
        if (s.contentInset() != centred)
            s.setContentInset(centred);
        if (s.contentOffset().x() != -c)
            s.setContentOffset(QPointF(-c, s.contentOffset().y()));
    } else if (s.contentInset() != ui::EdgeInsets {}) {
        s.setContentInset({});
    }
}

void BookViewController::setFiltedUserIdLst(const std::optional<QVariantList> &userIds)
{
    m_filtedUserIdLst = userIds.value_or(QVariantList());
    if (!userIds)
        m_filteredNoteList.clear();
}

QStringList BookViewController::arrayOfFoldersInFolder(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}
