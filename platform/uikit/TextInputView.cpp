/*
 * Keeps one text in two forms: m_text, the unscaled attributed string callers read, and
 * m_document, the scaled copy (bullets when secure) that is laid out and drawn. Setters change
 * m_text and rebuild the document from it; an edit in the native editor runs the other way,
 * through documentChanged or lineEditChanged, which ask the delegate before m_text takes it over.
 * m_applying marks the view's own writes so they are not taken for edits, and m_session holds the
 * signal connections of one editing. becomeFirstResponder creates the editor and finishEditing
 * gives it up, both keeping selection and scroll offset in step with the idle drawing.
 */
#include "platform/uikit/TextInputView.h"

#include "platform/uikit/HostWidget.h"
#include "platform/uikit/Keyboard.h"
#include "platform/uikit/SecureLineEdit.h"
#include "platform/uikit/TextEditorWidget.h"
#include "platform/uikit/TextFormats.h"
#include "platform/uikit/TextLayoutGeometry.h"
#include "platform/uikit/TextReplacement.h"
#include "platform/uikit/Touch.h"
#include "platform/uikit/Window.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <cmath>
#include <utility>

namespace ui {

namespace {
// QLineEdit keeps this many pixels between its text margins and the text.
constexpr qreal kLineEditMargin = 2;
} // namespace

// Sets up a parentless document, so its lifetime stays with this view, and lays out the empty text
// once. The layout width comes from the virtual textRect(), which during construction resolves to
// this class's version; a subclass that narrows the area takes effect from the next
// textLookChanged().
TextInputView::TextInputView(bool singleLine, const QRectF &frame)
    : NativeWidgetView(frame)
    , m_singleLine(singleLine)
    , m_font(QApplication::font())
{
    setOpaque(false);
    setContentMode(ContentMode::Redraw);
    setClipsToBounds(true);
    m_document = new QTextDocument;
    m_document->setDocumentMargin(0);
    m_document->setUndoRedoEnabled(true);
    applyDocumentOptions();
    rebuildDocument();
}

// Ends the editing without asking or telling the delegate. By now weak_from_this() no longer
// locks, so the Return handler and insertion gate held by an editor that outlives the view do
// nothing.
TextInputView::~TextInputView()
{
    if (m_editing)
        Keyboard::shared().editorEnded(this);
    // Cuts the signal connections first, since their lambdas use this view and the editor may live
    // on for a while.
    m_session.reset();
    // An editor may still be inside one of its own handlers (Return ended editing and the
    // delegate dropped this view): it goes later, and the document it shows goes with it.
    if (QWidget *editor = takeWidget()) {
        editor->deleteLater();
        m_retired = editor;
    }
    // A text edit still waiting for deletion shows the document, so it becomes the parent and
    // deletes it later. A line edit does not use the document, and m_retired is null once the
    // editor is gone; in both cases the document is deleted here.
    if (qobject_cast<QTextEdit *>(m_retired.data()))
        m_document->setParent(m_retired.data());
    else
        delete m_document;
}

// ---- Text --------------------------------------------------------------------------------------

QString TextInputView::shownText() const
{
    if (!m_secure)
        return m_text.string();
    const QStyle *style = QApplication::style();
    const QChar bullet
        = style ? QChar(style->styleHint(QStyle::SH_LineEdit_PasswordCharacter)) : QChar(0x25cf);
    // One bullet per UTF-16 unit, so positions in the bullets equal positions in m_text: a
    // surrogate pair shows as two bullets.
    return QString(m_text.length(), bullet);
}

QFont TextInputView::shownFont() const
{
    return TextFormats::scaledFont(m_font, m_fontScale);
}

AttributedString TextInputView::shownAttributed(const AttributedString &text) const
{
    return TextFormats::withFontScale(text, m_fontScale);
}

// The inverse of shownAttributed(): at a scale of 1.5 a 12 point run stands in the document as 18
// points and reads back as 12. Anything taken from the document into m_text has to pass through
// here, or sizes would grow with each edit.
AttributedString TextInputView::readDocument() const
{
    return TextFormats::withFontScale(TextFormats::read(*m_document, shownFont()), 1 / m_fontScale);
}

// Refills the document from m_text under m_applying, so that documentChanged() does not ask the
// delegate about it. The fill replaces the whole content, and with it the undo history and the
// editor's caret; callers that need the caret kept must set it again.
void TextInputView::rebuildDocument()
{
    m_applying = true;
    const AttributedString shown = m_secure ? AttributedString(shownText()) : m_text;
    TextFormats::fill(*m_document, shownAttributed(shown), shownFont(), m_textColor);
    m_applying = false;
}

// Gives the document the scaled font, alignment, wrap mode and width. It depends on the font,
// scale, alignment, insets and bounds, so a change to one of these must lead here, usually through
// textLookChanged().
void TextInputView::applyDocumentOptions()
{
    m_document->setDefaultFont(shownFont());
    QTextOption option(TextFormats::qtAlignment(m_alignment));
    option.setWrapMode(m_singleLine ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_document->setDefaultTextOption(option);
    m_document->setTextWidth(layoutWidth());
}

void TextInputView::textLookChanged()
{
    applyDocumentOptions();
    placeEditor();
    setNeedsDisplay();
    setNeedsLayout();
}

void TextInputView::boundsSizeChanged(const QSizeF &)
{
    textLookChanged();
}

void TextInputView::setText(const QString &text)
{
    TextAttributes base;
    base.font = m_font;
    base.foregroundColor = m_textColor;
    setAttributedText(AttributedString(text, base));
}

void TextInputView::setAttributedText(const AttributedString &text)
{
    // Runs without a font or colour take the view's, so the text reads back whole.
    AttributedString complete = text;
    // Filling in the font and colour comes before the comparison, because m_text holds completed
    // runs: setting the same plain text twice is then seen as no change.
    complete.modifyAttributes(0, complete.length(), [this](TextAttributes &a) {
        if (!a.font)
            a.font = m_font;
        if (!a.foregroundColor)
            a.foregroundColor = m_textColor;
    });
    if (complete == m_text)
        return;
    m_text = complete;
    rebuildDocument();
    if (auto *line = qobject_cast<QLineEdit *>(editorWidget())) {
        m_applying = true;
        line->setText(m_text.string());
        m_applying = false;
    }
    // The selection stays inside the text; while editing the caret goes to the end.
    const int n = m_text.length();
    // While idle the old selection is cut to the new text: {4, 3} in a text now 5 long becomes {4,
    // 1}, and {9, 2} becomes {5, 0}. Storing it before the editor moves also keeps the queued
    // selection check from reporting it.
    m_selection = m_editing ? TextRange { n, 0 }
                            : TextRange { std::min(m_selection.location, n),
                                  std::min(m_selection.length, n - std::min(m_selection.location, n)) };
    if (m_editing)
        setEditorSelection(m_selection);
    setNeedsDisplay();
    setNeedsLayout();
}

// Overwrites the font of the whole text, so fonts that single runs had are lost. The editor widget
// gets its font before the rebuild, as it may pass that font on to the document.
void TextInputView::setFont(const QFont &font)
{
    if (font == m_font)
        return;
    m_font = font;
    if (QWidget *e = editorWidget())
        e->setFont(shownFont());
    m_text.modifyAttributes(0, m_text.length(), [&](TextAttributes &a) { a.font = font; });
    rebuildDocument();
    textLookChanged();
}

void TextInputView::setFontScaleFactor(qreal factor)
{
    if (!std::isfinite(factor) || factor <= 0) {
        qWarning("TextInputView: font scale factor %g refused", factor);
        return;
    }
    if (factor == m_fontScale)
        return;
    // Read before the rebuild, which replaces the content under the editor's cursor. The range
    // itself needs no conversion, since scaling changes sizes and not positions.
    const TextRange selection = selectedRange();
    m_fontScale = factor;
    if (QWidget *e = editorWidget())
        e->setFont(shownFont());
    rebuildDocument();
    if (m_editing)
        setEditorSelection(selection);
    // The editor's current format holds scaled sizes, so the unscaled m_typing is applied again at
    // the new scale.
    if (m_hasTyping)
        setTypingAttributes(m_typing);
    textLookChanged();
}

void TextInputView::setTextColor(const QColor &color)
{
    if (color == m_textColor)
        return;
    m_textColor = color;
    m_text.modifyAttributes(0, m_text.length(), [&](TextAttributes &a) { a.foregroundColor = color; });
    rebuildDocument();
    setNeedsDisplay();
}

void TextInputView::setTextAlignment(TextAlignment alignment)
{
    if (alignment == m_alignment)
        return;
    m_alignment = alignment;
    textLookChanged();
}

TextAttributes TextInputView::typingAttributes() const
{
    if (m_hasTyping)
        return m_typing;
    TextAttributes a;
    a.font = m_font;
    a.foregroundColor = m_textColor;
    return a;
}

// Stores the attributes unscaled and hands a text editor the scaled format. Without such an editor
// they wait in m_typing until startEditor() applies them; a line edit takes them up when its next
// change is accepted.
void TextInputView::setTypingAttributes(const TextAttributes &attributes)
{
    m_typing = attributes;
    m_hasTyping = true;
    if (auto *e = qobject_cast<TextEditorWidget *>(editorWidget()))
        e->setCurrentCharFormat(TextFormats::charFormat(
            TextFormats::withFontScale(m_typing, m_fontScale), shownFont(), m_textColor));
}

void TextInputView::setAllowsEditingTextAttributes(bool on)
{
    m_rich = on;
    if (auto *e = qobject_cast<TextEditorWidget *>(editorWidget()))
        e->setRichEditing(on);
}

void TextInputView::setEditable(bool editable)
{
    if (editable == m_editable)
        return;
    m_editable = editable;
    if (!editable && m_editing)
        endEditing(true);
}

void TextInputView::setTextInsets(const EdgeInsets &insets)
{
    if (insets == m_insets)
        return;
    m_insets = insets;
    textLookChanged();
}

// While a text editor is open its scroll bars follow, and when a bar's value changes its signal
// writes that whole number back to m_offset: 10.6 moves the bar to 11, and the offset becomes 11.
void TextInputView::setContentOffset(const QPointF &offset)
{
    if (offset == m_offset)
        return;
    m_offset = offset;
    if (auto *e = qobject_cast<QTextEdit *>(editorWidget())) {
        e->horizontalScrollBar()->setValue(qRound(offset.x()));
        e->verticalScrollBar()->setValue(qRound(offset.y()));
    }
    setNeedsDisplay();
}

void TextInputView::setSecure(bool secure)
{
    if (secure == m_secure)
        return;
    // Must come before m_secure changes: the editor was chosen by the old value, and the text it
    // holds is either the real characters or the shared document.
    if (m_editing)
        endEditing(true); // the editor kind changes
    m_secure = secure;
    rebuildDocument();
    setNeedsDisplay();
}

// Tells of a change even when setText() finds the text equal and returns early.
void TextInputView::replaceAllText(const QString &text)
{
    setText(text);
    tellDidChange();
}

// ---- Selection ---------------------------------------------------------------------------------

TextRange TextInputView::selectedRange() const
{
    return m_editing ? editorSelection() : m_selection;
}

void TextInputView::setSelectedRange(const TextRange &range)
{
    const int n = m_text.length();
    // The start is clipped first and the length then to what is left: in a text of 5, {3, 10}
    // becomes {3, 2} and {9, 1} becomes {5, 0}.
    const int from = std::clamp(range.location, 0, n);
    const TextRange r { from, std::clamp(range.length, 0, n - from) };
    m_selection = r; // heard of already: no did change selection for it
    if (m_editing)
        setEditorSelection(r);
}

TextRange TextInputView::editorSelection() const
{
    if (auto *line = qobject_cast<QLineEdit *>(editorWidget())) {
        // Without a selection QLineEdit reports a start of -1, so the caret position stands in,
        // with length 0.
        if (line->hasSelectedText())
            return { line->selectionStart(), line->selectionLength() };
        return { line->cursorPosition(), 0 };
    }
    if (auto *e = qobject_cast<QTextEdit *>(editorWidget())) {
        const QTextCursor c = e->textCursor();
        // The start is the lower end whichever way the selection was dragged, so a TextRange does
        // not record which end the caret is on.
        return { c.selectionStart(), c.selectionEnd() - c.selectionStart() };
    }
    return m_selection;
}

void TextInputView::setEditorSelection(const TextRange &r)
{
    // Saved and restored rather than cleared, so a call made while the view is already applying a
    // change does not end that state early.
    const bool applying = m_applying;
    m_applying = true;
    if (auto *line = qobject_cast<QLineEdit *>(editorWidget())) {
        if (r.length > 0)
            line->setSelection(r.location, r.length);
        else
            line->setCursorPosition(r.location);
    } else if (auto *e = qobject_cast<QTextEdit *>(editorWidget())) {
        QTextCursor c(m_document);
        // characterCount() includes the document's final paragraph separator, so the last valid
        // position is one less: "abc" counts 4 and allows 0 to 3, an empty document counts 1 and
        // allows 0.
        c.setPosition(std::min(r.location, m_document->characterCount() - 1));
        c.setPosition(std::min(r.end(), m_document->characterCount() - 1), QTextCursor::KeepAnchor);
        e->setTextCursor(c);
    }
    m_applying = applying;
}

void TextInputView::noteSelectionSoon()
{
    // Editors move the caret before they report the text change that moved it: the check waits
    // for the change's own report, which tells the selection after should change.
    if (m_selectionCheckQueued || !m_session)
        return;
    // Several caret and selection signals from one event are folded into a single check. The
    // session is the call's context object, so a check still waiting when editing ends is dropped
    // with it.
    m_selectionCheckQueued = true;
    QMetaObject::invokeMethod(
        m_session.get(),
        [this] {
            m_selectionCheckQueued = false;
            noteSelection();
        },
        Qt::QueuedConnection);
}

// Tells the delegate only when the selection differs from the last one recorded. m_selection is
// updated before the call, so a check that was queued for the same move finds nothing new, and
// selections the view set itself stay silent.
void TextInputView::noteSelection()
{
    if (!m_editing || m_applying)
        return;
    const TextRange r = editorSelection();
    if (r == m_selection)
        return;
    m_selection = r;
    tellDidChangeSelection();
}

// ---- Editing -----------------------------------------------------------------------------------

QRectF TextInputView::widgetRect() const
{
    return bounds();
}

void TextInputView::placeEditor()
{
    QWidget *w = editorWidget();
    if (!w)
        return;
    const QRectF wr = widgetRect(), tr = textRect();
    // Adding m_offset takes the scroll back out of the origin: the editor scrolls with its own
    // bars, and counting the offset in the margins too would shift the text twice.
    const QPointF origin = textContainerOrigin() + m_offset;
    if (auto *line = qobject_cast<QLineEdit *>(w)) {
        line->setTextMargins(QMargins(qRound(tr.left() - wr.left()), qRound(tr.top() - wr.top()),
            qRound(wr.right() - tr.right()), qRound(wr.bottom() - tr.bottom())));
        return;
    }
    auto *e = static_cast<TextEditorWidget *>(w);
    const int top = qRound(origin.y() - wr.top());
    // For one line the bottom margin leaves the viewport just the height of the text. In a view 30
    // high with a text of 17 and no insets, the origin lies at 6, the bottom margin is floor(30 -
    // 6 - 17) = 7, and 17 remain. A text taller than the view gives a negative value, raised to 0
    // below.
    const int bottom = m_singleLine ? int(std::floor(wr.bottom() - origin.y() - m_document->size().height()))
                                    : qRound(wr.bottom() - tr.bottom());
    e->setTextMargins(
        QMargins(qRound(origin.x() - wr.left()), top, qRound(wr.right() - tr.right()), std::max(0, bottom)));
}

void TextInputView::startEditor()
{
    // The editor is deleted later and can outlive both the editing and the view, so its handlers
    // lock this before they touch a member. They are plain callbacks, not connections, so dropping
    // m_session does not stop them; hence their checks of m_editing.
    const auto weak = weak_from_this();
    const auto onReturn = [weak, this] {
        if (weak.lock() && m_editing)
            returnPressed();
    };
    // Where the idle view shows the text: the editor shows it there too (setting its selection or
    // showing it may scroll it meanwhile).
    const QPointF offset = m_offset;
    m_session = std::make_unique<QObject>();
    QObject *session = m_session.get();
    QWidget *host = window() ? window()->hostWidget() : nullptr;
    if (m_secure) {
        auto *line = new SecureLineEdit(host);
        line->setFont(shownFont());
        line->setText(m_text.string());
        line->setAlignment(TextFormats::qtAlignment(m_alignment) | Qt::AlignVCenter);
        line->setReturnHandler(onReturn);
        setWidget(line);
        // textEdited is emitted for the user's edits and not for setText(), so the view's own
        // writes to the line edit do not come back as changes.
        QObject::connect(
            line, &QLineEdit::textEdited, session, [this](const QString &now) { lineEditChanged(now); });
        QObject::connect(line, &QLineEdit::cursorPositionChanged, session, [this] { noteSelectionSoon(); });
        QObject::connect(line, &QLineEdit::selectionChanged, session, [this] { noteSelectionSoon(); });
    } else {
        auto *e = new TextEditorWidget(m_singleLine, host);
        // The widget's font first: the editor may give the document its own font.
        e->setFont(shownFont());
        e->setDocument(m_document);
        // Applied after the handover, so the document again has the view's default font, wrap mode
        // and width, whatever the editor set while taking it.
        applyDocumentOptions();
        e->setRichEditing(m_rich);
        e->setReturnHandler(onReturn);
        e->setInsertionGate(
            [weak, this](const TextRange &range, const QString &text, const std::function<void()> &insert) {
                if (weak.lock())
                    gateInsertion(range, text, insert);
            });
        setWidget(e);
        QObject::connect(m_document, &QTextDocument::contentsChanged, session, [this] { documentChanged(); });
        QObject::connect(e, &QTextEdit::cursorPositionChanged, session, [this] { noteSelectionSoon(); });
        QObject::connect(e, &QTextEdit::selectionChanged, session, [this] { noteSelectionSoon(); });
        // The bars write their position to m_offset, so a multi-line text stays where it was
        // scrolled when the idle view draws it again.
        QObject::connect(e->horizontalScrollBar(), &QScrollBar::valueChanged, session,
            [this](int v) { m_offset.setX(v); });
        QObject::connect(
            e->verticalScrollBar(), &QScrollBar::valueChanged, session, [this](int v) { m_offset.setY(v); });
    }
    placeEditor();
    setEditorSelection(m_selection);
    // Comes after the selection is set, because moving the cursor resets the current format. With
    // a selection it is left out: setCurrentCharFormat() would restyle the selected text instead
    // of setting the format for typing.
    if (m_hasTyping && m_selection.length == 0)
        setTypingAttributes(m_typing);
    const auto scrollTo = [this](const QPointF &offset) {
        if (auto *e = qobject_cast<QTextEdit *>(editorWidget())) {
            e->horizontalScrollBar()->setValue(qRound(offset.x()));
            e->verticalScrollBar()->setValue(qRound(offset.y()));
        }
    };
    scrollTo(offset);
    if (auto *h = qobject_cast<HostWidget *>(host)) {
        h->syncNow(); // placed and shown now, so it can take focus
        // A text edit scrolls its caret into view when first shown, measured before its viewport
        // has its final size: put the text back where the idle view showed it.
        scrollTo(offset);
    }
}

// Asks the delegate, lets the current responder end, builds the editor and then makes the base
// class's call; m_editing turns true only when that succeeds. A refusal at one of these steps
// returns false and sends no did begin.
bool TextInputView::becomeFirstResponder()
{
    if (isFirstResponder())
        return true;
    if (!window() || !canBecomeFirstResponder() || !askShouldBeginEditing())
        return false;
    // Delegate calls below may drop the last outside reference to this view; the strong pointer
    // keeps it alive to the end of the call.
    const auto keep = weak_from_this().lock();
    // Lives until the function returns, so it spans the old responder's end as well as this view's
    // beginning.
    Keyboard::Handover handover;
    // The current first responder ends its editing before this one begins.
    if (Responder *current = window()->firstResponder(); current && !current->resignFirstResponder())
        return false;
    if (!window() || m_editing)
        return false; // its delegate took this view out of the window
    startEditor();
    if (!NativeWidgetView::becomeFirstResponder()) {
        m_session.reset();
        if (QWidget *w = takeWidget())
            w->deleteLater();
        return false;
    }
    // Still false while the editor was being set up, so documentChanged() ignored the reports that
    // caused.
    m_editing = true;
    // Taken back from the editor as it really stands, so that the first selection check has no
    // difference to report.
    m_selection = editorSelection();
    Keyboard::shared().editorBegan(this);
    setNeedsDisplay();
    tellDidBeginEditing();
    return true;
}

bool TextInputView::resignFirstResponder()
{
    // Asked only while this view still holds the first responder status; a refusal leaves the
    // editor and the selection untouched.
    if (m_editing && isFirstResponder() && !askShouldEndEditing())
        return false;
    const auto keep = weak_from_this().lock();
    return NativeWidgetView::resignFirstResponder(); // the window's call ends the editing
}

void TextInputView::didLoseFirstResponder()
{
    finishEditing(true);
}

void TextInputView::willMoveToWindow(Window *newWindow)
{
    // A window going away drops its first responder without telling it.
    if (m_editing && newWindow != window() && (!window() || window()->firstResponder() != this))
        finishEditing(true);
    NativeWidgetView::willMoveToWindow(newWindow);
}

void TextInputView::finishEditing(bool tellDelegate)
{
    if (!m_editing)
        return;
    // Has to be read while the editor exists; afterwards editorSelection() can only return the
    // stored value.
    m_selection = editorSelection();
    // Cleared before the editor is given up, so a nested call caused by the loss of focus returns
    // at the top and did end is told once.
    m_editing = false;
    m_insertionAllowed = false;
    m_session.reset();
    // The pending check went away with the session and cannot clear this flag itself. Left set, it
    // would block selection checks in the next editing.
    m_selectionCheckQueued = false;
    if (QWidget *w = takeWidget()) {
        // It may be inside its own key handler now (Return); it goes once that is over.
        w->clearFocus();
        w->deleteLater();
        m_retired = w;
    }
    if (m_singleLine)
        m_offset = {}; // a field shows its start again
    Keyboard::shared().editorEnded(this);
    setNeedsDisplay();
    // Last on purpose: the delegate may drop the view in this call, and no member is used after
    // it.
    if (tellDelegate)
        tellDidEndEditing();
}

void TextInputView::documentChanged()
{
    if (m_applying || !m_editing)
        return;
    // Reading the allowance also uses it up, so it covers one report and the next change is asked
    // about again.
    const bool allowed = std::exchange(m_insertionAllowed, false);
    const auto keep = weak_from_this().lock();
    const QString now = TextFormats::plainText(*m_document);
    const QString before = m_text.string();
    if (now == before) {
        // Only the look changed (a style key): nothing to ask.
        const AttributedString read = readDocument();
        if (read != m_text) {
            m_text = read;
            tellDidChange();
        }
        return;
    }
    // From here the document holds the new text and m_text the old one. The range counts in the
    // old text, while the replacement stands at the same location in the document.
    const TextReplacement change = TextReplacement::between(before, now);
    // Still the selection from before the change, because the editor's caret signals only queue a
    // check.
    const TextRange old = m_selection;
    if (!allowed && !askShouldChangeText(change.range, change.text)) {
        // Put the replaced text back with its look, and the selection where it was.
        m_applying = true;
        // If {2, 1} was replaced by "XY", positions 2 to 4 are selected and removed, and the one
        // old unit at 2 is put back from m_text with its attributes.
        QTextCursor c(m_document);
        c.setPosition(change.range.location);
        c.setPosition(change.range.location + int(change.text.size()), QTextCursor::KeepAnchor);
        c.removeSelectedText();
        TextFormats::insert(c, shownAttributed(m_text.mid(change.range.location, change.range.length)),
            shownFont(), m_textColor);
        m_applying = false;
        // The delegate may have ended editing while answering, and then there is no editor to give
        // a selection to.
        if (m_editing)
            setEditorSelection(old);
        return;
    }
    // Taken over only after the delegate agreed, so during its answer text() is still the old
    // text. The selection is then told before the change itself.
    m_text = readDocument();
    noteSelection();
    tellDidChange();
}

void TextInputView::gateInsertion(
    const TextRange &range, const QString &text, const std::function<void()> &insert)
{
    if (!m_editing)
        return; // an editor given up and not yet deleted takes nothing in
    // Inside the editor's own edit block (a drag moving text within it) the document is ahead of
    // the view's text: that change is asked about as a whole once the block ends.
    if (m_applying || TextFormats::plainText(*m_document) != m_text.string()) {
        insert();
        return;
    }
    const auto keep = weak_from_this().lock();
    // The delegate may end editing while it answers; the editor then goes and nothing goes in.
    if (!askShouldChangeText(range, text) || !m_editing)
        return;
    // Set before the insertion because documentChanged() can run inside it and must find the
    // allowance. If the insertion changes nothing, such as pasting "b" over "b", it is withdrawn
    // below; otherwise the next typed change would go in unasked.
    m_insertionAllowed = true;
    insert();
    // A drop goes in inside the editor's own edit block, reported when that block ends: the
    // allowance waits for that report unless nothing changed.
    if (TextFormats::plainText(*m_document) == m_text.string())
        m_insertionAllowed = false;
}

// The secure counterpart of documentChanged(): the line edit holds the real characters, so the
// change is compared and refused there, not in the document.
void TextInputView::lineEditChanged(const QString &now)
{
    if (m_applying || !m_editing)
        return;
    const auto keep = weak_from_this().lock();
    const QString before = m_text.string();
    const TextReplacement change = TextReplacement::between(before, now);
    const TextRange old = m_selection;
    if (!askShouldChangeText(change.range, change.text)) {
        // Null when the delegate ended editing while answering; m_text was not touched, so there
        // is nothing to put back.
        if (auto *line = qobject_cast<QLineEdit *>(editorWidget())) {
            m_applying = true;
            line->setText(before);
            m_applying = false;
            setEditorSelection(old);
        }
        return;
    }
    // A line edit carries no runs, so the whole text takes the typing attributes, not just the
    // part typed.
    m_text = AttributedString(now, typingAttributes());
    // The document is not what the line edit edits, but carets, rectangles and
    // drawLayerInContext() read it, so its bullets must match the new length.
    rebuildDocument();
    setNeedsDisplay();
    noteSelection();
    tellDidChange();
}

// ---- Geometry ----------------------------------------------------------------------------------

QRectF TextInputView::textRect() const
{
    const QRectF b = bounds();
    return b.adjusted(m_insets.left, m_insets.top, -m_insets.right, -m_insets.bottom);
}

qreal TextInputView::layoutWidth() const
{
    // Insets wider than the view would give a negative width, which means unlimited to the layout:
    // 20 wide with insets of 15 and 15 is -10, and becomes 0.
    return std::max<qreal>(0, textRect().width());
}

QPointF TextInputView::textContainerOrigin() const
{
    const QRectF r = textRect();
    QPointF origin = r.topLeft();
    // Matches the space QLineEdit adds inside its text margins, so the bullets do not jump
    // sideways when the line edit appears.
    if (m_secure)
        origin.rx() += kLineEditMargin;
    // One line is centred in the text area and floored to a whole unit: an area 30 high with a
    // text of 17 gives floor(6.5) = 6. A text taller than the area starts above it.
    if (m_singleLine)
        origin.ry() += std::floor((r.height() - m_document->size().height()) / 2);
    return origin - m_offset;
}

// Built anew for each question, so the answer follows the current layout and scroll offset; do not
// keep one across a change.
TextLayoutGeometry TextInputView::layoutGeometry() const
{
    return TextLayoutGeometry(*m_document, textContainerOrigin(), m_text.length());
}

QRectF TextInputView::caretRect(int position) const
{
    return layoutGeometry().caretRect(position);
}

QList<QRectF> TextInputView::selectionRects(const TextRange &range) const
{
    return layoutGeometry().selectionRects(range);
}

QRectF TextInputView::boundingRect(const TextRange &range) const
{
    return layoutGeometry().boundingRect(range);
}

int TextInputView::indexAtPoint(const QPointF &point, qreal *fraction) const
{
    return layoutGeometry().indexAtPoint(point, fraction);
}

QRectF TextInputView::usedRect() const
{
    return layoutGeometry().usedRect();
}

// Width, height and options are measured on a clone, since setting a width on m_document would lay
// out the shown text again. The width returned is what the lines need, which can be less than the
// one given.
QSizeF TextInputView::textSizeForWidth(qreal width) const
{
    std::unique_ptr<QTextDocument> copy(m_document->clone());
    copy->setDocumentMargin(0);
    copy->setDefaultFont(shownFont());
    copy->setDefaultTextOption(m_document->defaultTextOption());
    copy->setTextWidth(width);
    return { copy->idealWidth(), copy->size().height() };
}

QSizeF TextInputView::documentSize() const
{
    return m_document->size();
}

// ---- Drawing and touches -----------------------------------------------------------------------

void TextInputView::drawText(QPainter &painter)
{
    painter.save();
    // Clipped before translating, because textRect() is in view coordinates. Intersecting keeps
    // the clip the caller has already set.
    painter.setClipRect(textRect(), Qt::IntersectClip);
    painter.translate(textContainerOrigin());
    QAbstractTextDocumentLayout::PaintContext context;
    // Used for characters whose format has no colour. The context names no cursor or selection, so
    // neither is drawn.
    context.palette.setColor(QPalette::Text, m_textColor);
    m_document->documentLayout()->draw(&painter, context);
    painter.restore();
}

void TextInputView::drawRect(QPainter &painter, const QRectF &)
{
    drawDecorations(painter, textRect());
    // While an editor shows the text, the view under it keeps only its ground and decorations.
    if (!m_editing)
        drawText(painter);
}

// Unlike drawRect() it draws the text while editing too, since the editor is a separate widget and
// not part of this drawing. Secure text comes out as bullets, because that is what the document
// holds.
bool TextInputView::drawLayerInContext(QPainter &painter)
{
    drawDecorations(painter, textRect());
    drawText(painter);
    return true;
}

void TextInputView::touchesEnded(const TouchSet &touches, Event &)
{
    if (m_editing || !m_editable || touches.isEmpty())
        return;
    const QPointF at = touches.first()->locationInView(this);
    if (!bounds().contains(at))
        return;
    qreal fraction = 0;
    const int index = indexAtPoint(at, &fraction);
    // Past the middle of a character the caret goes after it, and after the whole of it: a tap at
    // 0.7 of a surrogate pair at 4 widens {4, 1} to {4, 2} and gives 6, where index + 1 would
    // split the pair.
    const int caret = fraction > 0.5 ? layoutGeometry().wholeCharacters({ index, 1 }).end() : index;
    const TextRange kept = m_selection;
    // Stored before the call because startEditor() passes m_selection to the new editor. If
    // editing does not start, the kept selection returns.
    m_selection = { std::min(caret, m_text.length()), 0 };
    if (!becomeFirstResponder())
        m_selection = kept;
}

} // namespace ui
