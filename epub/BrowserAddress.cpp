/*
 * Pure helpers that interpret typed text, URLs and response headers for the browser. Text goes
 * through addressFromText() first and isWebAddress() decides afterwards, because the first passes
 * on any scheme it finds. For downloads, suggestedFileName() yields a name whose ending
 * isBookFileName() can then judge.
 */
#include "epub/BrowserAddress.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace browser {

QUrl addressFromText(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    const QUrl url(trimmed);
    if (url.isValid() && !url.scheme().isEmpty())
        return url;
    return QUrl(QStringLiteral("http://") + trimmed);
}

bool isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

QUrl probeAddress(const QUrl &start)
{
    QString address = start.toString(QUrl::FullyEncoded);
    address.replace(QStringLiteral("http://"), QStringLiteral("https://"), Qt::CaseInsensitive);
    // The text is already fully encoded, so strict parsing yields an invalid URL for malformed
    // input instead of a repaired one.
    return QUrl(address, QUrl::StrictMode);
}

QUrl hostAddress(const QUrl &start)
{
    // Copying only the wanted parts also drops a user name and password. A start address without a
    // port gives -1, which leaves the port unset here too.
    QUrl url;
    url.setScheme(start.scheme());
    url.setHost(start.host());
    url.setPort(start.port());
    return url;
}

namespace {

// The value of one parameter of a header value ("attachment; filename=..."), unquoted.
QString parameter(const QByteArray &value, const QByteArray &name)
{
    for (const QByteArray &raw : value.split(';')) {
        const QByteArray part = raw.trimmed();
        const int eq = part.indexOf('=');
        // `name` must be passed in lower case, since only the header's side is lowered. Pieces
        // without "=", such as "attachment", are skipped.
        if (eq < 0 || part.left(eq).trimmed().toLower() != name)
            continue;
        QByteArray v = part.mid(eq + 1).trimmed();
        // The size test keeps a lone quote from being taken as both the opening and the closing
        // one.
        if (v.size() >= 2 && v.startsWith('"') && v.endsWith('"'))
            v = v.mid(1, v.size() - 2);
        // For UTF-8''a%20b.pdf the quotes sit at 5 and 6, so decoding starts at 7 and gives "a
        // b.pdf". The bytes are decoded as UTF-8. Without two quotes the result is empty, and the
        // caller falls back to the plain parameter.
        if (name.endsWith('*')) {
            // RFC 5987: charset'language'percent-encoded
            const int first = v.indexOf('\'');
            const int second = first < 0 ? -1 : v.indexOf('\'', first + 1);
            if (second < 0)
                return {};
            return QUrl::fromPercentEncoding(v.mid(second + 1));
        }
        return QString::fromUtf8(v);
    }
    return {};
}

} // namespace

QString suggestedFileName(const QList<QPair<QByteArray, QByteArray>> &headers, const QUrl &url)
{
    for (const auto &header : headers) {
        if (header.first.toLower() != "content-disposition")
            continue;
        QString name = parameter(header.second, "filename*");
        if (name.isEmpty())
            name = parameter(header.second, "filename");
        // A disposition header without a usable name does not end the search; later headers and
        // finally the URL path are tried. A path ending in "/" gives an empty name.
        if (!name.isEmpty())
            return name;
    }
    return url.fileName(QUrl::FullyDecoded);
}

bool isBookFileName(const QString &name)
{
    // Only the part after the last dot counts: "a.epub.zip" is not a book.
    const QString extension = QFileInfo(name).suffix().toLower();
    return extension == QLatin1String("pdf") || extension == QLatin1String("epub");
}

const QStringList &translationCodes()
{
    // Built once on first use, so the returned reference stays valid. Every literal but the last
    // must end in a space, or the codes on either side of the line break would merge into one.
    static const QStringList codes = QStringLiteral(
        "af ach ak am ar az be bem bg bh bn br bs ca chr ckb co crs cs cy da de ee el en eo es es-419 "
        "et eu fa fi fo fr fy ga gaa gd gl gn gu ha haw hi hr ht hu hy ia id ig is it iw ja jw ka kg "
        "kk km kn ko kri ku ky la lg ln lo loz lt lua lv mfe mg mi mk ml mn mo mr ms mt ne nl nn no "
        "nso ny nyn oc om or pa pcm pl ps pt-BR pt-PT qu rm rn ro ru rw sd sh si sk sl sn so sq sr "
        "sr-ME st su sv sw ta te tg th ti tk tl tn to tr tt tum tw ug uk ur uz vi wo xh xx-bork "
        "xx-elmer xx-hacker xx-klingon xx-pirate yi yo zh-CN zh-TW zu")
                                         .split(QLatin1Char(' '));
    return codes;
}

QString translationTarget(const QString &address)
{
    for (const QString &part : address.split(QLatin1Char('/'))) {
        const QString code = part.trimmed();
        // The comparison is case-sensitive: "pt-BR" matches, "pt-br" does not.
        if (!code.isEmpty() && translationCodes().contains(code))
            return code;
    }
    return {};
}

} // namespace browser
