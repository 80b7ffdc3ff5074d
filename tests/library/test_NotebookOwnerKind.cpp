// Where a notebook stands against the signed-in accounts: the owner kind and whether it lives in
// the signed-in note-service account.
#include "library/NotebookOwnerKind.h"
#include "model/AppStoreServices.h"
#include "model/CorvaneSchema.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/DropboxSyncManager.h"
#include "model/EverNoteSyncManager.h"
#include "platform/store/Context.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>

namespace {

// Plays the signed-in note-service account. userInfo() reads the two public fields at each call,
// so a case changes the user by assigning them, with no sign-in step.
class OwnerNoteService : public EverNoteSyncManager
{
public:
    std::optional<QVariantMap> userInfo() const override
    {
        // An empty name means nobody is signed in, and the answer is then no map at all rather
        // than a map with an empty username.
        if (name.isEmpty())
            return std::nullopt;
        return QVariantMap { { "username", name }, { "ischina", ischina } };
    }
    QString name;
    bool ischina = false;
};

class NotebookOwner : public testing::Test
{
protected:
    void SetUp() override
    {
        AppStoreServices::setCurrent(&m_services);
        m_services.setDropboxSyncManager(&m_dropbox);
        m_services.setEvernoteSyncManager(&m_evernote);
    }
    // The global pointer is cleared before the fixture's members are destroyed, so nothing can
    // reach the services through it after they are gone.
    void TearDown() override { AppStoreServices::setCurrent(nullptr); }

    // Inserts a fresh topic into the main context and sets the four attributes the cases vary. It
    // is not saved.
    std::shared_ptr<CvTopic> notebook(
        const QVariant &author, bool ischina, bool islink, const QVariant &syncmode)
    {
        auto topic = store::recordCast<CvTopic>(
            CvModelTool::sharedInstance()->managedObjectContext()->insertNewObject(entity::kTopic));
        topic->setValue(attr::kAuthor, author);
        topic->setValue(attr::kIschina, ischina);
        topic->setValue(attr::kIslink, islink);
        topic->setValue(attr::kSyncmode, syncmode);
        return topic;
    }

    AppStoreServices m_services { QString::fromStdString(vltest::makeTempDir("ownerkind")) };
    DropboxSyncManager m_dropbox;
    OwnerNoteService m_evernote;
};

} // namespace

TEST_F(NotebookOwner, KindAndAccountFollowTheSignedInUsers)
{
    struct Case
    {
        const char *why;
        QString dropbox;
        QString user;
        bool userChina;
        QVariant author;
        bool ischina;
        bool islink;
        QVariant syncmode;
        int kind;
        bool inAccount;
    };
    // The signed-in region is false in all rows, so a row with ischina true is the other region.
    // There "ann" against "ann" gives kind 2, and the link flag alone turns it into kind 0 and in
    // the account.
    const Case cases[] = {
        { "a linked Dropbox account makes every notebook 0", "db", "ann", false, "bob", false, false, 0, 0,
            false },
        { "nobody signed in: 1, also without an author", {}, {}, false, {}, false, false, 0, 1, false },
        { "no author", {}, "ann", false, {}, false, false, 0, 0, false },
        { "the user's own", {}, "ann", false, "ann", false, false, 0, 0, true },
        { "the same name in another region", {}, "ann", false, "ann", true, false, 0, 2, false },
        { "the same name in another region, linked", {}, "ann", false, "ann", true, true, 0, 0, true },
        { "another user's linked notebook in mode 2", {}, "ann", false, "bob", false, true, 2, 0, true },
        { "local only is never in the account", {}, "ann", false, "ann", false, false, 1, 0, false },
        { "another user's, not linked", {}, "ann", false, "bob", false, false, 0, 2, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // Both accounts are set anew in each pass. The null string in the later rows has to undo
        // the link of the first one, otherwise they would all give kind 0.
        m_dropbox.linkAccountForTesting(c.dropbox);
        m_evernote.name = c.user;
        m_evernote.ischina = c.userChina;
        const auto topic = notebook(c.author, c.ischina, c.islink, c.syncmode);
        EXPECT_EQ(NotebookOwnerKind(*topic), c.kind);
        EXPECT_EQ(NotebookInEvernoteAccount(*topic), c.inAccount);
    }
}
