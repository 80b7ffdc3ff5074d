// The reader's dictionary look-up on its own: a popover over the reader's view with the definitions of the
// local DICT server (a fake on loopback here), or a word that none is installed; dismissReference and a blank
// text close it.
#include "reader/DictionaryReferenceController.h"

#include "platform/uikit/Popover.h"
#include "platform/uikit/Window.h"
#include "reader/DictionaryLookUp.h"
#include "support/FakeDictServer.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace {

// Puts a view in a window and a look-up that presents over it. Each test sets the port itself, so
// that no look-up depends on a DICT server running on the machine.
class DictionaryReference : public ::testing::Test
{
protected:
    void SetUp() override { window->addSubview(view); }
    // Closes what a test left open while the window and the view still exist; with nothing open it
    // does nothing.
    void TearDown() override { lookUp->dismissReference(); }
    // The popover holding the reference content, null when none is shown.
    ui::Popover *shownPopover() const
    {
        const auto &content = lookUp->referenceController();
        if (!content || !content->isViewLoaded())
            return nullptr;
        // The controller is not asked for its popover; the search climbs from the content through
        // its superviews to the first one. A popover that is found but not visible counts as none.
        for (ui::View *v = content->view(); v; v = v->superview())
            if (auto *popover = dynamic_cast<ui::Popover *>(v))
                return popover->isPopoverVisible() ? popover : nullptr;
        return nullptr;
    }
    QString answerShown()
    {
        // Holds its own reference, so the controller outlives the wait even if the look-up lets go
        // of it meanwhile. Without a controller the answer is empty.
        const auto content = lookUp->referenceController();
        if (!content)
            return {};
        EXPECT_TRUE(vltest::waitUntil([&] { return !content->isLookingUp(); }, 20000));
        return content->shownText();
    }

    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(QRectF(0, 0, 800, 600));
    std::shared_ptr<ui::View> view = std::make_shared<ui::View>(window->bounds());
    // Declared last because it leans on the other two: the function looks up the view at each
    // call, and the look-up is destroyed before the view it points to.
    std::shared_ptr<DictionaryLookUp> lookUp
        = std::make_shared<DictionaryLookUp>([this] { return view.get(); });
};

TEST_F(DictionaryReference, ShowsTheDefinitionsOfTheLocalServerAtTheSelection)
{
    vltest::FakeDictServer server;
    // A DICT reply: 150 gives the number of definitions, 151 names the word, the database and its
    // description, a lone dot ends the text and 250 closes. The popover shows the description and
    // then the text, without the codes or the dot.
    server.answer = "150 1 definitions retrieved\r\n"
                    "151 \"lexicon\" gcide \"GNU Collaborative International Dictionary\"\r\n"
                    "A dictionary.\r\n.\r\n250 ok\r\n";
    lookUp->setDictionaryPort(server.port());
    lookUp->presentReference(QStringLiteral(" lexicon\n"), QRectF(300, 200, 20, 20));
    ASSERT_TRUE(shownPopover());
    // The popover opens at once and is filled later; the look-up does not hold up the main thread.
    EXPECT_TRUE(lookUp->referenceController()->isLookingUp());
    EXPECT_EQ(answerShown(), "GNU Collaborative International Dictionary\nA dictionary.");
    // value(0) gives an empty entry when nothing was received, so the check fails cleanly where
    // plain indexing would go out of range.
    EXPECT_EQ(server.commands.value(0), "DEFINE * \"lexicon\"\r\n") << "the trimmed text is looked up";

    // A weak pointer watches the first controller without keeping it alive, so expired() shows
    // that it was really destroyed and not just replaced.
    const std::weak_ptr<DictionaryReferenceController> first = lookUp->referenceController();
    lookUp->presentReference(QStringLiteral("lexicon"), QRectF(300, 200, 20, 20));
    EXPECT_TRUE(first.expired()) << "one popover at a time: the old one gave way";
    ASSERT_TRUE(shownPopover());
    answerShown();

    lookUp->dismissReference();
    EXPECT_FALSE(lookUp->referenceController());
    lookUp->dismissReference(); // nothing open: nothing happens
}

TEST_F(DictionaryReference, SaysSoWhenNoDictionaryIsInstalledOrNothingMatches)
{
    struct Case
    {
        const char *why;
        bool server;
        QString shown;
    } const cases[] = {
        { "no server on the port", false, "No dictionary is installed" },
        { "the server knows no definition", true, "No definition of \u201cxyzzy\u201d was found." },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        vltest::FakeDictServer server;
        server.answer = "552 no match\r\n";
        // Both rows have a server ready with the same reply, but the first is pointed at a closed
        // port, so its connection is refused.
        lookUp->setDictionaryPort(c.server ? server.port() : vltest::FakeDictServer::closedPort());
        lookUp->presentReference(QStringLiteral("xyzzy"), QRectF(300, 200, 20, 20));
        ASSERT_TRUE(shownPopover());
        EXPECT_TRUE(answerShown().startsWith(c.shown)) << qPrintable(answerShown());
    }
}

TEST_F(DictionaryReference, BlankTextOrNoWindowShowsNothing)
{
    vltest::FakeDictServer server;
    server.answer = "552 no match\r\n";
    lookUp->setDictionaryPort(server.port());
    lookUp->presentReference(QStringLiteral("word"), QRectF(300, 200, 20, 20));
    ASSERT_TRUE(shownPopover());
    answerShown();
    const std::weak_ptr<DictionaryReferenceController> open = lookUp->referenceController();

    // Nothing is left of this text once it is trimmed. It closes the popover that is open and does
    // not merely decline to open a new one.
    lookUp->presentReference(QStringLiteral(" \r\n\t"), QRectF(300, 200, 20, 20));
    EXPECT_FALSE(lookUp->referenceController()) << "white space closes the look-up";
    EXPECT_TRUE(open.expired());

    view->removeFromSuperview();
    lookUp->presentReference(QStringLiteral("word"), QRectF(300, 200, 20, 20));
    EXPECT_FALSE(lookUp->referenceController()) << "no window to show it in";
    // The single connection is the first look-up's. Neither the blank text nor the view without a
    // window reached the server.
    EXPECT_EQ(server.connections, 1) << "and nothing asked";
}

TEST_F(DictionaryReference, AnAnswerArrivingAfterTheLookUpClosedIsDropped)
{
    vltest::FakeDictServer server;
    server.answer = "552 no match\r\n";
    lookUp->setDictionaryPort(server.port());
    lookUp->presentReference(QStringLiteral("word"), QRectF(300, 200, 20, 20));
    // Closes without waiting for the answer, so the worker finishes its exchange for a controller
    // that no longer exists.
    lookUp->dismissReference();
    // QUIT read: the client has its answer; once its thread ends the answer waits on the main
    // thread, where it finds no controller.
    EXPECT_TRUE(vltest::waitUntil([&] { return server.commands.size() >= 2; }, 20000));
    EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(20000));
    // Runs what the worker queued for the main thread. Without this the test could end before the
    // late answer was delivered, and would prove nothing.
    QCoreApplication::processEvents();
    EXPECT_FALSE(lookUp->referenceController());
}

} // namespace
