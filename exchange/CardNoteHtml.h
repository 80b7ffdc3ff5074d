#pragma once
// One note as a card of the Anki and DEVONthink exports: a question taken from one part of the
// note (title, excerpt or a comment item) and a body that shows the rest (source link, title,
// excerpt, comments, the picture of the note's children), in HTML styled by the card style sheet
// (CardStyleSheet). Pictures, rendered rich comments, the map picture and voice comments are
// written into the export's work folder and entered in its media map (number -> name, the
// number being the map's size when the media was met).
//
// The two variants differ only where the formats do: Anki answers "Front 0x1F Back 0x1F Remarks"
// (the body alone without a question) with voice comments as "[sound:...]" tags; DEVONthink
// answers the question followed by the body, names its files by their media names and keeps no
// remarks.
//
// Media keys from note data name files: only 32 lower-case hex digits are taken; any other key
// leaves its picture or sound out. The rich comments' pictures are entered under their key, and
// their "hash" attributes are replaced literally, never through a pattern built from the key.
//
// Thread contract: made and used on the export's thread; reads the store through that thread's
// context. The rich-comment renderer may wait on the main thread (at most its time limit).
#include <QImage>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class CvBookNote;

class CardNoteHtml
{
public:
    enum class Variant { Anki, Devon };
    struct Options
    {
        Variant variant = Variant::Anki;
        bool titleAlignLeft = true;
        bool exportVoice = false;
        bool exportMindMap = false;
    };
    // A rich comment with formulas as one picture: the comment item, its output size and whether
    // it fills the render's screen. Null when no picture came in time.
    using RichRender = std::function<QImage(const QVariantMap &item, const QSizeF &size, bool fullScreen)>;
    // The MP3 bytes of a stored voice comment written at `sourcePath`; nullopt when it cannot be
    // decoded or encoded (the comment is then left out).
    using VoiceEncoder = std::function<std::optional<QByteArray>(const QString &sourcePath)>;

    CardNoteHtml(const Options &options, const QString &workFolder, QStringList &media);

    void setRichRender(RichRender render) { m_richRender = std::move(render); }
    void setVoiceEncoder(VoiceEncoder encoder) { m_voiceEncoder = std::move(encoder); }

    // The field string (Anki) or HTML (DEVONthink) of `note`.
    QString build(const std::shared_ptr<CvBookNote> &note);

    // Whether `key` may name a media file: 32 lower-case hex digits.
    static bool isMediaKey(const QString &key);
    // The source link's label for a book note, empty when its place gives none.
    static QString sourceLabel(const QString &bookTitle, const QString &startpos, const QVariant &startpage);
    // The comment's HTML with the media of its list entered and their "hash" attributes made
    // "src" attributes naming the entered pictures.
    QString processMediaLst(const QVariantList &mediaList, QString html);

private:
    // Enters a picture (decoded from the media of `md5`, written as JPEG when missing) and answers
    // its name; empty when the key is refused.
    QString addPicture(const QString &md5, const QString &name = {});
    QString addImage(const QImage &image, const QString &name);
    QString fileFor(int number, const QString &name) const;
    QString richBlock(const QVariantMap &item);
    std::optional<QString> voice(const QVariantMap &item);
    QString mapPicture(const std::shared_ptr<CvBookNote> &note);

    Options m_options;
    QString m_work;
    QStringList &m_media;
    RichRender m_richRender;
    VoiceEncoder m_voiceEncoder;
};
