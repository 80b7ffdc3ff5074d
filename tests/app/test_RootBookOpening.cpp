// Opening books through the root: the delayed open and its replacement, positions written to the
// book's settings, the reserved notebook of a sample import, the crash mark around the hand-over,
// the last-book defaults and the flip from the library to the workspace.
#include "RootTestSupport.h"

#include "app/RootBookOpening.h"
#include "model/CorvaneSchema.h"
#include "model/CvBook.h"
#include "model/CvBookConfig.h"
#include "platform/foundation/DelayedCalls.h"
#include "reader/BookViewController.h"

namespace {

using roottest::RootFixture;

const QString kMd5A = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString kMd5B = QStringLiteral("fedcba9876543210fedcba9876543210");
const QString kOpen = QStringLiteral("CvUIRootViewController::openBook:");
const QString kGoToItem = QStringLiteral("CvUIDetailViewController::goToItem:topicid:noteid:");
const QString kFlip = QStringLiteral("CvUIRootViewController::flipToWorkspace");

class RootBookOpeningTest : public RootFixture
{
protected:
    void SetUp() override
    {
        RootFixture::SetUp();
        for (const QString &md5 : { kMd5A, kMd5B })
            insert(QStringLiteral("Book"), { { "md5", md5 }, { "file", md5 + ".pdf" } });
    }
    std::shared_ptr<CvBookConfig> config(const QString &md5)
    {
        return CvModelTool::sharedInstance()->getBookConfigFromMd5(md5, false);
    }
};

TEST_F(RootBookOpeningTest, ALaterDelayedOpenReplacesThePendingOne)
{
    root->delayOpenBook({ { "bookmd5", kMd5A } });
    fnd::Clock::advance(500);
    root->delayOpenBook({ { "bookmd5", kMd5B } });
    fnd::Clock::advance(1000);
    const auto opened = trace.named(kOpen);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].value("bookmd5"), kMd5B);
    // The reader's own follow-ups of the open it was handed (queue widening, note line) are its.
    const auto reader = root->fDetailController->fBookViewController();
    EXPECT_EQ(fnd::DelayedCalls::pendingCount() - fnd::DelayedCalls::pendingCount(reader.get()), 0);
}

TEST_F(RootBookOpeningTest, TheDelayIsHalfASecondPerDelaytimeUnitAndOneSecondWithout)
{
    struct Case
    {
        const char *why;
        QVariantMap extra;
        int delayMs;
    };
    const Case kCases[] = {
        { "delaytime 4 waits 2 s", { { "delaytime", 4 } }, 2000 },
        { "no delaytime waits 1 s", {}, 1000 },
        { "delaytime 0 opens on the next pass", { { "delaytime", 0 } }, 0 },
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.why);
        trace.clear();
        QVariantMap info = c.extra;
        info.insert("bookmd5", kMd5A);
        root->delayOpenBook(info);
        if (c.delayMs > 0) {
            fnd::Clock::advance(c.delayMs - 1);
            EXPECT_EQ(trace.count(kOpen), 0);
        }
        fnd::Clock::advance(1);
        EXPECT_EQ(trace.count(kOpen), 1);
    }
}

TEST_F(RootBookOpeningTest, PositionsAreStoredAndPagePercentClearsTheOffsetUnlessOneIsGiven)
{
    struct Case
    {
        const char *why;
        QVariantMap info;
        QVariant page, percent, offset;
    };
    const Case kCases[] = {
        { "pagepercent alone clears the old offset", { { "pagepercent", 0.25 } }, 3, 0.25, QVariant() },
        { "pageoff applies after pagepercent", { { "pagepercent", 0.5 }, { "pageoff", 40.0 } }, 3, 0.5,
            40.0 },
        { "page alone leaves percent and offset", { { "page", 7 } }, 7, 0.1, 12.0 },
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.why);
        auto settings = CvModelTool::sharedInstance()->getBookConfigFromMd5(kMd5A);
        ASSERT_TRUE(settings);
        settings->setValue(attr::kCurrpage, 3);
        settings->setValue(attr::kCurrpagepercent, 0.1);
        settings->setValue(attr::kCurrpageoff, 12.0);
        QVariantMap info = c.info;
        info.insert("bookmd5", kMd5A);
        root->openBook(info);
        EXPECT_EQ(settings->value(attr::kCurrpage).toInt(), c.page.toInt());
        EXPECT_DOUBLE_EQ(settings->value(attr::kCurrpagepercent).toDouble(), c.percent.toDouble());
        EXPECT_EQ(settings->value(attr::kCurrpageoff).isValid(), c.offset.isValid());
        if (c.offset.isValid())
            EXPECT_DOUBLE_EQ(settings->value(attr::kCurrpageoff).toDouble(), c.offset.toDouble());
    }
}

