// Text fields: secure entry lets nothing of the secret out, the keyboard notices follow typing,
// and a long table of fields holds one native editor at most.
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/HostWidget.h"
#include "platform/uikit/KeyCommand.h"
#include "platform/uikit/Keyboard.h"
#include "platform/uikit/TableView.h"
#include "platform/uikit/TableViewCell.h"
#include "platform/uikit/TableViewDataSource.h"
#include "platform/uikit/TextField.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTextEdit>
#include <gtest/gtest.h>

using namespace ui;

namespace {
// sendEvent delivers at once, so the handlers have run when this returns and a test can check on
// its next line. It takes no ownership, hence the events on the stack.
void key(QWidget *w, int k, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString &text = {})
{
    QKeyEvent press(QEvent::KeyPress, k, mods, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, k, mods, text);
    QApplication::sendEvent(w, &release);
}

// One press and release per UTF-16 unit, the character carried by the event's text alone. A
// surrogate pair would arrive as two halves.
void type(QWidget *w, const QString &text)
{
    for (const QChar c : text)
        key(w, Qt::Key_unknown, Qt::NoModifier, QString(c));
}

// Editors still alive (retired ones are gone once deferred deletions ran).
int liveEditors(QWidget &host)
{
    // The table test runs no event loop between rows, so editors handed to deleteLater would still
    // be counted. A null receiver flushes deferred deletions whatever object they belong to.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Both classes count, since a secure field edits in a QLineEdit and a plain one in a
    // QTextEdit.
    return int(host.findChildren<QTextEdit *>().size() + host.findChildren<QLineEdit *>().size());
}
} // namespace

TEST(TextField, SecureEntryLetsNothingOut)
{
    HostWidget host;
    host.resize(400, 200);
    struct Root : View
    {
        using View::View;
        QStringList ran;
        QList<KeyCommand> keyCommands() const override
        {
            QList<KeyCommand> out;
            // The letters match the keys pressed below, so a key that gets past the editor to this
            // ancestor leaves a mark in ran. k stays valid after the loop because it points to a
            // string literal.
            for (const char *k : { "c", "x", "z" })
                out << KeyCommand(k, KeyModifierCommand,
                    [this, k](const KeyCommand &) { const_cast<Root *>(this)->ran << k; });
            return out;
        }
    };
    auto root = std::make_shared<Root>(QRectF(0, 0, 400, 200));
    host.window()->addSubview(root);
    auto field = std::make_shared<TextField>(QRectF(10, 10, 300, 30));
    field->setSecureTextEntry(true);
    root->addSubview(field);
    ASSERT_TRUE(field->becomeFirstResponder());
    auto *edit = qobject_cast<QLineEdit *>(field->editorWidget());
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    type(edit, "s3cret");
    EXPECT_EQ(field->text(), "s3cret") << "the handler can read what was typed";
    // Select everything first: without a selection, copy and cut would have nothing to take and
    // the loop below would prove little.
    key(edit, Qt::Key_A, Qt::ControlModifier, "\x01");
    ASSERT_EQ(edit->selectedText().size(), 6);

    QApplication::clipboard()->setText("before");
    struct Case
    {
        const char *why;
        Qt::Key key;
    };
    const Case cases[] = {
        { "copy puts nothing on the pasteboard", Qt::Key_C },
        { "cut neither copies nor deletes", Qt::Key_X },
        { "undo brings back nothing typed before", Qt::Key_Z },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // The low five bits of a letter's key code give its control character: Key_C is 0x43, so
        // the text is 0x03.
        key(edit, c.key, Qt::ControlModifier, QString(QChar(c.key & 0x1f)));
        EXPECT_EQ(QApplication::clipboard()->text(), "before");
        EXPECT_EQ(field->text(), "s3cret");
        EXPECT_TRUE(root->ran.isEmpty()) << "the refused keys run no key command either";
    }
    EXPECT_FALSE(edit->dragEnabled()) << "no drag out";
    EXPECT_EQ(edit->contextMenuPolicy(), Qt::NoContextMenu) << "no menu to copy from";

    // Idle, it draws bullets, never the characters.
    field->resignFirstResponder();
    EXPECT_EQ(field->text(), "s3cret");
    // caretRect(6) lies at the end of the text, where a point answers with the last character,
    // index 5. Fewer bullets would give a smaller index.
    EXPECT_EQ(field->indexAtPoint(field->caretRect(6).center()), 5) << "six bullets laid out";

    // Closing takes the secret away.
    field->removeFromSuperview();
    EXPECT_EQ(field->text(), "");
}

