// The Cloud preferences pane in-process over the engine stand-ins: the sync mode and its restart
// alert, automatic book upload, the interval kept by both engines (and its saved default), the
// account texts and buttons through link, unlink and a finished sign-in, and indexes outside their
// tables. The defaults file is checked with python3's JSON tool after each change.
#include "DefaultsFileCheck.h"
#include "app/CloudPreferenceController.h"
#include "app/LocalizableTranslator.h"
#include "model/DropboxSyncManager.h"
#include "model/EverNoteSyncManager.h"
#include "model/SyncInterval.h"
#include "platform/foundation/UserDefaults.h"
#include "support/CallRecorder.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// The process-wide store by reference, so what the pane saves is read back here without building a
// second object.
fnd::UserDefaults &defaults()
{
    return fnd::UserDefaults::standardUserDefaults();
}

// Removes the keys rather than storing false or 0, because the tests depend on the unset state: an
// unset mode shows index 1 and unset book upload counts as on. Run before a pane is built and
// again after the test, so that no case sees the values of the one before.
void clearKeys()
{
    for (const char *key : { "corvane_useicloudsync", "corvane_disableautobooksync", "corvane_syncinterval" })
        defaults().removeObjectForKey(QString::fromLatin1(key));
}

// An Evernote engine whose sign-in can be finished by the test.
class NoteService : public EverNoteSyncManager
{
public:
    // Gives three answers: no value while signed out, an empty map for an account without a name,
    // and a map with "username" otherwise. The middle one must stay distinct from signed out, as
    // the label is then the empty form although an account exists.
    std::optional<QVariantMap> userInfo() const override
    {
        if (!signedIn)
            return std::nullopt;
        return userName.isEmpty() ? QVariantMap {} : QVariantMap { { "username", userName } };
    }
    // Keeps the block instead of running it, which leaves a gap between the click and the end of
    // the sign-in for the test to look into. The base class runs its block at once.
    void authenticateWithBlock(std::function<void()> done) override { pending = std::move(done); }
    void logout() override { signedIn = false; }
    bool signedIn = false;
    QString userName;
    // Empty until the pane asks for a sign-in. Calling an empty std::function throws, so check it
    // first.
    std::function<void()> pending;
};

// One pane with its own engines, built afresh for each case. The pane is declared last and so
// destroyed first, while the engines, the counter and the translator that its service functions
// reach through `this` still exist. Keep that order when adding members.
struct Cloud
{
    Cloud()
    {
        // Installed before the pane is built, so that texts looked up during its construction
        // already go through this translator.
        QCoreApplication::installTranslator(&strings);
        clearKeys();
        CloudPreferenceController::Services s;
        s.dropbox = [this] { return &dropbox; };
        s.evernote = [this] { return &evernote; };
        // Counts the request instead of ending the process, so the test can go on after the
        // alert's button is clicked.
        s.quit = [this] { ++quits; };
        pane = std::make_unique<CloudPreferenceController>(s);
    }
    ~Cloud()
    {
        clearKeys();
        QCoreApplication::removeTranslator(&strings);
    }
    LocalizableTranslator strings;
    DropboxSyncManager dropbox;
    NoteService evernote;
    int quits = 0;
    std::unique_ptr<CloudPreferenceController> pane;
};

} // namespace

