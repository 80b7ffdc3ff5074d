// While a web view's editable element has the keyboard, the keys that end or leave editing
// (Control+Return, Control+N, Escape) still reach the window's key commands, as they do from a
// native editor, while typing and the page's own editing keys stay with the page.
#include "WebTestSupport.h"
#include "platform/uikit/HostWidget.h"
#include "platform/uikit/KeyCommand.h"
#include "platform/uikit/Window.h"
#include "platform/web/WebView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWebEngineView>
#include <gtest/gtest.h>

using namespace webtest;

namespace {

// The element holds no text at the start, so its whole content at the end is what the sent keys
// typed.
const char kEditor[] = R"HTML(<html><body>
<div id="e" contenteditable="true"></div>
</body></html>)HTML";

// Lies above the web view in the view tree and offers three key commands. A handler does nothing
// but append its name to ran, so the list shows which commands ran, in which order and how often.
struct Root : ui::View
{
    using View::View;
    QStringList ran;
    QList<ui::KeyCommand> keyCommands() const override
    {
        QList<ui::KeyCommand> out;
        // keyCommands() is const, but the handlers must append to ran later. They hold a plain
        // pointer, so the Root has to outlive the commands it hands out; here the test's shared
        // pointer keeps it until the end.
        auto *self = const_cast<Root *>(this);
        out << ui::KeyCommand(
            "\r", ui::KeyModifierCommand, [self](const ui::KeyCommand &) { self->ran << "return"; });
        out << ui::KeyCommand(
            "n", ui::KeyModifierCommand, [self](const ui::KeyCommand &) { self->ran << "n"; });
        out << ui::KeyCommand(
            ui::KeyCommand::kInputEscape, 0, [self](const ui::KeyCommand &) { self->ran << "escape"; });
        return out;
    }
};

} // namespace

TEST(WebViewKeyCommands, KeysThatEndEditingReachTheKeyCommandsFromTheFocusedPage)
{
    QTemporaryDir dir;
    ui::HostWidget host;
    host.resize(400, 300);
    host.show();
    auto root = std::make_shared<Root>(QRectF(0, 0, 400, 300));
    host.window()->addSubview(root);
    auto view = std::make_shared<ui::WebView>(QRectF(0, 0, 300, 200));
    root->addSubview(view);
    host.syncNow();
    RecordingDelegate d;
    view->setDelegate(&d);
    ASSERT_TRUE(loadAndWait(
        *view, d, [&] { view->loadHtmlString(QString::fromUtf8(kEditor), dir.filePath("e.html")); }));
    QApplication::setActiveWindow(&host);
    view->engineView()->setFocus();
    evaluate(*view, "document.getElementById('e').focus()");
    ASSERT_TRUE(waitUntil([] { return QApplication::focusWidget() != nullptr; }));
    // Focus may sit on a child widget of the engine view instead of on the view itself, so the
    // test takes whichever widget has it and sends the keys there, once it is known to belong to
    // this web view.
    QWidget *focused = QApplication::focusWidget();
    ASSERT_TRUE(view->engineView() == focused || view->engineView()->isAncestorOf(focused));

    struct Step
    {
        const char *why;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        // The list is cumulative because ran is not cleared between steps: after Control+N it must
        // be return, n. A command that runs twice, or during a later step, therefore breaks the
        // comparison.
        QStringList ran; // key commands run so far
    };
    // The text is what a keyboard would deliver. Control+N carries the control character 0x0e and
    // not the letter, though its command is declared with "n".
    const Step steps[] = {
        { "plain typing stays with the page", Qt::Key_A, Qt::NoModifier, "a", {} },
        { "Control+Return ends editing", Qt::Key_Return, Qt::ControlModifier, "\r", { "return" } },
        { "Control+N ends editing", Qt::Key_N, Qt::ControlModifier, QString(QChar(0x0e)), { "return", "n" } },
        { "Escape leaves editing", Qt::Key_Escape, Qt::NoModifier, "\x1b", { "return", "n", "escape" } },
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.why);
        QKeyEvent press(QEvent::KeyPress, s.key, s.modifiers, s.text);
        QApplication::sendEvent(focused, &press);
        QKeyEvent release(QEvent::KeyRelease, s.key, s.modifiers, s.text);
        QApplication::sendEvent(focused, &release);
        // sendEvent returns after the event has been handled, so the commands that ran are already
        // in the list and no wait is needed.
        EXPECT_EQ(root->ran, s.ran);
    }
    // The page handles input on its own time, so its text is polled. Comparing with exactly "a"
    // also shows that Return, N and Escape left nothing in the element.
    EXPECT_TRUE(waitUntil([&] {
        return evaluate(*view, "document.getElementById('e').textContent").toString() == "a";
    })) << "the typed letter reached the page, and no key command's key did";
}
