#pragma once
// What text fields and text views share: rich text in a QTextDocument owned by the view, drawn by
// the view itself while idle and edited by one native editor while the view is first responder.
// The editor edits that same document with the same fonts, no document margin and the text insets
// as its viewport margins, so starting or ending editing moves no glyph. Only the first responder
// has an editor: a table of many fields holds at most one.
//
// Editing, with the delegate's calls in this order: should begin, (the current first responder
// ends), did begin; per change of the text: should change (a refusal puts the text back), did
// change selection (when the selection moved), did change; a selection move alone: did change
// selection (told once the editor's event is over); should end, did end. A forced end (View::endEditing with
// force, leaving the window) skips should end. Keys reach the editor as the host's key routing gives them.
// A paste or a drop is asked about before it goes in (the selection it replaces, its whole text),
// so a refused one never touches the document; typing is asked about once the editor made it.
//
// Positions and ranges count UTF-16 units. Geometry is in the view's coordinates; ranges that
// split a character (a surrogate pair, a base and its combining marks) widen to whole characters.
// Thread contract: main thread only.
#include "platform/uikit/AttributedString.h"
#include "platform/uikit/EdgeInsets.h"
#include "platform/uikit/NativeWidgetView.h"
#include "platform/uikit/TextLayoutGeometry.h"
#include "platform/uikit/TextRange.h"

#include <QFont>
#include <QPointer>
#include <functional>
#include <memory>

class QLineEdit;
class QTextDocument;

namespace ui {

class TextEditorWidget;

class TextInputView : public NativeWidgetView
{
public:
    ~TextInputView() override;

    // ---- Text ------------------------------------------------------------------------------
    const QString &text() const { return m_text.string(); }
    void setText(const QString &text);
    // Every run carries its font and colour (the view's where the text gave none).
    const AttributedString &attributedText() const { return m_text; }
    void setAttributedText(const AttributedString &text);
    const QFont &font() const { return m_font; }
    void setFont(const QFont &font);
    const QColor &textColor() const { return m_textColor; }
    void setTextColor(const QColor &color);
    TextAlignment textAlignment() const { return m_alignment; }
    void setTextAlignment(TextAlignment alignment);
    // What typing inserts where nothing gives attributes (the font and colour by default).
    TextAttributes typingAttributes() const;
    void setTypingAttributes(const TextAttributes &attributes);
    // Rich editing: Ctrl+B, Ctrl+I, Ctrl+U switch styles; pasted rich text keeps its look.
    bool allowsEditingTextAttributes() const { return m_rich; }
    void setAllowsEditingTextAttributes(bool on);
    // A view that is not editable never gets an editor (read-only).
    bool isEditable() const { return m_editable; }
    void setEditable(bool editable);
    // Space between the bounds and the text; the document itself has no margin or padding.
    const EdgeInsets &textInsets() const { return m_insets; }
    void setTextInsets(const EdgeInsets &insets);
    // A drawing scale of the text (a zoomed canvas edits at the size the canvas shows): every font
    // size and paragraph length is shown and edited multiplied by it, while the text, its
    // attributes (font(), attributedText(), typing attributes), the selection and every range stay
    // as they are. Geometry answers (caret, rectangles, index at a point) are of the text as shown.
    // 1 by default; zero, negative and non-finite factors are refused.
    qreal fontScaleFactor() const { return m_fontScale; }
    void setFontScaleFactor(qreal factor);
    // How far the text is scrolled within the view (the view's own offset, not its bounds').
    QPointF contentOffset() const { return m_offset; }
    void setContentOffset(const QPointF &offset);

    // ---- Selection -------------------------------------------------------------------------
    // The editor's selection while editing, else the one kept for the next editing.
    TextRange selectedRange() const;
    // Clipped to the text; tells the delegate nothing.
    void setSelectedRange(const TextRange &range);
    bool isEditing() const { return m_editing; }
    // The native editor while editing, else null.
    QWidget *editorWidget() const { return widget(); }

    // ---- Geometry (view coordinates) --------------------------------------------------------
    // The caret before `position` (TextLayoutGeometry::kCaretWidth wide), the line's height.
    QRectF caretRect(int position) const;
    // One rectangle per line the range covers.
    QList<QRectF> selectionRects(const TextRange &range) const;
    QRectF boundingRect(const TextRange &range) const;
    // The character under a point (nearest line, nearest character on it) and how far the point
    // lies between that character's leading and trailing edges (0 to 1). Before the first
    // character: it, 0; past the last: the last, 1; no text: 0, 0.
    int indexAtPoint(const QPointF &point, qreal *fraction = nullptr) const;
    // Where the text container's origin lies in the view (insets, centring, offset applied).
    QPointF textContainerOrigin() const;
    // The laid-out text's extent in text container coordinates (an empty text: its empty line).
    QRectF usedRect() const;

