#pragma once
// The application's answers to what the readers ask outside their folder, one interface per
// concern (reader/ReaderHosts): the workspace's views, the in-app browser and the card editor's
// showing through the touch interface's panes; the notebook pane's focus note, mind map and bare
// highlights; the notes' shared audio player, speech and popover editor; the cloud user and upload
// through the iCloud engine; the language guess; the notebook's export pages; the way back to the
// library and its book opening. The note line's part the reader pane answers itself. Made by
// AppDelegate for its life and handed to the reader pane at the launch; before the touch interface
// has its panes it answers as the interface does without them.
// Thread contract: main thread only.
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

class AppDelegate;

class AppReaderHost : public ReaderWorkspace,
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
    explicit AppReaderHost(const AppDelegate &delegate);

    // Every concern but the note line's, which the reader pane fills in.
    ReaderHosts hosts();

    // ReaderWorkspace.
    ui::View *workspaceView() const override;
    ui::View *rootView() const override;
    bool webBrowserShown() const override;
    QString webBrowserUrl() const override;
    bool notePopupShown() const override;
    bool cardEditorOpenOutsideReview() const override;
    void closeCardEditor() override;
    void saveBookViewStatus() override;
    // ReaderNotebookPane.
    std::shared_ptr<CvBookNote> notebookVisibleFocusNote() const override;
    QRectF noteMindMapVisibleRect() const override;
    void hideHighlights(bool hide, bool refresh) override;
    // ReaderAudio. The sketch recorder is the workspace's docked voice recorder while it records
    // a sketch.
    void playStopAudioList(const QStringList &audios, const std::shared_ptr<CvBookNote> &note) override;
    bool hasActionsPlayController() const override;
    void stopAudioPlayer() override;
    void refreshAudioActionList() override;
    bool recordingSketch() const override;
    QVariantList recordedDrawActionList() const override;
    void appendDrawActionList(const QVariantList &actions) override;
    std::optional<double> recordTimeStamp() const override;
    // ReaderSpeech.
    void playText(const QString &text) override;
    void playText(const QString &text, const QString &languageSample) override;
    // ReaderPopoverEditor (the reader whose view the recorder points at hears when it ends).
    void layoutPopoverEditor() override;
    void copyHighlight(const std::shared_ptr<CvBookNote> &note) override;
    void pasteHighlight(const std::shared_ptr<CvBookNote> &note) override;
    void audioHighlight(
        const std::shared_ptr<CvBookNote> &note, ui::View *view, const QRectF &rect, int index) override;
    // ReaderCloud.
    QString currentCloudUser() const override;
    bool iCloudAuthenticated() const override;
    void iCloudSyncBook(const std::shared_ptr<CvBook> &book) override;
    // ReaderLanguage.
    QString bestLanguage(const QString &text) const override;
    QString preferredLanguage() const override;
    // NotebookExportPages.
    void renderNotebookPdfPages(Kind kind, ui::View *paneView, const QString &bookmd5, const QString &topicid,
        pdfkit::PdfOutput &output, const QSizeF &pageSize) override;
    // ReaderLibrary.
    void goRootHome() override;
    void delayOpenBook(const QString &bookmd5, bool clearHistory) override;

private:
    const AppDelegate &m_delegate;
};
