// The General preferences pane in-process: each row of its settings table (stored form, what is
// announced and in which order), the values shown for unset and foreign stored values, indexes
// outside the tables, the note line refresh of the active reader on a manual clock, and the
// restart alert of forced English, which quits through the normal termination with the store
// saved. The defaults file is checked with python3's JSON tool after each change.
#include "DefaultsFileCheck.h"
#include "LaunchedApp.h"
#include "app/AppDelegate.h"
#include "app/AppMenuBar.h"
#include "app/GeneralPreferenceController.h"
#include "app/LocalizableTranslator.h"
#include "app/PreferencesWindowController.h"
#include "model/AppStoreServices.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/Context.h"
#include "platform/uikit/HostWidget.h"
#include "reader/ActiveReader.h"
#include "reader/BookViewController.h"
#include "study/CvUIDetailViewController.h"
#include "support/FakeNoteLineLink.h"
#include "support/TestHome.h"
#include "support/WaitUntil.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The store is shared by the whole process, so what one test writes is there for the next until
// the key is removed.
fnd::UserDefaults &defaults()
{
    return fnd::UserDefaults::standardUserDefaults();
}

// Notifications posted by the pane: name, and the user info when it has any.
class Posts
{
public:
    explicit Posts(const void *sender)
    {
        // The empty name stands for any notification and the sender narrows it to the pane, so
        // what other objects post is not recorded. The handler captures this object, which is why
        // the destructor has to remove it.
        m_id = fnd::NotificationCenter::defaultCenter().addHandler(
            QString(), sender, [this](const fnd::Notification &n) {
                // An entry is the bare name, or the name followed by its info, as in
                // "SwitchNoteLine refreshmargin=1". An expected entry without info therefore also
                // states that the info is empty.
                m_posts << (n.userInfo().isEmpty() ? n.name() : n.name() + ' ' + toText(n.userInfo()));
            });
    }
    ~Posts() { fnd::NotificationCenter::defaultCenter().removeObserverById(m_id); }
    // Empties the list while returning it, so a later call reports only what was posted in
    // between.
    QStringList take() { return std::exchange(m_posts, {}); }

private:
    static QString toText(const QVariantMap &info)
    {
        QStringList parts;
        // A QVariantMap is walked in the order of its keys, which makes the text the same on each
        // run. Values go through toString, so a bool would read "true" while a number reads "1".
        for (auto it = info.begin(); it != info.end(); ++it)
            parts << it.key() + '=' + it.value().toString();
        return parts.join(',');
    }
    quint64 m_id = 0;
    QStringList m_posts;
};

// The keys that clearKeys removes. A row added to the tables below needs its key here too, or its
// value stays behind for the next case.
const char *const kKeys[] = { "corvane_uitheme", "corvane_highlightfont", "corvane_notefont",
    "corvane_speechspeedindex", "corvane_nouppercasetitle", "corvane_hidelinks", "corvane_hidenumberonbook",
    "corvane_epubembedded", "corvane_dragsourceurl", "corvane_verticallineenable",
    "corvane_nomenuonnewhighlight", "corvane_notelinewidth", "corvane_forceenglish" };

// The application's string tables for the texts a test reads.
struct Strings
{
    // The translator is installed only while the object lives. It is taken out in the destructor's
    // body, before the table itself is destroyed.
    Strings() { QCoreApplication::installTranslator(&table); }
    ~Strings() { QCoreApplication::removeTranslator(&table); }
    LocalizableTranslator table;
};

void clearKeys()
{
    for (const char *key : kKeys)
        defaults().removeObjectForKey(QString::fromLatin1(key));
}

} // namespace

