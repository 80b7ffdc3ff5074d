/*
 * Walks a note's media list, writes the bytes of each usable entry into the folder, and rewrites
 * the HTML to match. Image references are replaced in place, while sound blocks are gathered in
 * list order and appended after the loop. The playing time in a block comes from a replaceable
 * callback kept in a global behind a mutex.
 */
#include "model/ResolveNoteHtmlMedia.h"

#include "model/CvModelTool.h"
#include "model/NoteMediaFileName.h"
#include "model/NoteMediaStore.h"

#include <QFile>
#include <QMutex>
#include <QRegularExpression>

#include <cmath>

namespace {

QMutex g_durationLock;
NoteAudioDurationFunction g_duration;

int durationSeconds(const QByteArray &data)
{
    NoteAudioDurationFunction fn;
    {
        // The function is copied under the lock and called after its release, so a slow callback
        // does not hold up the setter, and one that installs another function does not deadlock.
        QMutexLocker locker(&g_durationLock);
        fn = g_duration;
    }
    const double seconds = fn && !data.isEmpty() ? fn(data) : 0;
    // Whole seconds; anything not a sane length reads as zero.
    return std::isfinite(seconds) && seconds > 0 && seconds < 1e9 ? int(seconds) : 0;
}

QString soundBlock(const QString &hash, int seconds)
{
    // 125 seconds give 02:05.
    const QString duration = QString::asprintf("%02d:%02d", (seconds / 60) % 60, seconds % 60);
    return QStringLiteral(
        "<div class='tarnel-audionote'  ><div class='tarnel-audioplayer sound-box' id='%1' >"
        "                                     00:00 / %2"
        "                                     </div></div> ")
        .arg(hash, duration);
}

} // namespace

int NoteAudioDurationSeconds(const QByteArray &data)
{
    return durationSeconds(data);
}

void SetNoteAudioDurationFunction(NoteAudioDurationFunction fn)
{
    QMutexLocker locker(&g_durationLock);
    g_duration = std::move(fn);
}

void ResolveNoteHtmlMedia(const QVariantList &mediaList, QString &html, const QString &folder)
{
    static const QRegularExpression kEnMedia(QStringLiteral("\\ben-media\\b"));
    QString sounds;
    for (const QVariant &entry : mediaList) {
        const QVariantMap medium = entry.toMap();
        const QString type = medium.value(QStringLiteral("type")).toString();
        const QString hash = medium.value(QStringLiteral("hash")).toString();
        const QString major = type.section(u'/', 0, 0);
        const QString name = NoteMediaFileName::fileName(
            QStringLiteral("hmedia_"), hash, NoteMediaFileName::extensionForType(type));
        if (name.isEmpty())
            continue;
        QByteArray data;
        const bool isAudio = major == QLatin1String("audio");
        // Sounds are fetched even when their file is already there, because the duration is worked
        // out from the bytes; Existing::Keep is passed for that case.
        if (isAudio || !QFile::exists(folder + u'/' + name)) {
            data = CvModelTool::sharedInstance()->getMediaFromHash(hash);
            NoteMediaStore::writeInto(folder, name, data, NoteMediaStore::Existing::Keep);
        }
        if (major == QLatin1String("image")) {
            // The first image turns every en-media word into img, so later images find none left
            // and only swap their own hash attribute for a src.
            html.replace(kEnMedia, QStringLiteral("img"));
            // The hash is a checked hex key, so it is safe inside the pattern as it is.
            html.replace(QRegularExpression(QStringLiteral("hash *= *\"%1\"").arg(hash)),
                QStringLiteral("src=\"%1\"").arg(name));
        } else if (isAudio) {
            sounds += soundBlock(hash, durationSeconds(data));
        }
    }
    html += sounds;
}
