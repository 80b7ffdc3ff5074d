#pragma once
// The note card of the notebook outline: renders its notes, the first one shown. A stand-in until
// the outline is built, but a faithful one for what the card editor sees: the first note's HTML
// (CvBookNote::generateHtml) cleaned of everything active and shown in a web view that runs no
// script and reaches nothing outside the card's own folder. Without the web set-up of the process
// (programs that show no web pages) the card shows the note's title, else its excerpt, in a label.
//
// Operations the card editor asks of it: paging clicks near its edges go to the neighbour; title
// and excerpt edits are stored in one undo step each; picture, audio and drawing requests are
// recorded (CallTrace), and text comment requests go to the handler the note editing side
// installs (setTextCommentHandler), which loads the comment into the comment editor lent to it;
// this folder cannot include that side. Taps on a comment inside the page are not seen: the page
// runs no script to report them.
//
// The card's folder (pictures of its notes and the page's base) is private to it (mode 0700),
// made on the first render and removed with the card.
// Thread contract: main thread only.
#include "outline/DigestViewStyle.h"
#include "platform/uikit/GestureRecognizerDelegate.h"
#include "platform/uikit/View.h"
#include "platform/web/WebViewDelegate.h"

#include <QList>
#include <QVariantMap>

#include <functional>
#include <memory>

class CvBookNote;
class DigestViewNeighbor;
class QTemporaryDir;
namespace ui {
class Label;
class ScrollView;
class TapGestureRecognizer;
class WebView;
} // namespace ui

class DigestView : public ui::View, public ui::GestureRecognizerDelegate, public ui::WebViewDelegate
{
public:
    // Clicks this close to the left or right edge (points) page to the neighbouring card.
    static constexpr qreal kPagingEdge = 54;
    // Titles are cut to this many characters.
    static constexpr int kMaxTitleLength = 250;
    static const QString kLastTitleFirstKey; // "corvane_lasttitlefirst"

    // `miniMode`: the compact body used inside the card editor.
    DigestView(const QRectF &frame, bool miniMode);
    ~DigestView() override;

    bool miniMode() const { return m_miniMode; }
    const QList<std::shared_ptr<CvBookNote>> &notes() const { return m_notes; }
    void setNotes(const QList<std::shared_ptr<CvBookNote>> &notes) { m_notes = notes; }
    // The first note, null without notes.
    std::shared_ptr<CvBookNote> firstNote() const { return m_notes.isEmpty() ? nullptr : m_notes.first(); }
    // Renders the notes again.
    void refresh();
    int renderCount() const { return m_renderCount; }
    // The page of the last render (empty without a web view or a note).
    const QString &pageHtml() const { return m_pageHtml; }
    // The web view showing the page; null without the web set-up.
    ui::WebView *webView() const { return m_webView.get(); }
    // The scroll view of the rendered content; null without a web view.
    ui::ScrollView *innerScrollView() const;

    // The page a card shows for `note`: its HTML (pictures written into `folder`) cleaned of
    // scripts, event attributes and outside references, in a document of the theme's text colour.
    static QString cardPage(const CvBookNote &note, const QString &folder);

    DigestViewNeighbor *neighborDelegate() const { return m_neighbor; }
    // Not owned; the neighbour clears it (null) before it goes.
    void setNeighborDelegate(DigestViewNeighbor *neighbor) { m_neighbor = neighbor; }

    // True while the card edits text in place (a title). Stand-in state that tests set.
    bool writing() const { return m_writing; }
    void setWriting(bool writing) { m_writing = writing; }
    // Ends in-place editing: clears the writing state.
    void editOver();

    // The card's editing requests. addText and openTextNoteEditor reach the installed text comment
    // handler with the first note and the comment index (-1: a new comment); addAudio, addImage and
    // addPaint are recorded until their editors exist.
    void addText(ui::View *anchor);
    void openTextNoteEditor(const QVariantMap &subNote);
    // Retypes the note's title over titleRect (through the installed title editor; writing until
    // editOver).
    void editNoteTitle(const std::shared_ptr<CvBookNote> &note);
    void addAudio(ui::View *anchor);
    void addImage(ui::View *anchor);
    void addPaint(ui::View *anchor);

    // Stores an edited title: nothing when it equals the note's or both are empty; otherwise line
    // breaks removed, trimmed and cut to kMaxTitleLength, in the undo step "changeTitle" with the
    // note's date, then the card renders again. A first title on a note without comments sets
    // corvane_lasttitlefirst.
    void setNoteTitle(const QString &text, const std::shared_ptr<CvBookNote> &note);
    // Stores an edited excerpt: nothing when it equals the note's or both are empty; an empty text
    // keeps the excerpt and only dates the note.
    void setNoteHighlight(const QString &text, const std::shared_ptr<CvBookNote> &note);

    using TextCommentHandler = std::function<void(const std::shared_ptr<CvBookNote> &note, int index)>;
    static void setTextCommentHandler(TextCommentHandler handler);
    // Opens the title editor over `rect` (card coordinates) for the note's title, or its excerpt
    // with `highlightMode`; the note editing side installs it.
    using TitleEditHandler = std::function<void(
        DigestView &card, const std::shared_ptr<CvBookNote> &note, const QRectF &rect, bool highlightMode)>;
    static void setTitleEditHandler(TitleEditHandler handler);
    // Where the card shows the first note's title, in its own coordinates.
    QRectF titleRect() const;

    void layoutSubviews() override;

    // GestureRecognizerDelegate: the paging tap takes only touches near the edges.
    bool gestureRecognizerShouldReceiveTouch(ui::GestureRecognizer *recognizer, ui::Touch *touch) override;
    // WebViewDelegate: the card's own loads only; links in a note never navigate the card.
    bool webViewShouldStartLoad(ui::WebView *view, const QUrl &url, ui::WebNavigationType type) override;
    bool webViewMenuWillShow(ui::WebView *view, const QRectF &target) override { return false; }

    const DigestViewStyle &style() const { return m_style; }

private:
    void handleEdgeTap(ui::GestureRecognizer &recognizer);
    // The card's private folder, made on first use; empty when it cannot be made.
    QString folder();
    void renderLabel(const std::shared_ptr<CvBookNote> &note);

    const DigestViewStyle m_style;
    bool m_miniMode;
    bool m_writing = false;
    int m_renderCount = 0;
    QList<std::shared_ptr<CvBookNote>> m_notes;
    DigestViewNeighbor *m_neighbor = nullptr;
    std::shared_ptr<ui::Label> m_label;
    std::shared_ptr<ui::WebView> m_webView;
    std::shared_ptr<ui::TapGestureRecognizer> m_edgeTap;
    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_pageHtml;
};
