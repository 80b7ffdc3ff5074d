#pragma once
// Fresh profiles for end-to-end runs, seeded through the application's own store code before the
// application starts.
#include "support/AppRun.h"

#include "base/BookIdentity.h"
#include "model/AppStoreServices.h"
#include "model/CorvaneSchema.h"
#include "model/CvBook.h"
#include "model/CvModelTool.h"
#include "model/CvSetting.h"
#include "platform/store/Context.h"

#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>

namespace vltest {

// Opens the profile's store with the application's own store code while the application is not
// running, lets `use` change it and saves what changed.
inline void withProfileStore(const AppRun &app, const std::function<void(CvModelTool &)> &use)
{
    AppStoreServices services(app.dataFolder());
    AppStoreServices::setCurrent(&services);
    CvModelTool &tool = *CvModelTool::sharedInstance();
    use(tool);
    EXPECT_TRUE(tool.savedb());
    AppStoreServices::setCurrent(nullptr);
}

// A profile that opens one book at launch: the book (already written at `bookPath`) in one
// notebook, remembered as the last book and notebook, with the given reader layout (UI status
// "bookviewmode": 0 paged, 1 pages one under another). Answers the book's long MD5. The store is
// saved and closed again before the application starts.
inline QString seedBookInNotebook(
    AppRun &app, const QString &bookPath, const QString &topicId, const QString &topicTitle, int bookViewMode)
{
    const QString md5real = BookFileMD5(bookPath);
    EXPECT_TRUE(app.seedDefaults(
        AppRun::promptsSeen({ { "corvane_lastbookmd5", md5real }, { "corvane_lasttopicid", topicId } })));
    withProfileStore(app, [&](CvModelTool &tool) {
        auto topic = tool.managedObjectContext()->insertNewObject(entity::kTopic);
        topic->setValue(attr::kTopicid, topicId);
        topic->setValue(attr::kTitle, topicTitle);
        topic->setValue(QStringLiteral("localbookmd5"), md5real);
        auto book = store::recordCast<CvBook>(tool.managedObjectContext()->insertNewObject(entity::kBook));
        book->setMd5(md5real.left(32));
        book->setMd5long(md5real);
        book->setFile(QFileInfo(bookPath).fileName());
        book->setString(attr::kPath, QStringLiteral(""));
        book->setBookurl(bookPath);
        book->setString(attr::kCurrenttopicid, topicId);
        tool.getSetting()->setUistatus({ { "bookviewmode", bookViewMode } });
    });
    return md5real;
}

} // namespace vltest
