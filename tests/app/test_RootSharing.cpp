// The root's sharing part on its own: what it publishes, and when it looks for peers.
#include "app/RootSharing.h"
#include "exchange/BonjourPicker.h"
#include "exchange/BonjourServer.h"

#include <QBuffer>
#include <gtest/gtest.h>

namespace {

TEST(RootSharingPart, StartPublishesOurServiceAndEndsAnyConnection)
{
    RootSharing sharing;
    int owner = 0;
    sharing.connection().inputStream = std::make_shared<QBuffer>();
    sharing.connection().openCount = 3;
    sharing.connection().data = "left over";
    sharing.start(&owner);
    ASSERT_TRUE(sharing.server());
    EXPECT_TRUE(sharing.server()->isRunning());
    EXPECT_EQ(sharing.server()->domain(), "local.");
    EXPECT_EQ(sharing.server()->serviceType(), "_dezizidar._tcp.");
    EXPECT_EQ(sharing.server()->delegate(), &owner);
    EXPECT_FALSE(sharing.connection().inputStream);
    EXPECT_EQ(sharing.connection().openCount, 0u);
    EXPECT_TRUE(sharing.connection().data.isEmpty());
}

TEST(RootSharingPart, ForegroundLooksForPeersOnlyUnderAPublishedName)
{
    struct Case
    {
        bool started;
        QString name;
        bool picker;
        const char *why;
    };
    const Case cases[] = {
        { false, "Ada's Mac", false, "nothing was ever started: nothing to resume" },
        { true, QString(), false, "no name yet: no finder" },
        { true, "Ada's Mac", true, "a published name starts the finder" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        RootSharing sharing;
        if (c.started) {
            sharing.start(nullptr);
            sharing.server()->setRegisteredName(c.name);
            sharing.didEnterBackground();
            EXPECT_FALSE(sharing.server()->isRunning());
        }
        sharing.willEnterForeground();
        EXPECT_EQ(bool(sharing.picker()), c.picker);
        if (c.started)
            EXPECT_TRUE(sharing.server()->isRunning());
    }
}

} // namespace
