/*
 * Turns a plain QTextEdit into the editor for a text view and filters what reaches it. Key events
 * meet styleKey twice, once as a shortcut override in event() to claim the key and once in
 * keyPressEvent to act on it; other keys go on to the base class. Pastes and drops are first
 * reduced to what the mode allows, then insertThroughGate lets the gate decide whether they reach
 * the document.
 */
#include "platform/uikit/TextEditorWidget.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocumentFragment>

namespace ui {

TextEditorWidget::TextEditorWidget(bool singleLine, QWidget *parent)
    : QTextEdit(parent)
    , m_singleLine(singleLine)
{
    setFrameStyle(QFrame::NoFrame);
    setAcceptRichText(false);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    setPalette(pal);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (singleLine) {
        setLineWrapMode(QTextEdit::NoWrap);
        setTabChangesFocus(true);
    }
}

void TextEditorWidget::setTextMargins(const QMargins &margins)
{
    if (viewportMargins() != margins)
        setViewportMargins(margins);
}

void TextEditorWidget::setRichEditing(bool on)
{
    m_rich = on;
    // A one-line editor takes plain text from pastes even with rich editing on; only the style
    // keys work there.
    setAcceptRichText(on && !m_singleLine);
}

bool TextEditorWidget::styleKey(const QKeyEvent *event, Style *style) const
{
    // The keypad flag is masked out and the rest must be exactly Ctrl, so Ctrl+Shift+B is left to
    // others.
    if (!m_rich || (event->modifiers() & ~Qt::KeypadModifier) != Qt::ControlModifier)
        return false;
    switch (event->key()) {
    case Qt::Key_B:
        *style = Style::Bold;
        return true;
    case Qt::Key_I:
        *style = Style::Italic;
        return true;
    case Qt::Key_U:
        *style = Style::Underline;
        return true;
    default:
        return false;
    }
}

void TextEditorWidget::toggleStyle(Style style)
{
    // The switch follows the first selected character (or the typing format), as menus do.
    QTextCursor c = textCursor();
    QTextCharFormat now = c.hasSelection() ? [&] {
        QTextCursor first(document());
        // A cursor's charFormat describes the character before it, hence the + 1: for a selection
        // from 3 to 7, position 4 reads character 3. The separate cursor leaves the user's
        // selection alone.
        first.setPosition(c.selectionStart() + 1);
        return first.charFormat();
    }()
                                           : currentCharFormat();
    QTextCharFormat change;
    switch (style) {
    case Style::Bold:
        change.setFontWeight(now.fontWeight() >= QFont::Bold ? QFont::Normal : QFont::Bold);
        break;
    case Style::Italic:
        change.setFontItalic(!now.fontItalic());
        break;
    case Style::Underline:
        change.setFontUnderline(!now.fontUnderline());
        break;
    }
    // The change holds a single property, so merging keeps the font, colour and other styles of
    // each selected character.
    mergeCurrentCharFormat(change);
}

bool TextEditorWidget::event(QEvent *event)
{
    // Qt sends this event before it looks for a matching shortcut. Accepting it makes the key
    // arrive as an ordinary key press, which is where the style is switched.
    if (event->type() == QEvent::ShortcutOverride) {
        Style style;
        if (styleKey(static_cast<QKeyEvent *>(event), &style)) {
            event->accept();
            return true;
        }
    }
    return QTextEdit::event(event);
}

void TextEditorWidget::keyPressEvent(QKeyEvent *event)
{
    Style style;
    if (styleKey(event, &style)) {
        toggleStyle(style);
        event->accept();
        return;
    }
    if (m_singleLine && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        event->accept();
        if (m_onReturn)
            m_onReturn(); // may end editing and schedule this widget's deletion
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void TextEditorWidget::insertFromMimeData(const QMimeData *source)
{
    if (!source || isReadOnly())
        return;
    if (m_singleLine) {
        QString text = source->text();
        // The pair goes first so that it becomes one space: "a\r\nb" gives "a b", where replacing
        // the characters singly would give two.
        text.replace(QLatin1String("\r\n"), QLatin1String(" "));
        text.replace(u'\n', u' ');
        text.replace(u'\r', u' ');
        text.replace(QChar::ParagraphSeparator, u' ');
        text.replace(QChar::LineSeparator, u' ');
        insertThroughGate(text, [&text](QTextCursor &c) { c.insertText(text); });
        return;
    }
    // What the text edit itself would insert: rich text only where it accepts it, else the plain text.
    QTextDocumentFragment fragment;
    if (acceptRichText() && source->hasHtml())
        fragment = QTextDocumentFragment::fromHtml(source->html(), document());
    else if (const QString text = source->text(); !text.isNull())
        fragment = QTextDocumentFragment::fromPlainText(text);
    else
        return;
    // The raw text marks paragraph breaks with U+2029, but the gate is promised "\n". The fragment
    // itself keeps its formatting.
    QString plain = fragment.toRawText();
    plain.replace(QChar::ParagraphSeparator, u'\n');
    insertThroughGate(plain, [&fragment](QTextCursor &c) { c.insertFragment(fragment); });
}

void TextEditorWidget::insertThroughGate(
    const QString &text, const std::function<void(QTextCursor &)> &insert)
{
    const QTextCursor at = textCursor();
    const TextRange range { at.selectionStart(), at.selectionEnd() - at.selectionStart() };
    // The cursor is read when this runs, so the text replaces the selection of that moment. It
    // refers to the caller's insert function and text, so a gate must call it before returning and
    // must not store it.
    const auto apply = [this, &insert] {
        QTextCursor c = textCursor();
        insert(c);
        setTextCursor(c);
        ensureCursorVisible();
    };
    if (m_insertionGate)
        m_insertionGate(range, text, apply);
    else
        apply();
}

} // namespace ui
