#pragma once
// What the Anki and DEVONthink exports share around the card HTML: the note keys and options
// taken on the main thread, the work folder of one run, the card style sheet, the notes fetched
// by key on the export's own thread, and the name a title gives the offered file or folder.
// Thread contract: take() on the main thread; the rest on the export's thread.
#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>

class CvBookNote;

namespace CardExportWork {

// The keys of `notes`, in order (records stay on the thread that fetched them).
QStringList noteIds(const QList<std::shared_ptr<CvBookNote>> &notes);
// A new folder named by a UUID in the temporary folder; empty when it cannot be made.
QString makeWorkFolder();
// "anki.css" of the resources followed by the sixteen highlight colour rules.
QString styleSheet();
// The note of every key this thread's store context still has, in order; drops what the context
// loaded before, so the notes are those the main context saved.
QList<std::shared_ptr<CvBookNote>> fetchNotes(const QStringList &noteIds);
// `title` as one file name that fits with `extension` (".apkg", or empty for a folder).
QString fileName(const QString &title, const QString &extension);
// A rich comment with formulas as a picture in black text, rendered on the main thread while the
// export waits at most `waitMs`; null when none came in time.
QImage renderRich(const QVariantMap &item, const QSizeF &size, int waitMs);

} // namespace CardExportWork
