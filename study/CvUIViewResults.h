#pragma once
// The running book search's results as the result view keeps them: one small record a hit and
// the result file that holds the hits' pictures.
//
// A hit arrives as a dictionary ("page", "rect", "image" and any other keys). Its picture goes to
// the end of the result file and the record keeps only where it lies ("imageRange"), the page and
// the hit's rectangle as plain numbers; other keys ("bookpage", "_percent", ...) are kept as they
// came. A search with thousands of hits thus costs about a hundred bytes a hit in memory.
// Thread contract: main thread only.
#include <QFile>
#include <QList>
#include <QRectF>
#include <QVariantMap>
#include <utility>

class SearchResult
{
public:
    SearchResult() = default;
    // The posted dictionary without its "image", and where that picture lies in the result file.
    SearchResult(const QVariantMap &posted, qint64 offset, qint64 length);

    // "page" (0 when the hit has none).
    qint64 page() const { return m_page.toLongLong(); }
    // "rect", when the hit has a rectangle on a PDF page.
    bool hasRect() const { return m_hasRect; }
    QRectF rect() const { return m_rect; }
    // Offset and length of the picture in the result file (length 0: no picture).
    std::pair<qint64, qint64> imageRange() const { return { m_offset, m_length }; }

    // The record read as the stored dictionary: the posted keys but "image", and "imageRange" as
    // a list of offset and length.
    bool contains(const QString &key) const;
    QVariant value(const QString &key) const;
    QVariantMap dictionary() const;

private:
    qint64 m_offset = 0;
    qint64 m_length = 0;
    QRectF m_rect;
    QVariant m_page; // as posted (a number keeps its place in the variant)
    QVariantMap m_other; // keys other than "page" and "image", and a "rect" that is no QRectF
    bool m_hasRect = false;
};

// Records move by their bytes when the list grows.
Q_DECLARE_TYPEINFO(SearchResult, Q_RELOCATABLE_TYPE);

// The result list of one search and its result file.
class SearchResultList
{
public:
    SearchResultList() = default;
    SearchResultList(const SearchResultList &) = delete;
    SearchResultList &operator=(const SearchResultList &) = delete;

    // Empties the list (the file stays as it is).
    void clear() { m_results.clear(); }
    // Deletes the file at `path` and makes it anew, empty, for the pictures to come. Answers
    // whether it could be made (an error is logged when not).
    bool open(const QString &path);
    bool isOpen() const { return m_file.isOpen(); }
    // Appends the hit's picture to the file and its record to the list. A hit without a picture,
    // or one the file cannot take, gets an empty range (an error is logged for the latter).
    const SearchResult &append(const QVariantMap &posted);

    const QList<SearchResult> &results() const { return m_results; }
    // The stored picture of a record (empty for an empty range or an unreadable file).
    QByteArray imageOf(const SearchResult &result) const;
    QString path() const { return m_file.fileName(); }

private:
    QList<SearchResult> m_results;
    mutable QFile m_file; // written at its end; flushed before a picture is read back
};
