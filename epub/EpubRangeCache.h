#pragma once
// The store's cache of an EPUB book's screen pages per layout (EpubRange records). A record
// matches when its book identity is either of the book's, its view size, font size and font name
// are the counting view's and its version is kVersion; margin, layout and theme are no part of
// the key. Its ranges serve only when they are exactly as many as the package's pages and tile
// them from 0 (a blob that reads otherwise is ignored, and a recount writes over it).
// Ranges are archived as a list of [location, length] pairs (fnd::ArchiveCodec).
// Thread contract: the thread of the context.
#include <QList>
#include <QString>
#include <optional>

namespace store {
class Context;
}

struct EpubPageRange
{
    int location = 0;
    int length = 0;
    bool operator==(const EpubPageRange &) const = default;
};

struct EpubRangeKey
{
    QString md5; // the book's short identity
    QString md5real; // its long one when it has one, else the short one
    double width = 0;
    double height = 0;
    double fontSize = 0;
    QString fontName;
};

class EpubRangeCache
{
public:
    static constexpr double kVersion = 1.7;

    static std::optional<QList<EpubPageRange>> lookup(
        store::Context &context, const EpubRangeKey &key, int pageCount);
    // Writes the ranges under the book's `md5real` (over a matching record) and saves the context
    // (a cache: no undo group, no notebook marked). False when the save failed.
    static bool store(store::Context &context, const EpubRangeKey &key, const QList<EpubPageRange> &ranges);

    static QByteArray encode(const QList<EpubPageRange> &ranges);
    // Null when the bytes are no list of pairs that tile from 0.
    static std::optional<QList<EpubPageRange>> decode(const QByteArray &bytes);
};
