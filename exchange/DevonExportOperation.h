#pragma once
// The DEVONthink export of a list of notes: a folder of rich-text files, one per note, named so
// that they sort by page ("P0012_Chapter_1A2B3C4D.rtf"), each the note's card HTML (CardNoteHtml,
// DEVONthink variant, no voice comments and no map picture) with the card style sheet, without
// background colours and in black text. A note with pictures becomes an RTFD package (a folder
// with "TXT.rtf" and its pictures beside it), any other an RTF file. A note's hashtags become
// the file's tags ("user.xdg.tags"). When all are written the folder is offered in the save
// dialog under the title; the waiting display the starter put up ends either way.
//
// Only pictures the export wrote into its work folder are read while converting: a picture named
// by an absolute path, a path with folders or a URL stays out of the file.
// Failure: a note whose file cannot be written is left out (logged); no work folder: an alert.
// Thread contract: made on the main thread (only note keys are kept); run once on a queue thread.
#include "platform/foundation/Operation.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class CvBookNote;

class DevonExportOperation : public fnd::Operation
{
public:
    DevonExportOperation(const QList<std::shared_ptr<CvBookNote>> &notes, const QString &title);

    // What it was given to export.
    const QStringList &noteIds() const { return m_noteIds; }
    const QString &title() const { return m_title; }

    // How long a rich comment with formulas may take to render (tests shorten it).
    void setRenderWaitMs(int ms) { m_renderWaitMs = ms; }

    // The file name of a note: page, text part (title, else a text question) and id.
    static QString fileName(const CvBookNote &note, bool package);

protected:
    void main() override;

private:
    bool writeNote(const std::shared_ptr<CvBookNote> &note, const QString &work, const QString &folder,
        const QString &styleSheet);

    QStringList m_noteIds;
    QString m_title;
    int m_renderWaitMs = 15000;
};
