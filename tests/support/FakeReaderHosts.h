#pragma once
// What a reader asks outside its folder, as tests need it: a display mode (its workspace), a note
// line (FakeNoteLineLink: a review the test sets, the entries handed to it), a cloud user and an
// action player the test sets, coaching counters it reads back, and the calls the reader made, in
// order. Everything else answers as a shell without that part.
// Set on a reader with install(); the workspace and the counters are installed for the life of the
// object.
#include "reader/BookViewController.h"
#include "reader/NotebookExportPages.h"
#include "reader/ReaderAudio.h"
#include "reader/ReaderCloud.h"
#include "reader/ReaderHosts.h"
#include "reader/ReaderLanguage.h"
#include "reader/ReaderLibrary.h"
#include "reader/ReaderNotebookPane.h"
#include "reader/ReaderPopoverEditor.h"
#include "reader/ReaderSpeech.h"
#include "reader/ReaderWorkspace.h"
#include "support/FakeCoachingCounters.h"
#include "support/FakeNoteLineLink.h"
#include "support/FakeStudyWorkspace.h"

#include <QRectF>
#include <QString>
#include <QStringList>

namespace vltest {

class FakeReaderHosts : public ReaderWorkspace,
                        public FakeNoteLineLink,
                        public ReaderNotebookPane,
                        public ReaderAudio,
                        public ReaderSpeech,
                        public ReaderPopoverEditor,
                        public ReaderCloud,
                        public ReaderLanguage,
                        public NotebookExportPages,
                        public ReaderLibrary
{
public:
    ReaderHosts hosts() { return { this, this, this, this, this, this, this, this, this, this }; }
    // Sets every concern on the reader.
    void install(BookViewController &reader) { reader.setHosts(hosts()); }

    // ReaderWorkspace.
    ui::View *workspaceView() const override { return nullptr; }
    ui::View *rootView() const override { return nullptr; }
    bool webBrowserShown() const override { return false; }
    QString webBrowserUrl() const override { return {}; }
    bool notePopupShown() const override { return false; }
    bool cardEditorOpenOutsideReview() const override { return cardEditorOpen; }
    bool cardEditorOpen = false;
    int cardEditorsClosed = 0;
    void closeCardEditor() override { ++cardEditorsClosed; }
    void saveBookViewStatus() override { calls << QStringLiteral("saveBookViewStatus"); }
    // ReaderNotebookPane.
    std::shared_ptr<CvBookNote> notebookVisibleFocusNote() const override { return nullptr; }
    QRectF noteMindMapVisibleRect() const override { return {}; }
    void hideHighlights(bool hide, bool refresh) override
    {
        calls << QStringLiteral("hideHighlights %1 %2").arg(int(hide)).arg(int(refresh));
    }
    // ReaderAudio.
    void playStopAudioList(const QStringList &audios, const std::shared_ptr<CvBookNote> &) override
    {
        calls << QStringLiteral("playStopAudioList ") + audios.join(QLatin1Char(','));
    }
    bool hasActionsPlayController() const override { return actionsPlayer; }
    // The open recorder's time (nullopt: none open).
    std::optional<double> recordTime;
    void stopAudioPlayer() override { calls << QStringLiteral("stopAudioPlayer"); }
    void refreshAudioActionList() override { }
    bool recordingSketch() const override { return false; }
    QVariantList recordedDrawActionList() const override { return {}; }
    void appendDrawActionList(const QVariantList &) override { }
    std::optional<double> recordTimeStamp() const override { return recordTime; }
    // ReaderSpeech.
    void playText(const QString &) override { }
    void playText(const QString &, const QString &) override { }
    // ReaderPopoverEditor.
    void layoutPopoverEditor() override { calls << QStringLiteral("layoutPopoverEditor"); }
    void copyHighlight(const std::shared_ptr<CvBookNote> &) override { }
    void pasteHighlight(const std::shared_ptr<CvBookNote> &) override { }
    void audioHighlight(const std::shared_ptr<CvBookNote> &, ui::View *, const QRectF &, int) override { }
    // ReaderCloud.
    QString currentCloudUser() const override { return cloudUser; }
    bool iCloudAuthenticated() const override { return false; }
    void iCloudSyncBook(const std::shared_ptr<CvBook> &) override { }
    // ReaderLanguage.
    QString bestLanguage(const QString &) const override { return {}; }
    QString preferredLanguage() const override { return systemLanguage(); }
    // NotebookExportPages.
    void renderNotebookPdfPages(
        Kind, ui::View *, const QString &, const QString &, pdfkit::PdfOutput &, const QSizeF &) override
    {
    }
    // ReaderLibrary.
    void goRootHome() override { calls << QStringLiteral("goRootHome"); }
    void delayOpenBook(const QString &, bool) override { }

    FakeStudyWorkspace workspace { StudyDisplayMode::DocumentOnly };
    FakeCoachingCounters coaching;
    QString cloudUser;
    bool actionsPlayer = false;
    QStringList calls;
};

} // namespace vltest
