/*
 * Builds the answers hooks give and turns the costlier kinds into sendable form. The factories
 * only record what to send; files are opened later. For a template, filled reads the file, passes
 * its text through fillTemplate and returns a data answer.
 */
#include "platform/services/HttpResponse.h"

#include <QFile>
#include <QMimeDatabase>

namespace services {

HttpResponse HttpResponse::notFound()
{
    // The member defaults already say NotFound and 404.
    return {};
}

HttpResponse HttpResponse::data(QByteArray bytes, QByteArray contentType, int status)
{
    HttpResponse r;
    r.m_kind = Kind::Data;
    r.m_status = status;
    r.m_bytes = std::move(bytes);
    r.m_contentType = std::move(contentType);
    return r;
}

HttpResponse HttpResponse::file(QString path, QByteArray contentType, QString downloadName)
{
    HttpResponse r;
    r.m_kind = Kind::File;
    r.m_status = 200;
    r.m_path = std::move(path);
    r.m_contentType = std::move(contentType);
    r.m_downloadName = std::move(downloadName);
    return r;
}

HttpResponse HttpResponse::fromTemplate(QString path, QMap<QString, QString> values, QChar separator)
{
    HttpResponse r;
    r.m_kind = Kind::Template;
    r.m_status = 200;
    r.m_path = std::move(path);
    r.m_values = std::move(values);
    r.m_separator = separator;
    return r;
}

QString HttpResponse::fillTemplate(const QString &text, const QMap<QString, QString> &values, QChar separator)
{
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    // Inserted values are not scanned again, so a separator inside one is harmless text. With only
    // B mapped to x, "%A%B%" fails on key A, moves one character on, then matches B and gives
    // "%Ax".
    while (i < text.size()) {
        const qsizetype open = text.indexOf(separator, i);
        if (open < 0) {
            out += QStringView(text).mid(i);
            break;
        }
        out += QStringView(text).mid(i, open - i);
        const qsizetype close = text.indexOf(separator, open + 1);
        if (close < 0) {
            out += QStringView(text).mid(open);
            break;
        }
        const auto found = values.constFind(text.mid(open + 1, close - open - 1));
        if (found != values.constEnd()) {
            out += *found;
            i = close + 1;
        } else {
            // Not a field: keep the separator and look for a field starting at the next one, so
            // "50% off %NAME%" still fills NAME.
            out += separator;
            i = open + 1;
        }
    }
    return out;
}

QByteArray HttpResponse::contentDisposition(const QString &name)
{
    QByteArray ascii;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        // Quotes and backslashes would break the quoted string and control characters the header
        // line. Replacement works per UTF-16 unit, so a character outside the basic plane becomes
        // two underscores.
        ascii += (u >= 0x20 && u < 0x7f && u != '"' && u != '\\') ? char(u) : '_';
    }
    return "attachment; filename=\"" + ascii + "\"; filename*=UTF-8''" + name.toUtf8().toPercentEncoding();
}

QByteArray HttpResponse::guessContentType(const QString &path)
{
    static const QMimeDatabase db;
    return db.mimeTypeForFile(path).name().toLatin1();
}

HttpResponse HttpResponse::filled() const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return notFound();
    const QString text = QString::fromUtf8(file.readAll());
    QByteArray type = guessContentType(m_path);
    // The filled text is encoded as UTF-8 below, so text/html is sent as "text/html;
    // charset=utf-8".
    if (type.startsWith("text/"))
        type += "; charset=utf-8";
    return data(fillTemplate(text, m_values, m_separator).toUtf8(), type, m_status);
}

} // namespace services