TEST(TextField, KeyboardNoticesFollowTyping)
{
    HostWidget host;
    host.resize(400, 300);
    auto a = std::make_shared<TextField>(QRectF(10, 10, 200, 30));
    auto b = std::make_shared<TextField>(QRectF(10, 60, 200, 30));
    host.window()->addSubview(a);
    host.window()->addSubview(b);
    QStringList heard;
    auto &center = fnd::NotificationCenter::defaultCenter();
    for (const QString &name :
        { Keyboard::kWillShowName, Keyboard::kDidShowName, Keyboard::kWillHideName, Keyboard::kDidHideName })
        center.addObserver(
            &heard, name, nullptr, [&heard](const fnd::Notification &n) { heard << n.name(); });

    struct Step
    {
        const char *why;
        std::function<void()> act;
        QStringList heard;
        bool showing;
    };
    const QStringList show { Keyboard::kWillShowName, Keyboard::kDidShowName };
    const QStringList hide { Keyboard::kWillHideName, Keyboard::kDidHideName };
    // The steps share the two fields and the keyboard's state, so their order matters: the second
    // types into the editor the first one opened, and the fourth resigns the field the third moved
    // to.
    const Step steps[] = {
        { "an editor taking typing shows the keyboard", [&] { a->becomeFirstResponder(); }, show, true },
        { "typing keeps it up", [&] { type(a->editorWidget(), "x"); }, {}, true },
        { "typing moving to another field keeps it up without a flicker", [&] { b->becomeFirstResponder(); },
            {}, true },
        { "the last editor resigning hides it", [&] { b->resignFirstResponder(); }, hide, false },
        { "a forced end of editing hides it",
            [&] {
                a->becomeFirstResponder();
                host.window()->endEditing(true);
            },
            show + hide, false },
        { "an editing field leaving its window hides it",
            [&] {
                b->becomeFirstResponder();
                // This takes b out of the window for good, so a step that edits b has to come
                // earlier.
                b->removeFromSuperview();
            },
            show + hide, false },
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.why);
        heard.clear();
        s.act();
        EXPECT_EQ(heard, s.heard);
        EXPECT_EQ(Keyboard::shared().isShowing(), s.showing);
    }
    // The default center outlives this test, while the observers hold a reference to the local
    // list; they have to go before it does.
    center.removeObserver(&heard);
}

TEST(TextField, ATableOfFieldsHoldsOneEditorAtMost)
{
    HostWidget host;
    host.resize(320, 480);
    struct Source : TableViewDataSource
    {
        int made = 0;
        int numberOfRowsInSection(TableView *, int) override { return 500; }
        std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView *table, const IndexPath &path) override
        {
            auto cell = table->dequeueReusableCellWithIdentifier("field");
            if (!cell) {
                cell = std::make_shared<TableViewCell>(TableViewCell::Style::Default, "field");
                auto field = std::make_shared<TextField>(QRectF(10, 5, 280, 34));
                field->setTag(7);
                cell->contentView()->addSubview(field);
                ++made;
            }
            // Set on new and reused cells alike: a reused field would otherwise still show its
            // former row's number and the "!" typed there.
            static_cast<TextField *>(cell->contentView()->viewWithTag(7))->setText(QString::number(path.row));
            return cell;
        }
    } source;
    auto table = std::make_shared<TableView>(QRectF(0, 0, 320, 480));
    table->setDataSource(&source);
    host.window()->addSubview(table);
    table->reloadData();
    table->layoutIfNeeded();
    int maxLive = 0;
    // Rows 0, 7 and so on up to 497: editing begins 72 times, and the previous row's field was the
    // last one edited.
    for (int row = 0; row < 500; row += 7) {
        table->scrollToRowAtIndexPath(IndexPath::forRow(row, 0), TableView::ScrollPosition::Middle, false);
        table->layoutIfNeeded();
        TableViewCell *cell = table->cellForRowAtIndexPath(IndexPath::forRow(row, 0));
        ASSERT_TRUE(cell);
        auto *field = static_cast<TextField *>(cell->contentView()->viewWithTag(7));
        ASSERT_TRUE(field->becomeFirstResponder());
        type(field->editorWidget(), "!");
        maxLive = std::max(maxLive, liveEditors(host));
    }
    EXPECT_EQ(maxLive, 1) << "only the first responder has an editor";
    // Without reuse, the 72 rows visited would need at least 72 cells.
    EXPECT_LT(source.made, 40) << "cells, and their fields, are reused";
    host.window()->endEditing(true);
    EXPECT_EQ(liveEditors(host), 0);
}
