// Text views and fields edited through their native editor: the delegate's calls in order for
// each way the text or selection changes, and the geometry answers (ranges, glyph rectangles,
// index at a point) over the kinds of characters that split or widen.
#include "platform/uikit/HostWidget.h"
#include "platform/uikit/KeyCommand.h"
#include "platform/uikit/TextEditorWidget.h"
#include "platform/uikit/TextField.h"
#include "platform/uikit/TextView.h"
#include "support/QtPrinters.h"
#include "support/Typing.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>
#include <QTextEdit>
#include <functional>
#include <gtest/gtest.h>

using namespace ui;
using vltest::click;
using vltest::key;
using vltest::type;

namespace {

// Records every delegate call of the views it serves as one line each.
struct Recorder : TextViewDelegate, TextFieldDelegate
{
    QStringList calls;
    // Answers both kinds of should-change question. A test step that replaces it leaves the new
    // answer in force for the steps after it.
    std::function<bool(const QString &)> allowChange = [](const QString &) { return true; };
    std::function<void()> onReturn; // a field's Return
    QString name(const void *v) const { return names.value(v); }
    // Keyed by address as an untyped pointer. Register a view through the same pointer type the
    // callbacks receive, because a base class pointer may hold another address; an unknown view is
    // logged with an empty name.
    QHash<const void *, QString> names;

    void log(const void *v, const QString &what) { calls << name(v) + "." + what; }
    static QString range(const TextRange &r) { return QString("%1,%2").arg(r.location).arg(r.length); }

    // The comma operator logs the question first and then answers yes, which keeps the call in the
    // list ahead of whatever the answer sets off.
    bool textViewShouldBeginEditing(TextView *v) override { return log(v, "shouldBegin"), true; }
    void textViewDidBeginEditing(TextView *v) override { log(v, "didBegin"); }
    bool textViewShouldEndEditing(TextView *v) override { return log(v, "shouldEnd"), true; }
    void textViewDidEndEditing(TextView *v) override { log(v, "didEnd"); }
    bool textViewShouldChangeTextInRange(TextView *v, const TextRange &r, const QString &t) override
    {
        // A line break is written as a backslash and n, so that a call stays on one line and can
        // be compared with the expected text. Logging comes before allowChange, whose answer may
        // itself cause further calls.
        log(v, "shouldChange " + range(r) + " " + QString(t).replace('\n', "\\n"));
        return allowChange(t);
    }
    void textViewDidChangeSelection(TextView *v) override
    {
        // The range is read from the view during the call, so the log also proves that the view
        // already reports the new selection when the delegate hears of it.
        log(v, "selection " + range(v->selectedRange()));
    }
    void textViewDidChange(TextView *v) override { log(v, "didChange"); }

    bool textFieldShouldBeginEditing(TextField *f) override { return log(f, "shouldBegin"), true; }
    void textFieldDidBeginEditing(TextField *f) override { log(f, "didBegin"); }
    bool textFieldShouldEndEditing(TextField *f) override { return log(f, "shouldEnd"), true; }
    void textFieldDidEndEditing(TextField *f) override { log(f, "didEnd"); }
    bool textFieldShouldChangeCharactersInRange(TextField *f, const TextRange &r, const QString &t) override
    {
        log(f, "shouldChange " + range(r) + " " + t);
        return allowChange(t);
    }
    void textFieldDidChangeSelection(TextField *f) override
    {
        log(f, "selection " + range(f->selectedRange()));
    }
    void textFieldDidChange(TextField *f) override { log(f, "didChange"); }
    bool textFieldShouldReturn(TextField *f) override
    {
        log(f, "shouldReturn");
        // Runs after the log line, so the calls caused by ending editing here follow shouldReturn.
        // The test guards against an empty function, which would throw when called.
        if (onReturn)
            onReturn();
        return true;
    }
};

// A root that offers Escape as a key command ending editing, as the application's root does.
struct Root : View
{
    using View::View;
    QList<KeyCommand> keyCommands() const override
    {
        // The command captures this and so must not outlive the root. The const_cast is there
        // because keyCommands is const while ending editing is not.
        return { KeyCommand(KeyCommand::kInputEscape, 0,
            [this](const KeyCommand &) { const_cast<Root *>(this)->endEditing(true); }) };
    }
};

} // namespace

