#pragma once
// The application's answers to what the readers ask of the workspace around them (ReaderHost):
// the study workspace's display mode, the note line's review mode and the reader pane's layout
// saving through the touch interface's panes, the cloud user through the iCloud engine, the
// notes' shared audio player and popover editor, the notebook pane's focus note and mind map, the
// iCloud upload of a book, the coaching counters, what the reader's menus need of the root,
// the workspace, the note line and the language guess, and the speech and popover editor its
// selection actions use. Made and installed by AppDelegate for its life;
// before the touch interface has its panes it answers as the interface does without them.
// Thread contract: main thread only.
#include "reader/ReaderHost.h"

class AppDelegate;

class AppReaderHost : public ReaderHost
{
public:
    explicit AppReaderHost(const AppDelegate &delegate);

    int noteLineReviewMode() const override;
    QString currentCloudUser() const override;
    void saveBookViewStatus() override;
    bool hasActionsPlayController() const override;
    void hideHighlights(bool hide, bool refresh) override;
    void stopAudioPlayer() override;
    void layoutPopoverEditor() override;
    void playStopAudioList(const QStringList &audios, const std::shared_ptr<CvBookNote> &note) override;
    std::shared_ptr<CvBookNote> notebookVisibleFocusNote() const override;
    QRectF noteMindMapVisibleRect() const override;
    bool iCloudAuthenticated() const override;
    void iCloudSyncBook(const std::shared_ptr<CvBook> &book) override;
    void raiseTaskPDFHighlightCount() override;
    void raiseTaskHighlightSketchCount() override;
    void refreshAudioActionList() override;
    // The selection actions' speech and the popover editor's copy, paste and voice recorder (the
    // reader whose view it points at hears when the recording ends).
    void playText(const QString &text) override;
    void playText(const QString &text, const QString &languageSample) override;
    void copyHighlight(const std::shared_ptr<CvBookNote> &note) override;
    void pasteHighlight(const std::shared_ptr<CvBookNote> &note) override;
    void audioHighlight(
        const std::shared_ptr<CvBookNote> &note, ui::View *view, const QRectF &rect, int index) override;
    // The menus' questions: the workspace's and the root's views, the in-app browser, the note
    // line's editors, the language guess and the coaching counter of titles.
    ui::View *workspaceView() const override;
    ui::View *rootView() const override;
    bool webBrowserShown() const override;
    bool notePopupShown() const override;
    std::shared_ptr<CvBookNote> noteLineEditingNote() const override;
    void appendToNoteLineComment(const QString &text) override;
    QString bestLanguage(const QString &text) const override;
    QString preferredLanguage() const override;
    void raiseTaskNoteTitleCount() override;
    // What a drop onto a note asks: the in-app browser's address and the coaching counter of drags.
    QString webBrowserUrl() const override;
    void raiseTaskDragToNoteCount() override;
    void renderNotebookPdfPages(NotebookPages kind, ui::View *paneView, const QString &bookmd5,
        const QString &topicid, pdfkit::PdfOutput &output, const QSizeF &pageSize) override;
    void goRootHome() override;
    void delayOpenBook(const QVariantMap &info) override;
    void raiseTaskVelloranceCount() override;
    void showCoachMark(const QString &name) override;

private:
    const AppDelegate &m_delegate;
};
