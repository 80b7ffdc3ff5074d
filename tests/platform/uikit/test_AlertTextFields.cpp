// Alert text fields: field views in the alert; the texts reach the handler once, at the close, and
// are not kept after it.
#include "platform/uikit/AlertController.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/HostWidget.h"
#include "platform/uikit/TextField.h"
#include "platform/uikit/Window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTextEdit>
#include <gtest/gtest.h>

using namespace ui;

// Closes the alert twice per case and looks at what the handlers heard. Closing with -1 still
// hands over the texts, with -1 as the index, so a handler must look at the index before it uses
// them.
TEST(AlertTextFields, TwoTextsArriveOnceAndAreForgotten)
{
    struct Case
    {
        const char *why;
        int button; // -1: closed without a button
    };
    const Case cases[] = {
        { "a button closes the alert", 1 },
        { "closed without a button", -1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        auto window = std::make_shared<Window>(QRectF(0, 0, 800, 600));
        auto alert = AlertController::alertControllerWithTitle("Sign in", {});
        ASSERT_TRUE(alert->addTextField(AlertController::TextFieldStyle::Plain, "Name"));
        ASSERT_TRUE(alert->addTextField(AlertController::TextFieldStyle::Secure, "Password"));
        EXPECT_FALSE(alert->addTextField(AlertController::TextFieldStyle::Plain)) << "two at most";
        alert->addAction({ "Cancel", AlertController::ActionStyle::Cancel, {} });
        alert->addAction({ "OK", AlertController::ActionStyle::Default, {} });
        // Calls are collected in lists rather than kept as a last value, so a second delivery
        // would show as an extra entry. The order list is shared by both handlers and gives their
        // sequence.
        std::vector<std::pair<int, QStringList>> received;
        std::vector<std::string> order;
        alert->setTextHandler([&](int index, const QStringList &texts) {
            received.push_back({ index, texts });
            order.push_back("texts");
        });
        alert->setTapHandler([&](int) { order.push_back("tap"); });
        ASSERT_TRUE(alert->showInWindow(window.get()));
        alert->setTextFieldText(0, "ada");
        alert->setTextFieldText(1, "s3cret");
        alert->dismissWithButtonIndex(c.button);
        alert->dismissWithButtonIndex(c.button); // already closed: nothing more
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0].first, c.button);
        EXPECT_EQ(received[0].second, (QStringList { "ada", "s3cret" }));
        // The text handler runs first, so a tap handler can rely on texts stored by it. A second
        // round from the repeated dismissal would leave four entries here.
        EXPECT_EQ(order, (std::vector<std::string> { "texts", "tap" }));
        EXPECT_TRUE(alert->textFieldText(1).isEmpty()) << "the secure text is not kept after the close";
        EXPECT_TRUE(alert->textFieldText(0).isEmpty());
    }
}

// Covers the way out that reports nothing: dismissPresentations closes the alert without the text
// handler, unlike dismissWithButtonIndex(-1), yet the texts are wiped all the same.
TEST(AlertTextFields, ClosingWindowDropsTheTextsWithoutTheHandler)
{
    auto window = std::make_shared<Window>(QRectF(0, 0, 800, 600));
    auto alert = AlertController::alertControllerWithTitle("Sign in", {});
    alert->addTextField(AlertController::TextFieldStyle::Secure);
    int calls = 0;
    alert->setTextHandler([&](int, const QStringList &) { ++calls; });
    ASSERT_TRUE(alert->showInWindow(window.get()));
    alert->setTextFieldText(0, "s3cret");
    EXPECT_FALSE(alert->addTextField(AlertController::TextFieldStyle::Plain)) << "not while shown";
    window->dismissPresentations();
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(alert->textFieldText(0).isEmpty());
}