TEST(GeneralPreferenceController, EachRowStoresItsFormAndAnnouncesInItsOrder)
{
    using Pane = GeneralPreferenceController;
    struct Case
    {
        const char *presetKey; // stored before the change (null: none)
        QVariant preset;
        std::function<void(Pane &)> change;
        const char *key;
        QVariant stored; // invalid: the key stays unset
        QStringList posts;
        const char *why;
    };
    // The width rows start from 200, which matches none of the offered widths, and the negative
    // index starts from a stored font. A value that is wrongly written or removed therefore shows
    // as a difference, which an unset key could not reveal as well.
    const Case cases[] = {
        { nullptr, {}, [](Pane &p) { p.setDisplayTheme(2); }, "corvane_uitheme", "Gray",
            { "RefreshTheme", "RefreshHomeWebView" }, "a theme: the theme first, then the home page" },
        { nullptr, {}, [](Pane &p) { p.setHighlightFont(1); }, "corvane_highlightfont", "HelveticaNeue",
            { "RefreshHomeWebView", "RefreshTheme" }, "a font: the home page first" },
        { nullptr, {}, [](Pane &p) { p.setNoteFont(0); }, "corvane_notefont", "Noteworthy-Bold",
            { "RefreshHomeWebView", "RefreshTheme" }, "the first note font" },
        { nullptr, {}, [](Pane &p) { p.setDisplayTheme(5); }, "corvane_uitheme", {},
            { "RefreshTheme", "RefreshHomeWebView" },
            "an index past the themes stores nothing and still posts" },
        { "corvane_notefont", "Courier", [](Pane &p) { p.setNoteFont(-1); }, "corvane_notefont", "Courier",
            { "RefreshHomeWebView", "RefreshTheme" }, "a negative index keeps the stored font" },
        { "corvane_notelinewidth", 200.0, [](Pane &p) { p.setMarginSizeIndex(0); }, "corvane_notelinewidth",
            160.0, { "SwitchNoteLine refreshmargin=1" }, "the first width from no choice" },
        { "corvane_notelinewidth", 200.0, [](Pane &p) { p.setMarginSizeIndex(3); }, "corvane_notelinewidth",
            200.0, { "SwitchNoteLine refreshmargin=1" },
            "an index past the widths stores nothing and still posts" },
        { nullptr, {}, [](Pane &p) { p.setSpeechSpeedIndex(2); }, "corvane_speechspeedindex", 2, {},
            "the speed index as a number, nothing posted" },
        { nullptr, {}, [](Pane &p) { p.setTitleUppercase(false); }, "corvane_nouppercasetitle", true,
            { "RefreshTheme" }, "the key names the off state" },
        { nullptr, {}, [](Pane &p) { p.setLinksOnMargin(false); }, "corvane_hidelinks", true, {},
            "links hidden; no document, so only the key changes" },
        { nullptr, {}, [](Pane &p) { p.setNumbersOnPage(false); }, "corvane_hidenumberonbook", true,
            { "ReloadDigestNotes" }, "numbers hidden" },
        { nullptr, {}, [](Pane &p) { p.setEmbeddingNotes(true); }, "corvane_epubembedded", true,
            { "RefreshAfterDBChange" }, "no document open: empty user info" },
        { nullptr, {}, [](Pane &p) { p.setAttachSourceUrl(true); }, "corvane_dragsourceurl", true, {},
            "stored as shown" },
        { nullptr, {}, [](Pane &p) { p.setDrawVerticalStraightLine(true); }, "corvane_verticallineenable",
            true, {}, "stored as shown" },
        { nullptr, {}, [](Pane &p) { p.setPopupMenuOnNewHighlight(false); }, "corvane_nomenuonnewhighlight",
            true, {}, "the key names the off state" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        clearKeys();
        if (c.presetKey)
            defaults().setObject(c.preset, QString::fromLatin1(c.presetKey));
        // The services are left empty, so there is no active reader behind the pane. That is why
        // the embedding row expects its notification without user info.
        Pane pane({});
        // Created after the pane, whose address it filters by, and before the change, so the list
        // holds what the change itself posted. Comparing lists checks the order as well as the
        // names.
        Posts posts(&pane);
        c.change(pane);
        EXPECT_EQ(posts.take(), c.posts);
        const QVariant stored = defaults().objectForKey(QString::fromLatin1(c.key));
        // Validity is compared first, to tell an unset key from one that holds an empty text.
        EXPECT_EQ(stored.isValid(), c.stored.isValid());
        if (c.stored.isValid()) {
            // Compared as text, so it does not matter which number type the store gives back:
            // 160.0 reads "160" either way.
            EXPECT_EQ(stored.toString(), c.stored.toString());
        }
        vltest::expectDefaultsFileIsJson();
    }
    clearKeys();
}

TEST(GeneralPreferenceController, ValuesShownForUnsetAndForeignStoredValues)
{
    using Pane = GeneralPreferenceController;
    struct Case
    {
        const char *key;
        QVariant stored; // invalid: unset
        std::function<int(const Pane &)> read;
        int shown;
        const char *why;
    };
    // The width indexes 0, 1 and 2 stand for 160, 300 and 450. A stored 200 matches none and gives
    // -1 rather than the nearest. The two fonts fall back differently: an unknown note font shows
    // index 1, an unknown excerpt font index 0.
    const Case cases[] = {
        { "corvane_notefont", {}, [](const Pane &p) { return p.noteFont(); }, 1,
            "unset note font: Helvetica" },
        { "corvane_notefont", "Noteworthy-Bold", [](const Pane &p) { return p.noteFont(); }, 0,
            "first choice" },
        { "corvane_notefont", "Arial", [](const Pane &p) { return p.noteFont(); }, 1, "foreign: Helvetica" },
        { "corvane_highlightfont", "Arial", [](const Pane &p) { return p.highlightFont(); }, 0,
            "foreign excerpt font: the first" },
        { "corvane_uitheme", "gray", [](const Pane &p) { return p.displayTheme(); }, 0,
            "wrongly cased theme" },
        { "corvane_uitheme", "Gray", [](const Pane &p) { return p.displayTheme(); }, 2, "a known theme" },
        { "corvane_uitheme", 2, [](const Pane &p) { return p.displayTheme(); }, 0,
            "a number is no theme name" },
        { "corvane_notelinewidth", {}, [](const Pane &p) { return p.marginSizeIndex(); }, 1, "unset: 300" },
        { "corvane_notelinewidth", 200.0, [](const Pane &p) { return p.marginSizeIndex(); }, -1,
            "no choice" },
        { "corvane_notelinewidth", 450.0, [](const Pane &p) { return p.marginSizeIndex(); }, 2, "wide" },
        { "corvane_hidelinks", {}, [](const Pane &p) { return int(p.linksOnMargin()); }, 1, "links on" },
        { "corvane_nomenuonnewhighlight", true,
            [](const Pane &p) { return int(p.popupMenuOnNewHighlight()); }, 0,
            "the key names the off state" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        clearKeys();
        // For the unset rows this passes an invalid QVariant, which must leave the key as unset as
        // clearKeys made it.
        defaults().setObject(c.stored, QString::fromLatin1(c.key));
        Pane pane({});
        EXPECT_EQ(c.read(pane), c.shown);
    }
    clearKeys();
}

TEST(GeneralPreferenceController, TheWidthRowShowsNoChoiceAndAClickStoresTheFirstWidth)
{
    clearKeys();
    defaults().setDouble(200, "corvane_notelinewidth");
    GeneralPreferenceController pane({});
    // Called by hand because the pane is never put on screen here; this is the step that brings
    // the stored values to the buttons.
    pane.viewWillAppear();
    // Qt's button group answers -1 when none of its buttons is checked.
    EXPECT_EQ(pane.marginGroup()->checkedId(), -1) << "no width is selected";
    EXPECT_EQ(pane.noteFontGroup()->checkedId(), 1) << "the unset note font shows Helvetica";
    Posts posts(&pane);
    // Goes through the real button and its signal, while the table test above calls the setters
    // directly.
    pane.marginGroup()->button(0)->click();
    EXPECT_EQ(defaults().doubleForKey("corvane_notelinewidth"), 160);
    EXPECT_EQ(posts.take(), QStringList { "SwitchNoteLine refreshmargin=1" });
    EXPECT_EQ(pane.marginGroup()->checkedId(), 0);
    vltest::expectDefaultsFileIsJson();
    // A width changed elsewhere shows the next time the pane is about to show.
    defaults().setDouble(450, "corvane_notelinewidth");
    // Index 0 is still checked from the click, so a 2 afterwards can only come from reading the
    // store again.
    pane.viewWillAppear();
    EXPECT_EQ(pane.marginGroup()->checkedId(), 2);
    clearKeys();
}

TEST(GeneralPreferenceController, TheActiveReaderRefreshesItsNoteLineLaterAndNamesItsNotebook)
{
    clearKeys();
    // Frozen before the click, so that the delayed refresh is timed by the manual clock and runs
    // only when the test advances it.
    fnd::Clock::setManual(QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC));
    const auto reader = std::make_shared<BookViewController>();
    // The second argument is the notebook that must turn up later as topicid in the pane's
    // notification.
    reader->setCurrentBook("md5-a", "T-1");
    // The reader refreshes its note line only while its pane shows the column.
    auto readerPane = std::make_shared<CvUIDetailViewController>();
    readerPane->setNotemode(1);
    reader->setReaderPane(readerPane);
    ActiveReader::setReader(reader);
    // In the pane's note line's place: counts the reader's hand-overs.
    const auto line = std::make_shared<vltest::FakeNoteLineLink>();
    line->installOn(*reader);
    // A reference to the live list and not a copy, so hand-overs that happen later are seen by the
    // size checks below.
    const auto &notelines = line->updates;
    GeneralPreferenceController::Services services;
    services.activeReader = [&reader] { return reader.get(); };
    GeneralPreferenceController pane(services);
    Posts posts(&pane);
    // Unchecking the box stores true, because the key names the hidden state.
    pane.linksOnMarginBtn()->click(); // the box starts checked: links on
    EXPECT_TRUE(defaults().boolForKey("corvane_hidelinks"));
    // Together with the 1 ms below this makes 200 ms, so the refresh is pinned to the exact step
    // at which it falls due.
    fnd::Clock::advance(199);
    EXPECT_EQ(notelines.size(), 0) << "not before 0.2 s";
    fnd::Clock::advance(1);
    EXPECT_EQ(notelines.size(), 1) << "the note line is drawn again without the links";
    pane.setEmbeddingNotes(true);
    // The list covers everything since the recorder was made. A single entry therefore also shows
    // that the click on the links box posted nothing from the pane.
    EXPECT_EQ(posts.take(), QStringList { "RefreshAfterDBChange topicid=T-1" });
    // The active reader and the clock are shared by the process, so both are put back for the
    // tests that follow.
    ActiveReader::setReader(nullptr);
    fnd::Clock::setSystem();
    clearKeys();
}

TEST(GeneralPreferenceController, ForcedEnglishShowsOneWindowModalAlertWhoseButtonQuits)
{
    clearKeys();
    // Installed before the pane is built, so that the alert's text and its button can be looked up
    // in the application's tables.
    Strings strings;
    int quits = 0;
    GeneralPreferenceController::Services services;
    // Stands in for the real termination, so the test can press the button and go on.
    services.quit = [&quits] { ++quits; };
    QWidget window;
    auto *pane = new GeneralPreferenceController(services, &window);
    // Each click flips the box, first on and then off. The second round also shows that a new
    // alert can appear after the first was answered.
    for (bool on : { true, false }) {
        SCOPED_TRACE(on ? "turned on" : "turned off: the same alert");
        pane->forceEnglishBtn()->click();
        EXPECT_EQ(defaults().boolForKey("corvane_forceenglish"), on);
        vltest::expectDefaultsFileIsJson();
        QMessageBox *alert = pane->restartAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
        EXPECT_EQ(alert->parentWidget(), &window);
        EXPECT_TRUE(alert->windowTitle().isEmpty());
        EXPECT_EQ(alert->text(), "Please restart the program for the changes to take effect.");
        ASSERT_EQ(alert->buttons().size(), 1);
        EXPECT_EQ(alert->buttons().at(0)->text(), "OK");
        // The count runs through both rounds: 0 before and 1 after the first button, then 1 before
        // and 2 after the second.
        EXPECT_EQ(quits, on ? 0 : 1) << "nothing quits before the button";
        alert->buttons().at(0)->click();
        EXPECT_EQ(quits, on ? 1 : 2);
    }
    clearKeys();
}

TEST(GeneralPreferenceController, TheForcedEnglishButtonQuitsWithTheStoreSavedAndARunMarkedClean)
{
    const launchedapp::FirstStartPromptsSeen promptsSeen;
    // Both starts in this test use the same directory, which is how the second can find what the
    // first one saved.
    const QString data = QString::fromStdString(vltest::makeTempDir("data"));
    {
        // The block ends the first run completely: its delegate and window are gone before the
        // second start opens the same directory.
        QMainWindow window;
        auto *host = new ui::HostWidget(&window);
        window.setCentralWidget(host);
        AppDelegate delegate(&window, host, data);
        delegate.applicationDidFinishLaunching();
        // The touch interface starts 0.1 s after launch and marks the run.
        ASSERT_TRUE(vltest::waitUntil([] { return defaults().boolForKey("corvane_apprunning"); }, 10000));
        auto context = delegate.storeServices()->managedObjectContext();
        context->insertNewObject("Topic")->setValue("topicid", "T-pending");
        // Confirms that something is really unsaved at this point; otherwise the check after the
        // quit would pass without any save.
        ASSERT_TRUE(context->hasChanges());
        PreferencesWindowController *prefs = delegate.menuBar()->preferencesWindowController();
        auto *pane = qobject_cast<GeneralPreferenceController *>(prefs->paneAt(0));
        // The cast gives null if the first pane is of another type, and the test stops here
        // instead of following the pointer.
        ASSERT_TRUE(pane);
        pane->setForceEnglish(true);
        ASSERT_TRUE(pane->restartAlert());
        EXPECT_EQ(pane->restartAlert()->parentWidget(), prefs->window()) << "over the preferences window";
        pane->restartAlert()->buttons().at(0)->click();
        EXPECT_FALSE(defaults().boolForKey("corvane_apprunning")) << "the next start sees a clean end";
        EXPECT_FALSE(context->hasChanges()) << "the termination check saved the store";
    }
    // The next start finds the change.
    QMainWindow window;
    auto *host = new ui::HostWidget(&window);
    window.setCentralWidget(host);
    AppDelegate delegate(&window, host, data);
    delegate.applicationDidFinishLaunching();
    // The flag was false at the end of the first run, so seeing it true again means that this
    // second start has marked its own run.
    ASSERT_TRUE(vltest::waitUntil([] { return defaults().boolForKey("corvane_apprunning"); }, 10000));
    // The topic was only ever inserted in the first run, so finding it here shows that the save
    // reached the disk and not just the context in memory.
    EXPECT_TRUE(CvModelTool::sharedInstance()->getTopicFromId("T-pending"));
    // Ends the second run by the normal way out before the delegate is destroyed.
    delegate.requestQuit();
    // The key is removed first and the override applied after it, so that the language is set
    // again without the forced English and later tests do not inherit it.
    defaults().removeObjectForKey("corvane_forceenglish");
    AppDelegate::applyLanguageOverride();
}
