#pragma once
// The rich-text web editor of a text comment: our page "CKEditor/editor.html" with Debian's
// CKEditor (instance editor1) in a web view. Its owner (the card editor, or the popover comment
// editor) puts the text to edit in with setEditText() before the page has loaded and reads the
// result back when editing ends; the controller never writes to the store.
//
// Text goes into the page as a JSON argument of the page's own function, never spliced into
// script. The page mirrors its content, dirty flag and measured sizes on every change; reads
// answer from that mirror, and until the editor in the page reported once, from the stored text.
//
// Content kinds: plain-like text holds no tag once line breaks and paragraph tags are removed;
// anything else is rich. Plain-like text enters the editor HTML-escaped with its line breaks as
// "<br/>", so its characters ("<", "&", "&lt;") come back as they went in.
//
// Typing: keys typed from the moment the editor is made until its page is ready are held
// (WebTypeAhead) and inserted at the caret once it is, in order; reads count them meanwhile. When
// ready, the editor takes the keyboard focus.
//
// States: made -> page loading (contentsLoaded false) -> loaded -> ready (the editor took the
// content and the focus, the held keys went in); a page that never loads leaves the owner its own
// text, and what was typed, on every read.
// Thread contract: main thread only.
#include "notes/comments/CommentTextEditor.h"
#include "platform/uikit/ViewController.h"
#include "platform/web/WebViewDelegate.h"

#include <QSizeF>
#include <QString>

#include <optional>

namespace ui {
class WebTypeAhead;
class WebView;
}

class NoteEditViewController : public ui::ViewController, public ui::WebViewDelegate, public CommentTextEditor
{
public:
    // The page's resource name and the width at which formulas are measured.
    static const QString kPageResource; // ":/CKEditor/editor.html"
    static constexpr qreal kMathWidth = 340;

    NoteEditViewController();
    ~NoteEditViewController() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

    ui::WebView *webEditor() const { return m_webEditor.get(); }
    bool contentsLoaded() const { return m_contentsLoaded; }
    // Whether the editor took its content and the focus, and the keys typed before went in.
    bool isReady() const;

    // The current content: the page's, else the stored text; plain-like content as plain text;
    // with what was typed before the page was ready. Stores what it answers, but for keys the page
    // has yet to get (the page loads the stored text and takes those keys on their own).
    QString editText() override;
    // The text to load (plain text or HTML); set before the page finishes loading.
    void setEditText(const QString &text) override { m_editText = text; }
    // Null for plain-like content; rich content as plain text.
    std::optional<QString> htmlPlainText() override;
    // Whether the user changed the content since it was loaded, or typed before it was.
    bool dirty();
    // The rendered size of the content in points: (W, H + 40 + H / 30) of the editing area, at a
    // width of kMathWidth when the content holds a formula.
    QSizeF htmlSize() override;
    // The keyboard goes to the editor: the web view takes the window's focus, the page's caret.
    void setFocus();
    ui::ViewController &editorController() override { return *this; }

    // HTML to plain text, after turning self-closed line breaks and paragraphs into pairs and
    // giving lists a line break before them.
    static QString processPlainText(const QString &html);
    static bool testHtmlPlain(const QString &text);
    // The HTML the editor gets for a text: plain-like text escaped with its newlines (and "<br/>"
    // tags) as "<br/>"; rich content as it is, without its newlines.
    static QString editorContent(const QString &text);
    // Whether the HTML holds a formula span (class "math-tex" in either quotes).
    static bool hasMathSpan(const QString &html);

    // WebViewDelegate.
    void webViewDidFinishLoad(ui::WebView *view) override;
    bool webViewMenuWillShow(ui::WebView *view, const QRectF &target) override { return false; }

private:
    // The content to read: the page's mirror once the editor reported, else the stored text.
    QString currentData() const;
    bool pageReady() const;
    int editorHeight() const;
    // The page's editor took its content and the focus: held keys go in.
    void editorReady();
    QString heldText() const;

    std::shared_ptr<ui::WebView> m_webEditor;
    std::unique_ptr<ui::WebTypeAhead> m_typeAhead;
    bool m_editorReady = false;
    QString m_editText;
    bool m_contentsLoaded = false;
};
