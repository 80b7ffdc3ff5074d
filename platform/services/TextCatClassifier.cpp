/*
 * Loads one libexttextcat fingerprint set in the constructor and keeps its handle until the
 * destructor. classify() gives the library UTF-8 text, and firstCategory() turns the bracketed
 * answer into a language code. Handle, folder and error text change only during construction, so
 * the lock is needed just for the library call and its answer.
 */
#include "platform/services/TextCatClassifier.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

extern "C" {
#include <libexttextcat/textcat.h>
}

namespace services {

namespace {

// The best category of libexttextcat's answer "[a][b]...", as a BCP 47 code; "" for its "SHORT"
// and "UNKNOWN" answers. The data names categories language-country-encoding ("de--utf8",
// "zh-TW-utf8"); the encoding is always UTF-8 here and the Chinese ones are told by script.
QString firstCategory(const char *answer)
{
    const QString text = QString::fromUtf8(answer ? answer : "");
    if (!text.startsWith(QLatin1Char('[')))
        return {};
    const qsizetype end = text.indexOf(QLatin1Char(']'));
    if (end < 0)
        return {};
    // For "[de--utf8][nl--utf8]" `end` is 9, giving "de--utf8"; dropping the suffix leaves "de-",
    // and the loop below trims that to "de".
    QString code = text.mid(1, end - 1);
    if (code.endsWith(QLatin1String("-utf8")))
        code.chop(5);
    while (code.endsWith(QLatin1Char('-')))
        code.chop(1);
    static const QHash<QString, QString> kRenamed = {
        { QStringLiteral("zh-CN"), QStringLiteral("zh-Hans") },
        { QStringLiteral("zh-TW"), QStringLiteral("zh-Hant") },
        { QStringLiteral("az-cyrillic"), QStringLiteral("az-Cyrl") },
    };
    // A code missing from the table is returned unchanged.
    return kRenamed.value(code, code);
}

} // namespace

TextCatClassifier::TextCatClassifier(const QStringList &folders)
{
    for (const QString &folder : folders) {
        const QString conf = folder + QStringLiteral("/fpdb.conf");
        // A folder without the file is passed over without recording an error; one that fails to
        // load records it, and the search goes on.
        if (!QFileInfo(conf).isFile())
            continue;
        const QByteArray confPath = QFile::encodeName(conf);
        // The library puts this prefix directly before each file name in the configuration, so the
        // trailing slash is needed.
        const QByteArray prefix = QFile::encodeName(folder + QLatin1Char('/'));
        m_handle = special_textcat_Init(confPath.constData(), prefix.constData());
        if (m_handle) {
            m_folder = folder;
            // Drops the message of an earlier folder that failed to load.
            m_error.clear();
            return;
        }
        m_error = QStringLiteral("the language fingerprints in %1 could not be loaded").arg(folder);
    }
    // A load failure already recorded is kept, since it says more than "not found".
    if (m_error.isEmpty())
        m_error
            = QStringLiteral("no language fingerprints (fpdb.conf) in %1; install libexttextcat-data")
                  .arg(folders.isEmpty() ? QStringLiteral("no folder") : folders.join(QStringLiteral(", ")));
}

TextCatClassifier::~TextCatClassifier()
{
    if (m_handle)
        textcat_Done(m_handle);
}

QString TextCatClassifier::classify(const QString &text) const
{
    if (!m_handle)
        return {};
    const QByteArray utf8 = text.toUtf8();
    QMutexLocker lock(&m_mutex);
    // The answer points into the handle, so firstCategory() must copy it out before the lock is
    // released.
    return firstCategory(textcat_Classify(m_handle, utf8.constData(), size_t(utf8.size())));
}

} // namespace services
