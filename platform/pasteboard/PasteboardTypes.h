#pragma once
// The one table between the pasteboard types the system speaks of (type identifiers) and the MIME
// types the desktop clipboard carries.
#include <QString>
#include <QStringList>

namespace ui {

namespace PasteboardType {
inline const QString kNoteLink = QStringLiteral("com.gorlith.corvane.highlightLink");
inline const QString kUTF8PlainText = QStringLiteral("public.utf8-plain-text");
inline const QString kPlainText = QStringLiteral("public.plain-text");
inline const QString kFlatRTFD = QStringLiteral("com.apple.flat-rtfd");
inline const QString kRTF = QStringLiteral("public.rtf");
inline const QString kHTML = QStringLiteral("public.html");
inline const QString kPNG = QStringLiteral("public.png");
inline const QString kFileURL = QStringLiteral("public.file-url");
inline const QString kURL = QStringLiteral("public.url");
} // namespace PasteboardType

class PasteboardTypes
{
public:
    // MIME types written for a pasteboard type; empty for a type the table does not know.
    // Flat rich text (with attachments) is carried as HTML plus RTF.
    static QStringList mimeTypesFor(const QString &pasteboardType);
    // The pasteboard type that a MIME type read from the clipboard stands for ("" when none).
    static QString pasteboardTypeFor(const QString &mimeType);

    // The private MIME type of the note-link type, and of our encoded list of several items.
    static const QString kNoteLinkMime;
    static const QString kItemListMime;
};

} // namespace ui
