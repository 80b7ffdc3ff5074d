#include "epub/EPubWebView.h"

#include "epub/EUIWebView.h"

#include <QJsonDocument>

// The note line's entries of a book page: where its highlights and foot notes lie on screen.

void EPubWebView::fillFootNoteCache()
{
    const QJsonDocument doc = QJsonDocument::fromJson(callAndWait(QStringLiteral("getFootnotes")).toUtf8());
    if (doc.isArray())
        m_footNoteCache = doc.array(); // any other answer leaves the cache as it was
}
