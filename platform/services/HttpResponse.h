#pragma once
// What a connection's hooks answer a request with. Four forms:
//   - data: bytes held in memory, with their content type;
//   - file: a file streamed from disk in pieces (never read whole), with its type and length and,
//     when a download name is given, a Content-Disposition that carries the name twice: `filename`
//     as ASCII (other characters replaced) and `filename*` as UTF-8, for clients that read either;
//   - template: a text file whose "%KEY%" fields (any separator character) are filled from a
//     dictionary; a field whose key is not in the dictionary stays as written;
//   - not found (404).
// A file or template that cannot be opened when the answer is sent becomes not found.
// Thread contract: none (a plain value).
#include <QByteArray>
#include <QMap>
#include <QString>

namespace services {

class HttpResponse
{
public:
    enum class Kind { NotFound, Data, File, Template };

    static HttpResponse notFound();
    static HttpResponse data(QByteArray bytes, QByteArray contentType, int status = 200);
    // `contentType` empty: guessed from the file's name and contents.
    static HttpResponse file(QString path, QByteArray contentType = {}, QString downloadName = {});
    static HttpResponse fromTemplate(QString path, QMap<QString, QString> values, QChar separator = u'%');

    Kind kind() const { return m_kind; }
    int status() const { return m_status; }
    const QByteArray &bytes() const { return m_bytes; }
    const QByteArray &contentType() const { return m_contentType; }
    const QString &path() const { return m_path; }
    const QString &downloadName() const { return m_downloadName; }

    // The template text `text` with every "<sep>KEY<sep>" whose KEY is in `values` replaced.
    static QString fillTemplate(const QString &text, const QMap<QString, QString> &values, QChar separator);
    // The Content-Disposition value for a download named `name`.
    static QByteArray contentDisposition(const QString &name);
    // The content type to send for the file at `path` (from its name, then its first bytes).
    static QByteArray guessContentType(const QString &path);

    // A template answer made into data: the filled text, typed from the template's name.
    // Not found when the template cannot be read.
    HttpResponse filled() const;

private:
    Kind m_kind = Kind::NotFound;
    int m_status = 404;
    QByteArray m_bytes;
    QByteArray m_contentType;
    QString m_path;
    QString m_downloadName;
    QMap<QString, QString> m_values;
    QChar m_separator = u'%';
};

} // namespace services
