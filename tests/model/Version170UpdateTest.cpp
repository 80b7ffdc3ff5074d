/*
 * Runs Version170Update on a separate store for each application-wide mode and checks notebooks
 * and note-sync records. Mode 0 makes run return true and gives the visible notebook mode 2; mode
 * 1 returns false and leaves 0. In both cases a mode already set and a hidden notebook stay as
 * they were, a sync record gains its note's topicid, and a record without a note goes.
 */
#include "MovingTestSupport.h"

#include "model/Version170Update.h"

namespace {

class Version170 : public movingtest::MovingTest
{
};

TEST_F(Version170, ModeTable)
{
    const struct
    {
        int appMode;
        bool switches;
        int visibleMode; // of a visible notebook without mode afterwards
        const char *why;
    } kCases[] = {
        { 1, false, 0, "own-mode installs only complete the old copies" },
        { 0, true, 2, "the application-wide note-service mode moves into the notebooks" },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        // A different folder for each case keeps the first store out of the second.
        m_folder += QString::number(c.appMode);
        makeServices();
        ASSERT_TRUE(m_services->setSyncMode(c.appMode));
        insert("Topic", { { "topicid", "visible" } });
        insert("Topic", { { "topicid", "one" }, { "syncmode", 1 } });
        insert("Topic", { { "topicid", "hidden" }, { "historydate", movingtest::at(1) } });
        note("N", "visible", { { "evernoteid", "e" } });
        insert("BookNoteSync", { { "noteid", "N" } });
        insert("BookNoteSync", { { "noteid", "orphan" } });
        save();
        bool switches = false;
        modeltest::runOnThread([&] { switches = Version170Update::run(*m_services); });
        EXPECT_EQ(switches, c.switches);
        // The update worked on another thread, so the main context drops its records and reads
        // them afresh.
        main()->reset();
        EXPECT_EQ(tool()->getTopicFromId("visible")->value("syncmode").toInt(), c.visibleMode);
        EXPECT_EQ(tool()->getTopicFromId("one")->value("syncmode").toInt(), 1);
        EXPECT_FALSE(tool()->getTopicFromId("hidden")->value("syncmode").isValid());
        ASSERT_TRUE(tool()->getNoteSyncFromId("N"));
        EXPECT_EQ(tool()->getNoteSyncFromId("N")->value("topicid").toString(), "visible");
        EXPECT_FALSE(tool()->getNoteSyncFromId("orphan"));
    }
}

} // namespace
