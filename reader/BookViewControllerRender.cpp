// The reader's layout passes (a zoomed-out column is centred again by its scroller, PageScroller)
// and small services: the author filter of shared notebooks and the files of a folder.
#include "reader/BookViewControllerParts.h"

#include "platform/foundation/Notification.h"
#include "reader/PageScroller.h"

#include <QDirIterator>

void BookViewController::viewWillLayoutSubviews()
{
    // A hidden reader (the workspace hides its view while the library shows) has nothing to centre.
    for (ui::View *v = isViewLoaded() ? view() : nullptr; v; v = v->superview())
        if (v->isHidden())
            return;
    if (pdfHandle() && pageLayout() == 0)
        m_parts->scroller->scheduleCentring();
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