TEST_F(RootBookOpeningTest, ARequestWithANoteKeepsTheReservedNotebookForTheNextRequestWithout)
{
    root->topicSetPending->insert(kMd5A, QStringLiteral("reserved-topic"));
    root->openBook({ { "bookmd5", kMd5A }, { "topicid", "asked-topic" }, { "noteid", "n1" } });
    root->openBook({ { "bookmd5", kMd5A }, { "topicid", "asked-topic" } });
    root->openBook({ { "bookmd5", kMd5A } });
    const auto handed = trace.named(kGoToItem);
    ASSERT_EQ(handed.size(), 3);
    EXPECT_EQ(handed[0].value("topicid"), "asked-topic") << "a note is named: no reservation taken";
    EXPECT_EQ(handed[1].value("topicid"), "reserved-topic") << "the reservation replaces the asked one";
    EXPECT_EQ(handed[2].value("topicid"), "reserved-topic") << "kept on the book as its notebook";
    EXPECT_TRUE(root->topicSetPending->isEmpty()) << "a reservation is used once";
    EXPECT_EQ(defaults().stringForKey(RootBookOpening::kLastTopicKey), "reserved-topic");
    EXPECT_EQ(defaults().stringForKey(RootBookOpening::kLastBookKey), kMd5A);
}

TEST_F(RootBookOpeningTest, TheCrashMarkNamesTheBookOnlyWhileItIsHandedOver)
{
    QString markAtHandOver;
    trace.setOnCall([&](const QString &name, const QVariantMap &) {
        if (name == kGoToItem)
            markAtHandOver = root->getBookOpening();
    });
    root->openBook({ { "bookmd5", kMd5A } });
    trace.setOnCall({});
    EXPECT_EQ(markAtHandOver, kMd5A);
    EXPECT_TRUE(root->getBookOpening().isEmpty());
    EXPECT_FALSE(defaults().objectForKey(QStringLiteral("corvane_bookopening")).isValid());
}

TEST_F(RootBookOpeningTest, OnlyAnOpenFromTheLibraryFlipsToTheWorkspace)
{
    ui::View *study = root->fRidovezuzeController->view();
    root->openBook({ { "bookmd5", kMd5A } });
    EXPECT_EQ(trace.count(kFlip), 1);
    EXPECT_FALSE(study->isHidden());
    EXPECT_TRUE(root->fShelfController->view()->clipsToBounds());
    root->openBook({ { "bookmd5", kMd5B } });
    EXPECT_EQ(trace.count(kFlip), 1) << "the workspace shows already: the book changes in place";
    EXPECT_EQ(trace.count(kGoToItem), 2);
}

TEST_F(RootBookOpeningTest, AnUnknownBookStillReachesTheWorkspaceWithoutLeavingSettingsBehind)
{
    const QString unknown = QStringLiteral("00000000000000000000000000000000");
    root->openBook({ { "bookmd5", unknown }, { "topicid", "t9" }, { "page", 4 } });
    const auto handed = trace.named(kGoToItem);
    ASSERT_EQ(handed.size(), 1);
    EXPECT_EQ(handed[0].value("topicid"), "t9");
    EXPECT_FALSE(config(unknown)) << "no orphan settings row for a book the library lacks";
    EXPECT_TRUE(root->getBookOpening().isEmpty());
}

} // namespace