TEST(TextView, DelegateHearsEachEditInOrder)
{
    HostWidget host;
    host.resize(400, 300);
    auto root = std::make_shared<Root>(QRectF(0, 0, 400, 300));
    host.window()->addSubview(root);
    auto view = std::make_shared<TextView>(QRectF(10, 10, 300, 100));
    auto field = std::make_shared<TextField>(QRectF(10, 150, 300, 30));
    auto other = std::make_shared<TextField>(QRectF(10, 200, 300, 30));
    Recorder rec;
    rec.names = { { view.get(), "view" }, { field.get(), "field" }, { other.get(), "other" } };
    // The casts give the braced list one element type, without which the loop would not compile.
    for (const auto &v : { std::static_pointer_cast<View>(view), std::static_pointer_cast<View>(field),
             std::static_pointer_cast<View>(other) })
        root->addSubview(v);
    view->setDelegate(&rec);
    field->setDelegate(&rec);
    other->setDelegate(&rec);
    // Asks the view for its editor at the time of use: several steps end editing and begin it
    // again, so a pointer kept from an earlier step could be stale.
    const auto editor = [](TextInputView &v) { return v.editorWidget(); };

    struct Step
    {
        const char *why;
        std::function<void()> act;
        QStringList calls;
    };
    // The steps run as one session, so text, caret, focus and allowChange carry over from one to
    // the next. Inserting or moving a step shifts the ranges expected after it.
    const Step steps[] = {
        { "beginning asks, then tells", [&] { view->becomeFirstResponder(); },
            { "view.shouldBegin", "view.didBegin" } },
        { "typing asks for the change, then moves the caret, then tells", [&] { type(editor(*view), "a"); },
            { "view.shouldChange 0,0 a", "view.selection 1,0", "view.didChange" } },
        { "a paste is one change of its whole text",
            [&] {
                // The caret stands at 1 after the typed "a", so the three pasted characters are
                // asked for at 1,0 and leave the caret at 4.
                QApplication::clipboard()->setText("xyz");
                key(editor(*view), Qt::Key_V, Qt::ControlModifier, "\x16");
            },
            { "view.shouldChange 1,0 xyz", "view.selection 4,0", "view.didChange" } },
        { "a refused change leaves text and caret as they were",
            [&] {
                // Only "!" is refused, which lets the line break two steps further on still go
                // through.
                rec.allowChange = [](const QString &t) { return t != "!"; };
                type(editor(*view), "!");
            },
            { "view.shouldChange 4,0 !" } },
        { "moving the caret alone is a selection change", [&] { key(editor(*view), Qt::Key_Left); },
            { "view.selection 3,0" } },
        { "Return is asked as a line break and, allowed, types one", [&] { type(editor(*view), "\n"); },
            { "view.shouldChange 3,0 \\n", "view.selection 4,0", "view.didChange" } },
        { "Return refused by a delegate that ends editing, as the note line does",
            [&] {
                // The delegate resigns the view while the question is still open, so shouldEnd and
                // didEnd are logged before the refusal is returned. The key release is then sent
                // to the same editor pointer, so the editor has to survive its own end of editing
                // until a later deletion.
                rec.allowChange = [&](const QString &t) {
                    if (t != "\n")
                        return true;
                    view->resignFirstResponder();
                    return false;
                };
                type(editor(*view), "\n");
            },
            { "view.shouldChange 4,0 \\n", "view.shouldEnd", "view.didEnd" } },
        { "a field's Return asks should-return and types nothing",
            [&] {
                // The allowChange of the previous step still applies and would refuse a line
                // break. The field never asks it about one: Return goes to shouldReturn instead,
                // so only "h" and "i" appear as changes.
                field->becomeFirstResponder();
                type(editor(*field), "hi\n");
            },
            { "field.shouldBegin", "field.didBegin", "field.shouldChange 0,0 h", "field.selection 1,0",
                "field.didChange", "field.shouldChange 1,0 i", "field.selection 2,0", "field.didChange",
                "field.shouldReturn" } },
        { "Return with the delegate's consent to end: should-return, then the end",
            [&] {
                // Set for this one Return and cleared again after it, so that no later Return ends
                // editing by this route.
                rec.onReturn = [&] { field->resignFirstResponder(); };
                type(editor(*field), "\n");
                rec.onReturn = nullptr;
            },
            { "field.shouldReturn", "field.shouldEnd", "field.didEnd" } },
        { "Escape reaches the key command, which ends editing",
            [&] {
                // The previous step ended editing, so the field has to begin again before there is
                // an editor to receive Escape.
                field->becomeFirstResponder();
                key(editor(*field), Qt::Key_Escape, Qt::NoModifier, "\x1b");
            },
            { "field.shouldBegin", "field.didBegin", "field.shouldEnd", "field.didEnd" } },
        { "a click on plain ground keeps editing where it is",
            [&] {
                field->becomeFirstResponder();
                // The point is right of the inputs, which end at x 310, and below the last one,
                // which ends at y 230, so the click meets only the root.
                click(host, QPointF(350, 280));
            },
            { "field.shouldBegin", "field.didBegin" } },
        { "a click on another field moves editing there: it asks, the old one ends, it begins",
            [&] { click(host, QPointF(50, 215)); },
            { "other.shouldBegin", "field.shouldEnd", "field.didEnd", "other.didBegin" } },
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.why);
        rec.calls.clear();
        s.act();
        EXPECT_EQ(rec.calls, s.calls);
    }
    // The text grows from "a" to "axyz" with the paste; the caret moves left to 3 and the allowed
    // Return splits it there into "axy" and "z".
    EXPECT_EQ(view->text(), "axy\nz") << "the refused '!' and the refused second line break are gone";
    EXPECT_EQ(field->text(), "hi");
    EXPECT_TRUE(other->isEditing());
    EXPECT_FALSE(field->isEditing());
}