    // ---- Responder, drawing ------------------------------------------------------------------
    bool canBecomeFirstResponder() const override { return m_editable; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    void didLoseFirstResponder() override;
    void willMoveToWindow(Window *newWindow) override;
    void drawRect(QPainter &painter, const QRectF &rect) override;
    // Text goes to a PDF as text, also while an editor shows it.
    bool drawLayerInContext(QPainter &painter) override;
    // A tap starts editing with the caret at the tap; touches stop here.
    void touchesBegan(const TouchSet &touches, Event &event) override { }
    void touchesMoved(const TouchSet &touches, Event &event) override { }
    void touchesEnded(const TouchSet &touches, Event &event) override;
    void touchesCancelled(const TouchSet &touches, Event &event) override { }

protected:
    explicit TextInputView(bool singleLine, const QRectF &frame);

    // The delegate's calls, in the order the header describes.
    virtual bool askShouldBeginEditing() { return true; }
    virtual void tellDidBeginEditing() { }
    virtual bool askShouldEndEditing() { return true; }
    virtual void tellDidEndEditing() { }
    virtual bool askShouldChangeText(const TextRange &range, const QString &replacement) { return true; }
    virtual void tellDidChangeSelection() { }
    virtual void tellDidChange() { }

    // The text area in bounds coordinates: bounds less insets (and what subclasses keep aside).
    virtual QRectF textRect() const;
    // The document's layout width: the text area's width, or unlimited for one line.
    qreal layoutWidth() const;
    // The laid-out text's natural width and height at a layout width (negative: unlimited),
    // measured on a copy so the shown layout stays.
    QSizeF textSizeForWidth(qreal width) const;
    // The shown layout's size (at layoutWidth()).
    QSizeF documentSize() const;
    // Secure entry: a line edit editor and bullets instead of the characters.
    bool isSecure() const { return m_secure; }
    void setSecure(bool secure);
    // Draws what the view shows besides its text (placeholder, buttons); the text area is given.
    virtual void drawDecorations(QPainter &painter, const QRectF &textArea) { }
    // Re-runs layout, editor placement and drawing after a change of the text's look or area.
    void textLookChanged();
    void boundsSizeChanged(const QSizeF &oldSize) override;
    // A text change made by the view itself (a clear button): the delegate hears did change only.
    void replaceAllText(const QString &text);
    // Runs for Return in a one-line editor.
    virtual void returnPressed() { }
    QRectF widgetRect() const override;

private:
    void rebuildDocument();
    void applyDocumentOptions();
    void drawText(QPainter &painter);
    void startEditor();
    void finishEditing(bool tellDelegate);
    void placeEditor();
    void documentChanged();
    // The editor's insertion gate: asks should change for a paste or drop, lets it in when allowed.
    void gateInsertion(const TextRange &range, const QString &text, const std::function<void()> &insert);
    void lineEditChanged(const QString &now);
    void noteSelection();
    void noteSelectionSoon();
    TextRange editorSelection() const;
    void setEditorSelection(const TextRange &range);
    // The geometry of the shown layout, in view coordinates.
    TextLayoutGeometry layoutGeometry() const;
    QString shownText() const;
    // The font and the text as the document holds them (scaled by the font scale factor), and the
    // document's text read back unscaled.
    QFont shownFont() const;
    AttributedString shownAttributed(const AttributedString &text) const;
    AttributedString readDocument() const;

    const bool m_singleLine;
    AttributedString m_text;
    QFont m_font;
    qreal m_fontScale = 1;
    QColor m_textColor { Qt::black };
    TextAlignment m_alignment = TextAlignment::Natural;
    TextAttributes m_typing;
    bool m_hasTyping = false;
    bool m_rich = false;
    bool m_editable = true;
    bool m_secure = false;
    EdgeInsets m_insets;
    QPointF m_offset;
    TextRange m_selection; // the last selection the delegate heard of
    // Owned here; handed to a dying editor when the view goes first (see the destructor).
    QTextDocument *m_document = nullptr;
    QPointer<QWidget> m_retired; // an editor given up but not yet deleted (it may be in use)
    bool m_editing = false;
    bool m_applying = false; // the view itself is changing the document
    // A paste or drop the delegate allowed is going in: its report is not asked about again.
    bool m_insertionAllowed = false;
    bool m_selectionCheckQueued = false;
    std::unique_ptr<QObject> m_session; // the editor's connections live as long as this
};

} // namespace ui
