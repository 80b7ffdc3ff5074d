// Alert text fields: the texts reach the handler once, at the close, and are not kept after it.
#include "platform/uikit/AlertController.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Window.h"

#include <gtest/gtest.h>

using namespace ui;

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
        EXPECT_EQ(order, (std::vector<std::string> { "texts", "tap" }));
        EXPECT_TRUE(alert->textFieldText(1).isEmpty()) << "the secure text is not kept after the close";
        EXPECT_TRUE(alert->textFieldText(0).isEmpty());
    }
}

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