TEST(CloudPreferenceController, SyncModeStoresItsFlagAndAlwaysShowsTheRestartAlert)
{
    struct Case
    {
        int index;
        QVariant stored; // invalid: stays unset
        int shown;
        const char *why;
    };
    const Case cases[] = {
        { 0, true, 0, "iCloud" },
        { 1, false, 1, "Dropbox & Evernote" },
        { 2, {}, 1, "outside 0-1: nothing stored, the alert still shows" },
        { -1, {}, 1, "negative: nothing stored" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        Cloud cloud;
        EXPECT_EQ(cloud.pane->databaseSyncMode(), 1) << "unset shows Dropbox & Evernote";
        cloud.pane->setDatabaseSyncMode(c.index);
        const QVariant stored = defaults().objectForKey("corvane_useicloudsync");
        // Validity is compared before the value because an invalid QVariant also converts to
        // false. Without this check, index 1 (false stored) and index 2 (nothing stored) would
        // look the same.
        EXPECT_EQ(stored.isValid(), c.stored.isValid());
        if (c.stored.isValid()) {
            EXPECT_EQ(stored.toBool(), c.stored.toBool());
        }
        // Index 2 reads back as 1: nothing was stored, so the unset reading applies. The checked
        // button has to agree with that reading and not with the index passed in.
        EXPECT_EQ(cloud.pane->databaseSyncMode(), c.shown);
        EXPECT_EQ(cloud.pane->cloudModeBtn()->checkedId(), c.shown);
        vltest::expectDefaultsFileIsJson();
        QMessageBox *alert = cloud.pane->restartAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
        // Showing the alert must not quit by itself; the count rises only with the click below.
        EXPECT_EQ(cloud.quits, 0);
        alert->buttons().at(0)->click();
        EXPECT_EQ(cloud.quits, 1) << "the button quits through the normal termination";
    }
}

TEST(CloudPreferenceController, IntervalGoesToBothEnginesAndUnknownValuesShowNever)
{
    struct Case
    {
        int index;
        double kept; // in both engines and the saved default
        int shown;
        const char *why;
    };
    const Case cases[] = {
        { 0, 120, 0, "two minutes" },
        { 2, 600, 2, "ten minutes" },
        { 3, SyncInterval::kNever, 3, "never: 0 s is kept as one year and reads back as index 3" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        Cloud cloud;
        // Clicks the real button instead of calling setSyncInterval(), so the link from the button
        // group to the engines is covered too.
        cloud.pane->intervalGroup()->button(c.index)->click();
        EXPECT_EQ(cloud.evernote.syncInterval(), c.kept);
        EXPECT_EQ(cloud.dropbox.syncInterval(), c.kept);
        EXPECT_EQ(defaults().doubleForKey("corvane_syncinterval"), c.kept);
        EXPECT_EQ(cloud.pane->syncInterval(), c.shown);
        EXPECT_EQ(cloud.pane->intervalGroup()->checkedId(), c.shown);
        vltest::expectDefaultsFileIsJson();
    }
    Cloud cloud;
    // Only the Evernote engine is changed, and the pane's answer is checked against that value.
    // The two engines now hold different intervals, 900 and kNever, so a stray write of one value
    // to both would show below.
    cloud.evernote.setSyncInterval(900); // set elsewhere
    EXPECT_EQ(cloud.pane->syncInterval(), 3) << "900 s is none of the choices";
    for (int outside : { -1, 4 }) {
        cloud.pane->setSyncInterval(outside);
        EXPECT_EQ(cloud.evernote.syncInterval(), 900) << "an index outside 0-3 changes nothing";
        EXPECT_EQ(cloud.dropbox.syncInterval(), SyncInterval::kNever);
    }
}

TEST(CloudPreferenceController, BookUploadIsStoredNegatedAndSaved)
{
    Cloud cloud;
    EXPECT_TRUE(cloud.pane->autoSyncBooks()) << "unset: on";
    EXPECT_TRUE(cloud.pane->iCloudBookBtn()->isChecked());
    // The click turns the box from on to off, and off is stored as true, since the key says that
    // the upload is disabled.
    cloud.pane->iCloudBookBtn()->click();
    EXPECT_TRUE(defaults().boolForKey("corvane_disableautobooksync"));
    vltest::expectDefaultsFileIsJson();
}

TEST(CloudPreferenceController, AccountTextsFollowLinkUnlinkAndAFinishedSignIn)
{
    Cloud cloud;
    EXPECT_EQ(cloud.pane->dropboxLabel()->text(), "Dropbox account") << "no account: the empty form";
    EXPECT_EQ(cloud.pane->dropboxBtn()->text(), "Link");
    EXPECT_EQ(cloud.pane->evernoteBtn()->text(), "Sign In");

    // Dropbox: linked (test switch), then unlinked from the pane.
    cloud.dropbox.linkAccountForTesting("ada");
    // Linking directly on the engine does not go through the pane, so the texts are brought up to
    // date by the call made when the pane shows.
    cloud.pane->viewWillAppear();
    EXPECT_EQ(cloud.pane->dropboxLabel()->text(), "Dropbox account: (ada)");
    EXPECT_EQ(cloud.pane->dropboxBtn()->text(), "Unlink");
    cloud.pane->dropboxBtn()->click();
    EXPECT_FALSE(cloud.dropbox.isAuthenticated());
    EXPECT_EQ(cloud.pane->dropboxBtn()->text(), "Unlink") << "the texts stay until the pane shows again";
    cloud.pane->viewWillAppear();
    EXPECT_EQ(cloud.pane->dropboxBtn()->text(), "Link");

    // Evernote: a sign-in that finishes later refreshes the labels.
    cloud.pane->evernoteBtn()->click();
    ASSERT_TRUE(cloud.evernote.pending);
    // The account is set before the block runs, because the refresh made by the block reads the
    // engine's state at that moment.
    cloud.evernote.signedIn = true;
    cloud.evernote.userName = "grace";
    EXPECT_EQ(cloud.pane->evernoteBtn()->text(), "Sign In") << "not before the sign-in ends";
    // No viewWillAppear() follows: the block the pane handed over must refresh the texts on its
    // own.
    cloud.evernote.pending();
    EXPECT_EQ(cloud.pane->evernoteLabel()->text(), "Evernote account: (grace)");
    EXPECT_EQ(cloud.pane->evernoteBtn()->text(), "Sign Out");
    // An account without a user name shows the empty form.
    cloud.evernote.userName.clear();
    cloud.pane->viewWillAppear();
    EXPECT_EQ(cloud.pane->evernoteLabel()->text(), "Evernote account");
}

TEST(CloudPreferenceController, TheStandInsSignNobodyInAndCallTheBlockAtOnce)
{
    DropboxSyncManager dropbox;
    EverNoteSyncManager evernote;
    // Made before the calls below, whose names it is to hold in the order they were made.
    vltest::CallRecorder calls;
    int done = 0;
    dropbox.authenticateWithBlock([&done] { ++done; });
    evernote.authenticateWithBlock([&done] { ++done; });
    // Both blocks have run by now without an event loop. A finished block does not mean an
    // account: the checks below still find nobody signed in, so callers have to ask the engine.
    EXPECT_EQ(done, 2);
    EXPECT_FALSE(dropbox.isAuthenticated());
    EXPECT_FALSE(evernote.isAuthenticated());
    EXPECT_FALSE(dropbox.userInfo());
    EXPECT_TRUE(dropbox.linkedAccounts().isEmpty());
    EXPECT_EQ(calls.names(),
        (QStringList {
            "DropboxSyncManager::authenticateWithBlock:", "EverNoteSyncManager::authenticateWithBlock:" }));
}