TEST(TextView, APasteOrDropIsAskedAboutOnceBeforeItGoesIn)
{
    struct Case
    {
        const char *why;
        bool field;
        bool drop; // dropped past the text's end instead of pasted over its selection
        bool allow;
        QString pasted;
        // A paste replaces the selected "b" of "ab", hence the range 1,1. A drop past the end
        // inserts at 2 and replaces nothing, hence 2,0.
        QString asked; // the should-change call
        QString after;
    };
    const Case cases[] = {
        { "a refused paste never reaches the document", false, false, false, "xyz", "v.shouldChange 1,1 xyz",
            "ab" },
        { "an allowed one goes in without a second question", false, false, true, "x\ny",
            "v.shouldChange 1,1 x\\ny", "ax\ny" },
        { "a field asks with its line breaks made spaces", true, false, false, "x\ny",
            "f.shouldChange 1,1 x y", "ab" },
        { "and lets them in as spaces", true, false, true, "x\ny", "f.shouldChange 1,1 x y", "ax y" },
        { "a refused drop never reaches the document", false, true, false, "xyz", "v.shouldChange 2,0 xyz",
            "ab" },
        { "an allowed drop is asked once, though its editor reports it later", false, true, true, "xyz",
            "v.shouldChange 2,0 xyz", "abxyz" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // A new host, views and recorder for each case, so that no undo step, selection or logged
        // call is left over from the one before.
        HostWidget host;
        host.resize(400, 300);
        std::shared_ptr<TextInputView> input;
        auto view = std::make_shared<TextView>(QRectF(10, 10, 300, 100));
        auto field = std::make_shared<TextField>(QRectF(10, 150, 300, 30));
        Recorder rec;
        rec.names = { { view.get(), "v" }, { field.get(), "f" } };
        view->setDelegate(&rec);
        field->setDelegate(&rec);
        input = c.field ? std::static_pointer_cast<TextInputView>(field)
                        : std::static_pointer_cast<TextInputView>(view);
        // Only the input under test joins the window; the other one exists just to keep the setup
        // the same for both kinds.
        host.window()->addSubview(input);
        input->setText("ab");
        ASSERT_TRUE(input->becomeFirstResponder());
        input->setSelectedRange({ 1, 1 });
        auto *editor = qobject_cast<QTextEdit *>(input->editorWidget());
        ASSERT_TRUE(editor);
        // Counted after the text is set and editing has begun, so any undo steps from the setup
        // are part of the baseline and a refused paste must add none.
        const int undoSteps = editor->document()->availableUndoSteps();
        QString shownWhenAsked;
        rec.allowChange = [&](const QString &) {
            // Takes the document's text at the moment of the question. An editor that inserted
            // first and took the text back on refusal would show up here, although its final text
            // would be right.
            shownWhenAsked = editor->toPlainText();
            return c.allow;
        };
        // Cleared after beginning and selecting, which are logged as well, so that the first entry
        // left is the question about the change.
        rec.calls.clear();
        if (c.drop) {
            QMimeData data;
            data.setText(c.pasted);
            // caretRect answers in the view's coordinates, so the view's origin is added to reach
            // the host's. That origin is the text view's; a drop case for the field, which lies
            // elsewhere, would need its own.
            const QRectF end = input->caretRect(2);
            // Right of the text on its line, in the editor's viewport (the view lies at 10, 10).
            const QPointF inHost = QPointF(10, 10) + end.center() + QPointF(150, 0);
            const QPoint at = editor->viewport()->mapFrom(&host, inHost.toPoint());
            // The editor takes a drop only after the drag entered and moved over it.
            QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(editor->viewport(), &enter);
            QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(editor->viewport(), &move);
            QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(editor->viewport(), &drop);
            // Lets whatever the editor queued during the drop run before the checks, so that a
            // second question asked late is counted too.
            QCoreApplication::processEvents();
        } else {
            QApplication::clipboard()->setText(c.pasted);
            key(editor, Qt::Key_V, Qt::ControlModifier, "\x16");
        }
        ASSERT_FALSE(rec.calls.isEmpty());
        EXPECT_EQ(rec.calls.first(), c.asked);
        // Counts questions of either kind over the whole action. An allowed change that asked
        // again when the editor reported it would give two.
        EXPECT_EQ(rec.calls.filter("shouldChange").size(), 1);
        EXPECT_EQ(shownWhenAsked, "ab") << "asked before it went in";
        EXPECT_EQ(input->text(), c.after);
        EXPECT_EQ(editor->toPlainText(), c.after);
        if (!c.allow) {
            EXPECT_EQ(editor->document()->availableUndoSteps(), undoSteps) << "no undo step";
            continue;
        }
        // The paste both removed the selected "b" and put in new text, yet a single undo has to
        // bring back "ab".
        key(editor, Qt::Key_Z, Qt::ControlModifier, "\x1a");
        EXPECT_EQ(input->text(), "ab") << "one undo takes it back";
    }
}

TEST(TextView, GeometryOverCharactersThatSplitOrWiden)
{
    struct Case
    {
        const char *why;
        QString text;
        // A character ends where the next begins, the last one at the text's end. For "a", an
        // emoji and "b" the text has 4 units, and the starts 0, 1, 3 give the ranges 0 to 1, 1 to
        // 3 and 3 to 4.
        QList<int> starts; // where each character begins, in UTF-16 units
    };
    const Case cases[] = {
        { "ASCII: one unit per character", "abc", { 0, 1, 2 } },
        { "a combining accent belongs to the letter before it", QString("e\u0301x"), { 0, 2 } },
        { "CJK: wide characters of one unit", QString("\u6f22\u5b57"), { 0, 1 } },
        { "an emoji is a surrogate pair: two units, one character", QString("a\U0001F600b"), { 0, 1, 3 } },
        { "empty text", "", {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        TextView view(QRectF(0, 0, 300, 100));
        view.setFont(QFont(QApplication::font().family(), 20));
        view.setText(c.text);
        const int n = int(c.text.size());
        for (int k = 0; k < c.starts.size(); ++k) {
            const int start = c.starts[k], end = k + 1 < c.starts.size() ? c.starts[k + 1] : n;
            const QRectF glyph = view.boundingRect({ start, end - start });
            ASSERT_GT(glyph.width(), 0);
            // Minus one is no possible fraction, so a call that failed to write its answer would
            // fail the next check.
            qreal fraction = -1;
            EXPECT_EQ(view.indexAtPoint(glyph.center(), &fraction), start);
            EXPECT_NEAR(fraction, 0.5, 0.15) << "the middle of the glyph";
            EXPECT_EQ(
                view.indexAtPoint(QPointF(glyph.left() + glyph.width() / 5, glyph.center().y()), &fraction),
                start);
            // The point lies a fifth of the way across, so about 0.2 is expected; the looser limit
            // leaves room for how the glyph's box and the advance are rounded.
            EXPECT_LT(fraction, 0.35);
            EXPECT_NEAR(view.caretRect(start).left(), glyph.left(), 0.5) << "the caret sits at the glyph";
            if (end - start > 1) {
                // For the emoji, start 1 and end 3, this asks for the range 2,1, the second half
                // of the pair, and expects the box of the whole range 1,2.
                EXPECT_EQ(view.boundingRect({ start + 1, end - start - 1 }), glyph)
                    << "a range that splits the character widens to all of it";
                EXPECT_EQ(view.caretRect(start + 1), view.caretRect(start)) << "no caret inside it";
            }
        }
        // Past the text's end: its last character, all the way across; no text: 0 and 0.
        const QRectF used = view.usedRect().translated(view.textContainerOrigin());
        qreal fraction = -1;
        const int past = view.indexAtPoint(QPointF(used.right() + 40, used.center().y()), &fraction);
        EXPECT_EQ(past, c.starts.isEmpty() ? 0 : c.starts.last());
        // The index alone can't tell the front of the last character from its far side. A fraction
        // of 1 says the point is past it, while an empty text has no character to be past.
        EXPECT_EQ(fraction, c.starts.isEmpty() ? 0 : 1);
        EXPECT_EQ(view.indexAtPoint(QPointF(-20, used.center().y()), &fraction), 0);
        EXPECT_EQ(fraction, 0);
        EXPECT_GT(view.caretRect(n).height(), 0) << "the end of the text has a caret, also when empty";
        if (n > 0) {
            EXPECT_NEAR(view.caretRect(n).left(), view.boundingRect({ 0, n }).right(), 0.5);
        }
        // Width tells whether there is any text; the height can't, since the empty case keeps its
        // line.
        EXPECT_EQ(view.usedRect().width() > 0, n > 0);
        EXPECT_GT(view.usedRect().height(), 0) << "an empty text still has its line";
    }
}

namespace {
// The box of the dark pixels of an image drawn black on white.
QRect inkBox(const QImage &img)
{
    // Starts as a null rectangle, which uniting ignores, so the box is that of the first dark
    // pixel and grows from there. With no dark pixel it stays empty. The threshold of 128 leaves
    // out the light edges of smoothed glyphs.
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 128)
                box |= QRect(x, y, 1, 1);
    return box;
}

QImage idleDrawing(TextInputView &v)
{
    QImage img(v.bounds().size().toSize(), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    // Calls the view's own drawing directly, so no host or native editor takes part in this
    // picture.
    v.drawRect(p, v.bounds());
    return img;
}

QImage editorDrawing(QWidget *editor)
{
    QImage img(editor->size(), QImage::Format_RGB32);
    img.fill(Qt::white);
    // Asking for children alone leaves out the widget's window background, so the white fill above
    // is what the glyphs are set against.
    editor->render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    return img;
}
} // namespace

TEST(TextView, EditingMovesNoGlyph)
{
    HostWidget host;
    host.resize(500, 400);
    auto view = std::make_shared<TextView>(QRectF(20, 20, 260, 120));
    // Insets that aren't zero make a difference visible: if only one of the two drawings applied
    // them, its ink would be shifted by 6 or 8 pixels.
    view->setTextInsets({ 8, 6, 8, 6 });
    view->setText(
        QString("Wrapped lines of text with \u6f22\u5b57 and e\u0301 in them, long enough to wrap twice"));
    auto field = std::make_shared<TextField>(QRectF(20, 200, 260, 34));
    field->setTextInsets({ 0, 7, 0, 7 });
    field->setText("A one-line field");
    auto centred = std::make_shared<TextField>(QRectF(20, 260, 260, 34));
    centred->setTextAlignment(TextAlignment::Center);
    // Centring depends on the width left for the text. If the idle drawing and the editor
    // disagreed about the room the clear button takes, the centred text would jump sideways when
    // editing began.
    centred->setClearButtonMode(TextField::ViewMode::Always);
    centred->setText("centred");
    for (const std::shared_ptr<TextInputView> &v :
        { std::static_pointer_cast<TextInputView>(view), std::static_pointer_cast<TextInputView>(field),
            std::static_pointer_cast<TextInputView>(centred) }) {
        host.window()->addSubview(v);
        // Taken before the view becomes first responder, so it shows the text as drawn with no
        // editor about.
        const QRect idle = inkBox(idleDrawing(*v));
        ASSERT_TRUE(v->becomeFirstResponder());
        host.syncNow();
        QWidget *editor = v->editorWidget();
        ASSERT_TRUE(editor);
        // The editor covers the view's text part from the view's top-left corner.
        const QRect native = inkBox(editorDrawing(editor));
        // Two empty boxes would agree on every edge, so an idle drawing without ink has to stop
        // the test here.
        ASSERT_FALSE(idle.isEmpty());
        EXPECT_LE(std::abs(native.left() - idle.left()), 1);
        EXPECT_LE(std::abs(native.top() - idle.top()), 1);
        EXPECT_LE(std::abs(native.right() - idle.right()), 1);
        EXPECT_LE(std::abs(native.bottom() - idle.bottom()), 1);
        v->resignFirstResponder();
    }
}

TEST(TextView, RichKeysSwitchStylesOnlyWhereRichEditingIsOn)
{
    HostWidget host;
    host.resize(400, 300);
    struct Commands : View
    {
        using View::View;
        QStringList ran;
        QList<KeyCommand> keyCommands() const override
        {
            // The same key as the rich view's bold, offered by the ancestor of both views. ran
            // then tells which of the two took Ctrl+B: the editor or the command.
            return { KeyCommand("b", KeyModifierCommand,
                [this](const KeyCommand &) { const_cast<Commands *>(this)->ran << "b"; }) };
        }
    };
    auto root = std::make_shared<Commands>(QRectF(0, 0, 400, 300));
    host.window()->addSubview(root);
    auto rich = std::make_shared<TextView>(QRectF(10, 10, 300, 100));
    rich->setAllowsEditingTextAttributes(true);
    auto plain = std::make_shared<TextView>(QRectF(10, 150, 300, 100));
    root->addSubview(rich);
    root->addSubview(plain);
    rich->setText("words");
    plain->setText("words");

    struct Case
    {
        const char *why;
        TextView *view;
        Qt::Key key;
        std::function<bool(const TextAttributes &)> holds;
        QStringList commands;
    };
    // The first four cases build on one another in the same view: bold goes on, italic joins it,
    // the underline comes, then bold goes off and italic has to remain. The plain view's case
    // stands alone.
    const Case cases[] = {
        { "Ctrl+B makes the selection bold", rich.get(), Qt::Key_B,
            [](const TextAttributes &a) { return a.font->bold(); }, {} },
        { "Ctrl+I makes it italic as well", rich.get(), Qt::Key_I,
            [](const TextAttributes &a) { return a.font->bold() && a.font->italic(); }, {} },
        { "Ctrl+U underlines it", rich.get(), Qt::Key_U, [](const TextAttributes &a) { return a.underline; },
            {} },
        { "Ctrl+B again takes bold off", rich.get(), Qt::Key_B,
            [](const TextAttributes &a) { return !a.font->bold() && a.font->italic(); }, {} },
        { "without rich editing the key is the key command's", plain.get(), Qt::Key_B,
            [](const TextAttributes &a) { return !a.font->bold(); }, { "b" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        root->ran.clear();
        ASSERT_TRUE(c.view->becomeFirstResponder());
        // Five units, the whole of "words", so a style that is switched applies to the entire text
        // and can leave a single run.
        c.view->setSelectedRange({ 0, 5 });
        key(c.view->editorWidget(), c.key, Qt::ControlModifier, QString(QChar(c.key & 0x1f)));
        // One run means that the text has the same style throughout; it also makes front() below
        // valid and its attributes those of the whole text.
        ASSERT_EQ(c.view->attributedText().runs().size(), 1u);
        EXPECT_TRUE(c.holds(c.view->attributedText().runs().front().attributes));
        EXPECT_EQ(root->ran, c.commands);
    }
}

TEST(TextView, DrawsItsTextIntoAPdfAsText)
{
    HostWidget host;
    host.resize(400, 300);
    auto view = std::make_shared<TextView>(QRectF(10, 10, 300, 100));
    view->setText("Text that a PDF keeps as text");
    host.window()->addSubview(view);
    // Idle comes first because the second pass leaves the view editing. The result has to be the
    // same kind of PDF both times, though a native editor shows the text in the second.
    for (const bool editing : { false, true }) {
        SCOPED_TRACE(editing ? "while an editor shows it" : "idle");
        if (editing) {
            ASSERT_TRUE(view->becomeFirstResponder());
        }
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        {
            // The inner block matters: the painter, declared last, ends before the writer goes,
            // and the document is complete in the buffer only then. Reading out.data() inside the
            // block could find it cut short.
            QPdfWriter writer(&out);
            QPainter p(&writer);
            EXPECT_TRUE(view->drawLayerInContext(p)) << "the view draws itself, not its bitmap";
        }
        const QByteArray pdf = out.data();
        // The search works on the raw bytes because a PDF's object dictionaries stand in it as
        // plain text, even where the page content is compressed.
        EXPECT_TRUE(pdf.contains("/Type /Font")) << "glyphs of a font";
        EXPECT_FALSE(pdf.contains("/Subtype /Image")) << "no picture of the text";
    }
}
