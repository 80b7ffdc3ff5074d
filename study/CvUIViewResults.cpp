#include "study/CvUIViewResults.h"

namespace {

const QString kImage = QStringLiteral("image");
const QString kImageRange = QStringLiteral("imageRange");
const QString kPage = QStringLiteral("page");
const QString kRect = QStringLiteral("rect");

} // namespace

// ---- SearchResult ------------------------------------------------------------------------------

SearchResult::SearchResult(const QVariantMap &posted, qint64 offset, qint64 length)
    : m_offset(offset)
    , m_length(length)
{
    // Read without copying the posted map: a plain hit ("page", "rect", "image") allocates
    // nothing beyond the record.
    for (auto it = posted.cbegin(); it != posted.cend(); ++it) {
        const QString &key = it.key();
        const QVariant &value = it.value();
        if (key == kImage || key == kImageRange)
            continue;
        if (key == kPage) {
            m_page = value;
            continue;
        }
        if (key == kRect && value.canConvert<QRectF>() && !value.isNull()) {
            m_hasRect = true;
            m_rect = value.toRectF();
            // A plain rectangle is kept as numbers; anything else that reads as one stays as it came.
            if (value.typeId() == QMetaType::QRectF)
                continue;
        }
        m_other.insert(key, value);
    }
}

bool SearchResult::contains(const QString &key) const
{
    if (key == kImageRange)
        return true;
    if (key == kPage)
        return m_page.isValid();
    if (key == kRect && m_hasRect)
        return true;
    return m_other.contains(key);
}

QVariant SearchResult::value(const QString &key) const
{
    if (key == kImageRange)
        return QVariantList { m_offset, m_length };
    if (key == kPage)
        return m_page;
    if (key == kRect && m_hasRect && !m_other.contains(kRect))
        return m_rect;
    return m_other.value(key);
}

QVariantMap SearchResult::dictionary() const
{
    QVariantMap dictionary = m_other;
    if (m_page.isValid())
        dictionary.insert(kPage, m_page);
    if (m_hasRect && !dictionary.contains(kRect))
        dictionary.insert(kRect, m_rect);
    dictionary.insert(kImageRange, value(kImageRange));
    return dictionary;
}

// ---- SearchResultList --------------------------------------------------------------------------

bool SearchResultList::open(const QString &path)
{
    m_file.close();
    m_file.setFileName(path);
    QFile::remove(path);
    if (m_file.open(QIODevice::ReadWrite | QIODevice::Truncate))
        return true;
    qWarning("search results: cannot create %s: %s", qPrintable(path), qPrintable(m_file.errorString()));
    return false;
}

const SearchResult &SearchResultList::append(const QVariantMap &posted)
{
    const QByteArray image = posted.value(kImage).toByteArray();
    qint64 offset = 0;
    qint64 length = 0;
    // Only this handle writes the file and pictures are read back through another, so its
    // position is the file's end: no seek, no size asked a hit.
    if (m_file.isOpen()) {
        offset = m_file.pos();
        if (!image.isEmpty()) {
            if (m_file.write(image) == image.size()) {
                length = image.size();
            } else {
                qWarning("search results: cannot write %s: %s", qPrintable(m_file.fileName()),
                    qPrintable(m_file.errorString()));
                // A picture half written is no picture.
                m_file.resize(offset);
                m_file.seek(offset);
            }
        }
    } else if (!image.isEmpty()) {
        qWarning("search results: %s is not open for writing", qPrintable(m_file.fileName()));
    }
    m_results.emplaceBack(posted, offset, length);
    return m_results.constLast();
}

QByteArray SearchResultList::imageOf(const SearchResult &result) const
{
    const auto [offset, length] = result.imageRange();
    if (length <= 0 || m_file.fileName().isEmpty())
        return {};
    // Read through a handle of its own: the writing handle's position stays at the end.
    if (m_file.isOpen())
        m_file.flush();
    QFile file(m_file.fileName());
    if (!file.open(QIODevice::ReadOnly) || !file.seek(offset))
        return {};
    QByteArray bytes = file.read(length);
    return bytes.size() == length ? bytes : QByteArray();
}
