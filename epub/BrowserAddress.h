#pragma once
// The address rules of the in-app browser: what the address field's text means as an address, the
// https probe made before a start address opens, which addresses the browser loads at all, and the
// translation page's target language that the browser remembers for the next translation look-up.
//
// Only web pages load: http and https. Any other scheme (files, scripts, data, our own schemes)
// typed into the field or reached through a link is refused, so a page cannot make the browser
// read local files or act on our action links.
// Thread contract: any thread; pure functions.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace browser {

// The address for text typed into the field: "http://" in front when the text has no scheme;
// an empty URL for empty text (white space trimmed).
QUrl addressFromText(const QString &text);
// Whether the browser loads `url`: http or https with a host.
bool isWebAddress(const QUrl &url);
// The probe of a start address: the address with every "http://" (any case) made "https://".
QUrl probeAddress(const QUrl &start);
// The start address without its path, query and fragment (scheme, host and port).
QUrl hostAddress(const QUrl &start);

// The file name a response suggests: Content-Disposition's filename* (UTF-8) or filename, else
// the last part of the response's path. Not yet safe as a file name (DownloadFileName::safeName).
QString suggestedFileName(const QList<QPair<QByteArray, QByteArray>> &headers, const QUrl &url);
// Whether a file name ends in ".pdf" or ".epub" (any case).
bool isBookFileName(const QString &name);

// The 149 language codes of the translation page, in its order.
const QStringList &translationCodes();
// The first "/"-separated part of `address` that, trimmed, is one of the codes; empty when none.
QString translationTarget(const QString &address);

} // namespace browser
