#pragma once
// A response a web view's page cannot show (a PDF or EPUB link, an archive): offered to the view's
// delegate instead of being written anywhere. The engine never writes it; a delegate that takes it
// starts a WebDownload for it (WebView::takeDownload()).
#include <QString>
#include <QUrl>

namespace ui {

struct WebDownloadCandidate
{
    QUrl url;
    QString mimeType;
    // DownloadFileName::safeName() of the name the server suggested: never a path.
    QString safeName;
    // Bytes the server announced, as far as the engine says when it offers the response; -1 when
    // unknown (the transfer learns the length from its own response: WebDownload::expectedBytes()).
    qint64 expectedLength = -1;
};

} // namespace ui