namespace {
void type(QWidget *editor, const QString &text)
{
    for (const QChar c : text) {
        // The character travels in the event's text and the key code says nothing, so the editor
        // has to take the text. sendEvent delivers before it returns, so the result can be checked
        // straight after the loop.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(editor, &press);
    }
}

// Editors still alive (retired ones are gone once deferred deletions ran).
int liveEditors(QWidget &host)
{
    // Widgets given to deleteLater stay children of the host until their deferred deletion is
    // handled, so without this line a retired editor would still be counted. The null receiver
    // means the flush is not limited to one object.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return int(host.findChildren<QTextEdit *>().size() + host.findChildren<QLineEdit *>().size());
}
} // namespace

TEST(AlertTextFields, TypedTextsReachTheHandlerOnceThroughTheFieldViews)
{
    // A HostWidget is used here because the typing goes to real Qt editor widgets, which
    // liveEditors later looks for among its children.
    HostWidget host;
    host.resize(800, 600);
    Window *window = host.window();
    auto alert = AlertController::alertControllerWithTitle("Sign in", "Your account");
    ASSERT_TRUE(alert->addTextField(AlertController::TextFieldStyle::Plain, "Name"));
    ASSERT_TRUE(alert->addTextField(AlertController::TextFieldStyle::Secure, "Password"));
    alert->addAction({ "Cancel", AlertController::ActionStyle::Cancel, {} });
    alert->addAction({ "OK", AlertController::ActionStyle::Default, {} });
    std::vector<std::pair<int, QStringList>> received;
    alert->setTextHandler([&](int index, const QStringList &texts) { received.push_back({ index, texts }); });
    ASSERT_TRUE(alert->showInWindow(window));

    TextField *name = alert->textFieldAtIndex(0);
    TextField *password = alert->textFieldAtIndex(1);
    ASSERT_TRUE(name && password);
    EXPECT_FALSE(name->isSecureTextEntry());
    EXPECT_TRUE(password->isSecureTextEntry());
    // Both fields sit in the box, one above the other, between the texts and the buttons.
    View *box = alert->alertView();
    const QRectF nameFrame = name->convertRectTo(name->bounds(), box);
    const QRectF passwordFrame = password->convertRectTo(password->bounds(), box);
    EXPECT_EQ(name->superview(), box);
    EXPECT_LT(nameFrame.bottom(), passwordFrame.top());
    EXPECT_LT(passwordFrame.bottom(), alert->buttonAtIndex(0)->frame().top());
    EXPECT_TRUE(box->bounds().contains(passwordFrame));

    EXPECT_TRUE(name->isEditing()) << "the first field takes the typing when the alert shows";
    ASSERT_TRUE(name->editorWidget());
    type(name->editorWidget(), "ada");
    // Moving on to the password ends the typing in the first field; its text has to survive that,
    // since "ada" is expected from the handler later.
    ASSERT_TRUE(password->becomeFirstResponder());
    // The cast doubles as a check that secure text is edited in a QLineEdit, and the assertion
    // after it stops the test before a null editor could be typed into.
    auto *secret = qobject_cast<QLineEdit *>(password->editorWidget());
    ASSERT_TRUE(secret);
    type(secret, "s3cret");
    EXPECT_EQ(alert->textFieldText(1), "s3cret");

    // OK through the window, as a click does; the secure field is still editing.
    const QPointF ok
        = alert->buttonAtIndex(1)->convertPointTo(alert->buttonAtIndex(1)->bounds().center(), nullptr);
    const int id = window->beginTouch(ok, 10);
    window->endTouch(id, ok, 10.05);

    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].first, 1);
    EXPECT_EQ(received[0].second, (QStringList { "ada", "s3cret" }))
        << "the secure text is read before the field leaves the window";
    EXPECT_FALSE(alert->isVisible());
    // The test still holds the alert, so its fields can be asked after the close whether they left
    // the window, stopped editing and lost their text.
    EXPECT_FALSE(password->window());
    EXPECT_FALSE(password->isEditing());
    EXPECT_TRUE(password->text().isEmpty()) << "wiped after the close";
    EXPECT_TRUE(name->text().isEmpty());
    EXPECT_EQ(liveEditors(host), 0) << "no editor keeps a copy";
    alert->dismissWithButtonIndex(1);
    EXPECT_EQ(received.size(), 1u) << "once";
}
