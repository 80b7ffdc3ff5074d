#pragma once
// The one table between the pasteboard types the system speaks of (type identifiers) and the MIME
// types the desktop clipboard and drags carry, and the conformance of concrete types to the
// abstract ones readers ask for ("public.image" is any picture, "public.text" any text,
// "public.audio" any sound).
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
inline const QString kWebArchive = QStringLiteral("com.apple.webarchive");
inline const QString kPNG = QStringLiteral("public.png");
inline const QString kJPEG = QStringLiteral("public.jpeg");
inline const QString kTIFF = QStringLiteral("public.tiff");
inline const QString kBMP = QStringLiteral("com.microsoft.bmp");
inline const QString kGIF = QStringLiteral("com.compuserve.gif");
inline const QString kMP3 = QStringLiteral("public.mp3");
inline const QString kMPEG4Audio = QStringLiteral("public.mpeg-4-audio");
inline const QString kWaveAudio = QStringLiteral("com.microsoft.waveform-audio");
inline const QString kAIFFAudio = QStringLiteral("public.aiff-audio");
inline const QString kFileURL = QStringLiteral("public.file-url");
inline const QString kURL = QStringLiteral("public.url");
// Abstract types: nothing is stored under them; concrete types conform to them.
inline const QString kText = QStringLiteral("public.text");
inline const QString kImage = QStringLiteral("public.image");
inline const QString kAudio = QStringLiteral("public.audio");
} // namespace PasteboardType

class PasteboardTypes
{
public:
    // MIME types written for a pasteboard type; empty for a type the table does not know.
    // Flat rich text (with attachments) is carried as HTML plus RTF.
    static QStringList mimeTypesFor(const QString &pasteboardType);
    // The pasteboard type that a MIME type read from the clipboard stands for ("" when none).
    // Plain text in any character set (and the X11 text targets) stands for UTF-8 plain text:
    // readers get it converted. An audio type the table does not name stands for "public.audio".
    static QString pasteboardTypeFor(const QString &mimeType);
    // Whether `type` is `parent` or one of its kinds ("public.jpeg" conforms to "public.image",
    // "public.utf8-plain-text" to "public.plain-text" and "public.text").
    static bool conformsTo(const QString &type, const QString &parent);

    // The private MIME type of the note-link type, and of our encoded list of several items.
    static const QString kNoteLinkMime;
    static const QString kItemListMime;
    // The address of the page a web drag or copy came from (as the desktop's browsers offer it).
    static const QString kSourceUrlMime;
};

} // namespace ui
