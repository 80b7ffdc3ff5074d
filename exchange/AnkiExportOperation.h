#pragma once
// The Anki deck export of a list of notes: every note becomes one card (CardNoteHtml) in one
// deck package (AnkiCollection) named after the title, offered in the save dialog (type "apkg",
// starting in Downloads) when it is complete; the waiting display the starter put up ends either
// way.
//
// The options are read on the main thread when the export is made, from the archived dictionary
// under "corvane_exportankisetting" (a missing key or dictionary reads as off): centred questions
// ("ExportCenter"), voice comments as MP3 ("ExportVoice"), the picture of a note's children
// ("ExportMindMap") and the question repeated on the answer side ("IncludeQuestion").
//
// Failure: no work folder, a failed open or statement of the collection, a media map or archive
// that cannot be written: the reason is logged, the user is told by an alert, no dialog opens.
// Thread contract: made on the main thread (only note keys are kept); run once on a queue thread.
#include "platform/foundation/Operation.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class CvBookNote;

class AnkiExportOperation : public fnd::Operation
{
public:
    static const QString kSettingKey; // "corvane_exportankisetting"

    AnkiExportOperation(const QList<std::shared_ptr<CvBookNote>> &notes, const QString &title);

    const QStringList &noteIds() const { return m_noteIds; }
    const QString &title() const { return m_title; }
    bool titleAlignLeft() const { return m_titleAlignLeft; }
    bool exportVoice() const { return m_exportVoice; }
    bool exportMindMap() const { return m_exportMindMap; }
    bool includeQuestion() const { return m_includeQuestion; }
    // The package in the temporary folder once written; empty before or on failure.
    const QString &archivePath() const { return m_archivePath; }

    // How long a rich comment with formulas may take to render (tests shorten it).
    void setRenderWaitMs(int ms) { m_renderWaitMs = ms; }

protected:
    void main() override;

private:
    QString write(const QString &work);

    QStringList m_noteIds;
    QString m_title;
    bool m_titleAlignLeft = true;
    bool m_exportVoice = false;
    bool m_exportMindMap = false;
    bool m_includeQuestion = false;
    QString m_archivePath;
    int m_renderWaitMs = 15000;
};
