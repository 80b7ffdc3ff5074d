/*
 * Translates between pasteboard types and MIME types, and answers whether one pasteboard type is a
 * kind of another. Both translations walk the same row list: outward, a type is matched to its row
 * and that row's MIME types come back; inward, the first row that lists the MIME type wins, so row
 * order decides what a shared MIME type reads back as. Conformance uses a second, separate list.
 * Both lists are built at first use and only read after that.
 */
#include "platform/pasteboard/PasteboardTypes.h"

#include <vector>

namespace ui {

const QString PasteboardTypes::kNoteLinkMime = QStringLiteral("application/x-vellorance-note-link");
const QString PasteboardTypes::kItemListMime = QStringLiteral("application/x-vellorance-pasteboard-items");
const QString PasteboardTypes::kSourceUrlMime = QStringLiteral("text/x-moz-url-priv");

namespace {

struct Row
{
    // A reference, not a copy, so a row can be bound only to a string that outlives the table,
    // such as a namespace-level constant, not to a temporary.
    const QString &type;
    QStringList mimes;
};

const std::vector<Row> &table()
{
    // Order matters where rows share a MIME type: "text/html" stands in the kFlatRTFD and kHTML
    // rows and reads back as kFlatRTFD, and "text/uri-list" reads back as kFileURL, not kURL.
    // Moving a row changes what readers get.
    static const std::vector<Row> kTable = {
        { PasteboardType::kNoteLink, { PasteboardTypes::kNoteLinkMime } },
        { PasteboardType::kUTF8PlainText,
            { QStringLiteral("text/plain;charset=utf-8"), QStringLiteral("text/plain") } },
        { PasteboardType::kPlainText, { QStringLiteral("text/plain") } },
        { PasteboardType::kFlatRTFD, { QStringLiteral("text/html"), QStringLiteral("text/rtf") } },
        { PasteboardType::kHTML, { QStringLiteral("text/html") } },
        { PasteboardType::kRTF, { QStringLiteral("text/rtf") } },
        { PasteboardType::kPNG, { QStringLiteral("image/png") } },
        { PasteboardType::kJPEG, { QStringLiteral("image/jpeg") } },
        { PasteboardType::kTIFF, { QStringLiteral("image/tiff") } },
        { PasteboardType::kBMP, { QStringLiteral("image/bmp") } },
        { PasteboardType::kGIF, { QStringLiteral("image/gif") } },
        { PasteboardType::kMP3, { QStringLiteral("audio/mpeg") } },
        { PasteboardType::kMPEG4Audio, { QStringLiteral("audio/mp4") } },
        { PasteboardType::kWaveAudio, { QStringLiteral("audio/wav"), QStringLiteral("audio/x-wav") } },
        { PasteboardType::kAIFFAudio, { QStringLiteral("audio/aiff"), QStringLiteral("audio/x-aiff") } },
        { PasteboardType::kFileURL, { QStringLiteral("text/uri-list") } },
        { PasteboardType::kURL, { QStringLiteral("text/uri-list") } },
    };
    return kTable;
}

// Each concrete type with the abstract types it is a kind of.
struct Kind
{
    const QString &type;
    // Lists every ancestor, not just the nearest, because conformsTo() looks only one step up:
    // kUTF8PlainText names both kPlainText and kText.
    std::vector<const QString *> parents;
};

const std::vector<Kind> &kinds()
{
    using namespace PasteboardType;
    static const std::vector<Kind> kKinds = {
        { kUTF8PlainText, { &kPlainText, &kText } },
        { kPlainText, { &kText } },
        { kHTML, { &kText } },
        { kRTF, { &kText } },
        { kFlatRTFD, { &kText } },
        { kPNG, { &kImage } },
        { kJPEG, { &kImage } },
        { kTIFF, { &kImage } },
        { kBMP, { &kImage } },
        { kGIF, { &kImage } },
        { kMP3, { &kAudio } },
        { kMPEG4Audio, { &kAudio } },
        { kWaveAudio, { &kAudio } },
        { kAIFFAudio, { &kAudio } },
        { kFileURL, { &kURL } },
    };
    return kKinds;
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
    // The rows are matched with case; only these fallbacks ignore it. "UTF8_STRING" and
    // "text/plain;charset=iso-8859-1" arrive here and give kUTF8PlainText, "audio/ogg" gives
    // kAudio.
    const QString lower = mimeType.toLower();
    if (lower.startsWith(QLatin1String("text/plain;")) || lower == QLatin1String("utf8_string")
        || lower == QLatin1String("string") || lower == QLatin1String("text"))
        return PasteboardType::kUTF8PlainText;
    if (lower.startsWith(QLatin1String("audio/")))
        return PasteboardType::kAudio;
    return {};
}

bool PasteboardTypes::conformsTo(const QString &type, const QString &parent)
{
    // Holds for a type without a row too, so an unknown type still conforms to itself.
    if (type == parent)
        return true;
    for (const Kind &k : kinds()) {
        if (k.type != type)
            continue;
        for (const QString *p : k.parents) {
            if (*p == parent)
                return true;
        }
    }
    return false;
}

} // namespace ui
