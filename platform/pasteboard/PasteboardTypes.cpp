#include "platform/pasteboard/PasteboardTypes.h"

namespace ui {

const QString PasteboardTypes::kNoteLinkMime = QStringLiteral("application/x-vellorance-note-link");
const QString PasteboardTypes::kItemListMime = QStringLiteral("application/x-vellorance-pasteboard-items");

namespace {

struct Row
{
    const QString &type;
    QStringList mimes;
};

const std::vector<Row> &table()
{
    static const std::vector<Row> kTable = {
        { PasteboardType::kNoteLink, { PasteboardTypes::kNoteLinkMime } },
        { PasteboardType::kUTF8PlainText,
            { QStringLiteral("text/plain;charset=utf-8"), QStringLiteral("text/plain") } },
        { PasteboardType::kPlainText, { QStringLiteral("text/plain") } },
        { PasteboardType::kFlatRTFD, { QStringLiteral("text/html"), QStringLiteral("text/rtf") } },
        { PasteboardType::kHTML, { QStringLiteral("text/html") } },
        { PasteboardType::kRTF, { QStringLiteral("text/rtf") } },
        { PasteboardType::kPNG, { QStringLiteral("image/png") } },
        { PasteboardType::kFileURL, { QStringLiteral("text/uri-list") } },
        { PasteboardType::kURL, { QStringLiteral("text/uri-list") } },
    };
    return kTable;
}

} // namespace

QStringList PasteboardTypes::mimeTypesFor(const QString &pasteboardType)
{
    for (const Row &r : table()) {
        if (r.type == pasteboardType)
            return r.mimes;
    }
    return {};
}

QString PasteboardTypes::pasteboardTypeFor(const QString &mimeType)
{
    // Reading back prefers the richest meaning: the first row that lists the MIME type.
    for (const Row &r : table()) {
        if (r.mimes.contains(mimeType))
            return r.type;
    }
    return {};
}

} // namespace ui
