// The workspace's web look-ups: the page addresses each service gets (read back by Python's
// urllib.parse as the services read them), the services menu at a selection and under the more
// button, the look-up that follows new selections in the open browser, and the browser, search and
// cloud commands beside them.
#include "StudyBoardInWindow.h"
#include "model/ModelTestSupport.h"
#include "support/FakeAppServices.h"

#include "base/views/CvUIMenuController.h"
#include "base/views/CvUIPopoverController.h"
#include "base/views/ResearchAddress.h"
#include "epub/CIALBrowserViewController.h"
#include "model/CorvaneSchema.h"
#include "model/ModelNotifications.h"
#include "notes/NotesNotifications.h"
#include "platform/foundation/LocalTimeZone.h"
#include "platform/foundation/LocaleTerritory.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PreferredLanguages.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/PopupMenu.h"
#include "platform/uikit/SearchBar.h"
#include "reader/ReaderNotifications.h"
#include "study/CvUIRidovezuzeController.h"
#include "sync/CvUIEvernoteSettingController.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// What Python's urllib.parse reads from each address: the query's values (parse_qs, "+" a
// space), the path and the fragment unquoted, and the host.
struct Decoded
{
    QString host;
    QString path;
    QVariantMap query; // name -> first value
    QString fragment;
};

// Sends the addresses to one Python process, a line each, and reads back one JSON array in the
// same order, so result i belongs to address i. An address with a raw line break would be read as
// two and fail the count.
QList<Decoded> pythonDecodes(const QStringList &addresses)
{
    // Blank values are kept so that "q=" still appears in the query. In the path and fragment
    // unquote leaves a plus as it is; only parse_qs reads it as a space.
    const char *script = R"py(
import json, sys
from urllib.parse import urlsplit, parse_qs, unquote
out = []
for line in sys.stdin.read().splitlines():
    u = urlsplit(line)
    q = {k: v[0] for k, v in parse_qs(u.query, keep_blank_values=True).items()}
    out.append({"host": u.netloc, "path": unquote(u.path), "query": q, "fragment": unquote(u.fragment)})
print(json.dumps(out))
)py";
    QProcess python;
    python.start(QStringLiteral("python3"), { QStringLiteral("-c"), QString::fromUtf8(script) });
    // The checks are EXPECTs because the function returns a value. If Python is missing, the list
    // comes back short and the caller's ASSERT on the size stops the test.
    EXPECT_TRUE(python.waitForStarted()) << "python3 runs";
    python.write(addresses.join(QLatin1Char('\n')).toUtf8());
    // The script reads its input to the end, so without closing the channel it would wait until
    // the 30 second limit.
    python.closeWriteChannel();
    EXPECT_TRUE(python.waitForFinished(30000));
    const QJsonArray answers = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
    // A script error leaves the array empty, and Python's own message is then printed with the
    // failure.
    EXPECT_EQ(answers.size(), addresses.size()) << python.readAllStandardError().toStdString();
    QList<Decoded> decoded;
    for (const QJsonValue &value : answers) {
        const QJsonObject o = value.toObject();
        decoded.append({ o.value("host").toString(), o.value("path").toString(),
            o.value("query").toObject().toVariantMap(), o.value("fragment").toString() });
    }
    return decoded;
}

// Points every service at a local listener, fixes language, territory and time zone, and records
// the notifications a look-up posts. Tests start a look-up with select() or a command and read the
// resulting address from the recorded posts.
class StudyResearchTest : public modeltest::StoreTest, protected studytest::StudyBoardInWindow
{
protected:
    void SetUp() override
    {
        modeltest::StoreTest::SetUp();
        fnd::UserDefaults &defaults = fnd::UserDefaults::standardUserDefaults();
        // A stored translation language would override the preferred languages, so it is removed
        // together with the layout settings.
        for (const char *key : { "corvane_uistatus", "corvane_studyboardmode", "corvane_translatepref" })
            defaults.removeObjectForKey(QString::fromLatin1(key));
        // Every service's host is a listener on this machine: no look-up leaves it.
        ASSERT_TRUE(m_listener.listen(QHostAddress::LocalHost, 0));
        // Port 0 lets the system pick a free port, which is why expected addresses are built from
        // serverPort().
        m_base = QStringLiteral("http://127.0.0.1:%1").arg(m_listener.serverPort());
        QVariantMap hosts;
        // These services share one host, so the first part of the path tells them apart: Google's
        // pages start with /google, Quora's with /quora.
        for (const char *service : { "google", "translate", "quora", "zhihu", "bing" })
            hosts.insert(
                QString::fromLatin1(service), m_base + QLatin1Char('/') + QString::fromLatin1(service));
        hosts.insert("translatecn", m_base + "/translate-mainland");
        hosts.insert("bingcn", m_base + "/bing-mainland");
        // The port is joined with + because arg() would fill it into %1, which must stay in the
        // template for the language. "de" then gives de.localhost.
        hosts.insert(
            "wiki", QStringLiteral("http://%1.localhost:") + QString::number(m_listener.serverPort()));
        defaults.setObject(hosts, research::kHostsKey);
        // These overrides keep the machine's own settings out of the results; cases that need
        // others change them.
        fnd::PreferredLanguages::override(QStringList { "en-US" });
        fnd::LocaleTerritory::override(QString("US"));
        fnd::LocalTimeZone::override(QTimeZone("Europe/Berlin"));
        insert(entity::kTopic, { { attr::kTopicid, QStringLiteral("T1") } });
        ASSERT_TRUE(tool()->savedb());
        makeBoard(1000);
        // The pointer is read at each call, so a test can make a browser appear after the board is
        // built.
        board->setWebBrowserSource([this] { return m_browser.get(); });
        auto &center = fnd::NotificationCenter::defaultCenter();
        // Posts from any sender are recorded with name and content in one list, so tests can check
        // their order as well.
        for (const QString &name : { notif::kWebDownload, notif::kShowHUD, notif::kSwitchNoteLine })
            center.addObserver(
                static_cast<const void *>(this), name, nullptr, [this, name](const fnd::Notification &n) {
                    posted.append({ name, n.userInfo() });
                });
    }
    void TearDown() override
    {
        // Recording stops first, so nothing posted during the teardown is added to the list.
        fnd::NotificationCenter::defaultCenter().removeObserver(static_cast<const void *>(this));
        // A menu left open belongs to a view of the board, so it is dismissed before the board
        // closes.
        ui::PopupMenu::dismissShownMenu(false);
        closeBoard();
        // The host table and the three overrides apply to the whole process and would otherwise
        // reach later tests.
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey(research::kHostsKey);
        fnd::PreferredLanguages::override(std::nullopt);
        fnd::LocaleTerritory::override(std::nullopt);
        fnd::LocalTimeZone::override(std::nullopt);
        modeltest::StoreTest::TearDown();
    }
    // A selection's look-up as a reader posts it, in the board's view.
    void select(
        const QString &text, const QString &lan = "en", const QString &other = {}, int browserMode = 2)
    {
        // The view travels as a plain pointer inside the variant, and the rectangle is where the
        // menu is to appear in it.
        QVariantMap info { { "text", text }, { "lan", lan }, { "browserMode", browserMode },
            { "view", QVariant::fromValue(static_cast<void *>(board->view())) },
            { "rect", QRectF(300, 300, 10, 10) } };
        // The default is a null string, which leaves the key out altogether; an empty but non-null
        // text would still be sent.
        if (!other.isNull())
            info.insert("otherText", other);
        fnd::NotificationCenter::defaultCenter().post(notif::kResearchOnWeb, nullptr, info);
    }
    // Names in the order posted, so that a test can compare a whole sequence at once.
    QStringList names() const
    {
        QStringList all;
        for (const auto &[name, info] : posted)
            all << name;
        return all;
    }
    // The address the last look-up opened.
    QString opened() const
    {
        // Searched from the end, because several look-ups may have been recorded since the list
        // was last cleared.
        for (auto it = posted.crbegin(); it != posted.crend(); ++it)
            if (it->first == notif::kWebDownload)
                return it->second.value("url").toString();
        // An empty address means that nothing was opened.
        return {};
    }
    QStringList menuTitles() const
    {
        QStringList titles;
        // Without a shown menu the list stays empty, so a comparison fails instead of reading a
        // null menu.
        if (const auto menu = ui::PopupMenu::shownMenu())
            for (const ui::PopupMenu::Item &item : menu->items())
                titles << item.title;
        return titles;
    }
    // Null when no popover is open and also when the popover holds something other than a menu.
    CvUIMenuController *servicesMenu() const
    {
        return board->popover()
            ? dynamic_cast<CvUIMenuController *>(board->popover()->contentViewController())
            : nullptr;
    }
    QStringList servicesTitles() const
    {
        QStringList titles;
        if (const CvUIMenuController *menu = servicesMenu())
            for (const QVariant &command : menu->commandTable)
                titles << command.toMap().value("title").toString();
        return titles;
    }

    // It only has to listen: the tests check addresses and never answer a request.
    QTcpServer m_listener;
    QString m_base;
    // Null until a test sets it, which stands for no browser being shown.
    std::shared_ptr<CIALBrowserViewController> m_browser;
    // Name and user info of each recorded notification, oldest first.
    QList<std::pair<QString, QVariantMap>> posted;
    vltest::FakeAppServices services;
};

} // namespace

TEST_F(StudyResearchTest, EachServiceGetsItsAddressAndTheServicesReadTheIntendedWords)
{
    struct Case
    {
        const char *why;
        QString text;
        QString lan;
        QString other;
        // A pointer to the workspace's command, so each row can choose the look-up it runs.
        void (CvUIRidovezuzeController::*service)();
        // Changes language, territory or zone for this case only; an empty function leaves the
        // defaults.
        std::function<void()> setting;
        QString host; // expected host (the port added)
        QString path;
        QString queryName; // the value read under this name
        QString queryValue;
        QString fragment;
        // Decoding hides how a character was sent: both "+" and "%20" read as a space in a query.
        // This piece pins the form in the address itself.
        QString rawPart; // a piece the address itself holds
    };
    const QString port = QString::number(m_listener.serverPort());
    const auto local = [&](const char *host) { return QStringLiteral("%1:%2").arg(host, port); };
    // Each row gives the decoded values and, where the encoding matters, the raw piece. "C++" must
    // be sent as C%2B%2B, since plain plus signs would be read back as two spaces.
    const Case cases[] = {
        { "two words with Google", "big cat", "en", {}, &CvUIRidovezuzeController::researchOnGoogle, {},
            local("127.0.0.1"), "/google/search", "q", "big cat", "", "q=big+cat" },
        { "a plus inside a word is sent encoded", "C++", "en", {},
            &CvUIRidovezuzeController::researchOnGoogle, {}, local("127.0.0.1"), "/google/search", "q", "C++",
            "", "q=C%2B%2B" },
        { "blanks and tabs between words are one join", "  big\t cat  ", "en", {},
            &CvUIRidovezuzeController::researchOnImage, {}, local("127.0.0.1"), "/google/search", "q",
            "big cat", "", "q=big+cat&tbm=isch" },
        { "line breaks are one space in the encyclopedia's path", "a\r\nb", "en", {},
            &CvUIRidovezuzeController::researchOnWiki, {}, local("en.localhost"), "/wiki/a b", "", "", "",
            "/wiki/a%20b" },
        { "the encyclopedia of the text's language", "東京", "ja", {},
            &CvUIRidovezuzeController::researchOnWiki, {}, local("ja.localhost"), "/wiki/東京", "", "", "",
            "/wiki/%E6%9D%B1%E4%BA%AC" },
        { "a translation adds the other text after a line feed", "x", "en", "y",
            &CvUIRidovezuzeController::researchOnTranslate, {}, local("127.0.0.1"), "/translate/m/translate",
            "hl", "en", "auto/en/x\ny", "#auto/en/x%0Ay" },
        { "Simplified Chinese first: zh-CN", "x", "en", {}, &CvUIRidovezuzeController::researchOnTranslate,
            [] {
                // The first language decides: English in second place is not used, and zh-Hans-CN
                // becomes zh-CN.
                fnd::PreferredLanguages::override(QStringList { "zh-Hans-CN", "en" });
            },
            local("127.0.0.1"), "/translate/m/translate", "hl", "zh-CN", "auto/zh-CN/x",
            "hl=zh-CN#auto/zh-CN/x" },
        { "the preferred translation language wins", "x", "en", {},
            &CvUIRidovezuzeController::researchOnTranslate,
            [] {
                // The preferred languages still say en-US here, so "fr" in the address can only
                // come from this stored value.
                fnd::UserDefaults::standardUserDefaults().setObject(
                    QString("fr"), research::kTranslatePrefKey);
            },
            local("127.0.0.1"), "/translate/m/translate", "hl", "fr", "auto/fr/x", "hl=fr#auto/fr/x" },
        { "no preferred language: English", "x", "en", {}, &CvUIRidovezuzeController::researchOnTranslate,
            [] { fnd::PreferredLanguages::override(QStringList {}); }, local("127.0.0.1"),
            "/translate/m/translate", "hl", "en", "auto/en/x", "" },
        { "the Shanghai zone: the mainland translation site", "x", "en", {},
            &CvUIRidovezuzeController::researchOnTranslate,
            [] { fnd::LocalTimeZone::override(QTimeZone("Asia/Shanghai")); }, local("127.0.0.1"),
            "/translate-mainland/m/translate", "hl", "en", "auto/en/x", "" },
        { "the territory CN: the mainland web search", "big cat", "en", {},
            &CvUIRidovezuzeController::researchOnBing, [] { fnd::LocaleTerritory::override(QString("CN")); },
            local("127.0.0.1"), "/bing-mainland/search", "q", "big cat", "", "" },
        { "the Shanghai zone alone keeps the regular web search", "big cat", "en", {},
            &CvUIRidovezuzeController::researchOnBing,
            [] { fnd::LocalTimeZone::override(QTimeZone("Asia/Shanghai")); }, local("127.0.0.1"),
            "/bing/search", "q", "big cat", "", "" },
        { "questions", "why & how", "en", {}, &CvUIRidovezuzeController::researchOnQuora, {},
            local("127.0.0.1"), "/quora/search", "q", "why & how", "", "q=why+%26+how" },
        { "Chinese questions", "知乎 问题", "zh", {}, &CvUIRidovezuzeController::researchOnZhihu, {},
            local("127.0.0.1"), "/zhihu/search", "q", "知乎 问题", "", "" },
        { "an empty text fills the template with nothing", "", "en", {},
            &CvUIRidovezuzeController::researchOnGoogle, {}, local("127.0.0.1"), "/google/search", "q", "",
            "", "/google/search?q=" },
    };
    QStringList addresses;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // Every case starts again from the same settings. Otherwise the stored "fr" or the
        // Shanghai zone of one row would change the addresses of the rows after it.
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey(research::kTranslatePrefKey);
        fnd::PreferredLanguages::override(QStringList { "en-US" });
        fnd::LocaleTerritory::override(QString("US"));
        fnd::LocalTimeZone::override(QTimeZone("Europe/Berlin"));
        if (c.setting)
            c.setting();
        // The selection only hands over text and languages; the service is then called directly.
        // Clearing the list in between leaves just the posts of that call.
        select(c.text, c.lan, c.other);
        posted.clear();
        (board.get()->*c.service)();
        const QString address = opened();
        ASSERT_FALSE(address.isEmpty());
        // Addresses are collected and decoded together after the loop, so Python is started once
        // and not once per row.
        addresses << address;
        if (!c.rawPart.isEmpty())
            EXPECT_TRUE(address.contains(c.rawPart)) << address.toStdString();
        // Strict mode refuses an address with characters that should have been encoded, such as a
        // raw space.
        EXPECT_TRUE(QUrl(address, QUrl::StrictMode).isValid()) << address.toStdString();
    }
    const QList<Decoded> decoded = pythonDecodes(addresses);
    // An ASSERT, because the loop below uses the same index for the results and the cases.
    ASSERT_EQ(decoded.size(), std::size(cases));
    for (int i = 0; i < decoded.size(); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.why);
        EXPECT_EQ(decoded[i].host, c.host);
        EXPECT_EQ(decoded[i].path, c.path);
        // The encyclopedia rows have no query; their words are in the path.
        if (!c.queryName.isEmpty())
            EXPECT_EQ(decoded[i].query.value(c.queryName).toString(), c.queryValue)
                << addresses[i].toStdString();
        EXPECT_EQ(decoded[i].fragment, c.fragment);
    }
    // The last row has an empty text, and that must replace the text of the row before it.
    EXPECT_EQ(board->researchText(), "") << "the last text is kept as taken";
}

TEST_F(StudyResearchTest, TheSelectionsMenuOffersTheServicesAndKeepsTheTakenText)
{
    struct Case
    {
        QString lan;
        QStringList titles;
    };
    const Case cases[] = {
        { "en", { "Wiki", "Google", "Bing", "Quora", "Image", "Translate" } },
        { "zh", { "Wiki", "Google", "Bing", "知乎", "Image", "Translate" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(qPrintable(c.lan));
        // A carriage return with its line feed counts as one break and a single line feed as
        // another, so the text becomes "a b c" with single spaces.
        select("a\r\nb\nc", c.lan, "other", 1);
        EXPECT_EQ(menuTitles(), c.titles);
        EXPECT_EQ(board->researchText(), "a b c");
        EXPECT_EQ(board->researchOtherText(), "other");
        EXPECT_EQ(board->researchLan(), c.lan);
        EXPECT_EQ(board->browserMode(), 1);
        // Taking a selection stores its text and languages but starts no service; the mode changes
        // only when a row is chosen.
        EXPECT_EQ(board->researchMode(), 0) << "nothing opened yet";
    }
    // Choosing a row opens its page: the fourth row of a Chinese text is the Chinese Q&A site.
    ui::PopupMenu::shownMenu()->closeWithItemIndex(3);
    // Index 3 counts from zero. The menu still open is that of the "zh" case, and its taken text
    // "a b c" is sent as a+b+c.
    EXPECT_TRUE(opened().startsWith(m_base + "/zhihu/search?q=a+b+c")) << opened().toStdString();
    EXPECT_EQ(board->researchMode(), int(research::Zhihu));
    EXPECT_FALSE(ui::PopupMenu::shownMenu());
}

TEST_F(StudyResearchTest, AnOpenLookUpPageFollowsNewSelectionsInTheSameBrowser)
{
    // Nothing open: a repeated look-up keeps the text only.
    fnd::NotificationCenter::defaultCenter().post(
        notif::kUpdateResearchOnWeb, nullptr, { { "text", "first" } });
    // The update is taken in even without an open page, so a later look-up would use this text.
    EXPECT_EQ(board->researchText(), "first");
    EXPECT_TRUE(posted.isEmpty()) << names().join(",").toStdString();

    // A Wikipedia page opens: the root is asked for a browser, the user told.
    select("cat", "en", {}, 1);
    // The service is called directly instead of through the menu; the selection before it supplies
    // the text and browser mode 1.
    board->researchOnWiki();
    EXPECT_EQ(names(), QStringList({ "WebDownload", "ShowHUD" }));
    EXPECT_EQ(posted.at(0).second.value("mode").toInt(), 1);
    EXPECT_EQ(posted.at(1).second.value("message").toString(), "TranslatePrompt");
    EXPECT_EQ(posted.at(1).second.value("duration").toDouble(), 2.0);
    // The message gets the whole area of the 1000 x 800 board as its frame.
    EXPECT_EQ(posted.at(1).second.value("frame").toRectF(), QRectF(0, 0, 1000, 800));
    // The mode remembers which service the open page belongs to; the update below uses it to build
    // another encyclopedia address.
    EXPECT_EQ(board->researchMode(), 7);

    // The root shows it now: another selection loads the new page in it, nothing else.
    m_browser = std::make_shared<CIALBrowserViewController>();
    // From here on the browser source answers with a browser, so the page can be loaded in place.
    posted.clear();
    fnd::NotificationCenter::defaultCenter().post(
        notif::kUpdateResearchOnWeb, nullptr, { { "text", "big dog" }, { "lan", "de" } });
    // The new language changes the host to "de", and the blank is sent as %20 because it stands in
    // the path.
    EXPECT_EQ(m_browser->url().toString(QUrl::FullyEncoded),
        QStringLiteral("http://de.localhost:%1/wiki/big%20dog").arg(m_listener.serverPort()));
    EXPECT_TRUE(posted.isEmpty()) << "no second browser, no message: " << names().join(",").toStdString();

    // The page closed: the next selection only keeps its text.
    fnd::NotificationCenter::defaultCenter().post(notif::kStopWebDownload, nullptr);
    // With the mode back at 0 there is no service to repeat, even though the browser object still
    // exists.
    EXPECT_EQ(board->researchMode(), 0);
    // Kept for comparison, since the browser stays alive and would show a wrongly loaded page
    // here.
    const QUrl before = m_browser->url();
    fnd::NotificationCenter::defaultCenter().post(
        notif::kUpdateResearchOnWeb, nullptr, { { "text", "bird" } });
    EXPECT_EQ(board->researchText(), "bird");
    EXPECT_EQ(m_browser->url(), before);
}

TEST_F(StudyResearchTest, ALookUpBesideTheDocumentOpensTheNoteLineColumnAndShowsTheDocument)
{
    board->setDisplayMode(StudyDisplayMode::NotebookOnly);
    // Both conditions are set up: no document is visible and the note line column is closed.
    pane->setNotemode(0);
    select("cat");
    board->researchOnGoogle();
    EXPECT_EQ(board->displayMode(), StudyDisplayMode::SideBySide) << "the document comes beside the notebook";
    // The column is switched before the page is asked for, and the message comes last. An ASSERT,
    // since the entries are read by index below.
    ASSERT_EQ(names(), QStringList({ "SwitchNoteLine", "WebDownload", "ShowHUD" }));
    EXPECT_EQ(posted.at(0).second, QVariantMap({ { "notemode", 1 } }));
    // Mode 2 is the default of select() and must reach the browser request unchanged.
    EXPECT_EQ(posted.at(1).second.value("mode").toInt(), 2);

    // With the column open no switch is asked for.
    pane->setNotemode(1);
    posted.clear();
    board->researchOnGoogle();
    EXPECT_EQ(names(), QStringList({ "WebDownload", "ShowHUD" }));
}

TEST_F(StudyResearchTest, TheMoreButtonsServicesFollowTheFirstLanguageAndTheReadersSelection)
{
    struct Case
    {
        QStringList languages;
        bool readerAnswers;
        QStringList titles;
        QString text;
    };
    // Only the last row of the services depends on the first language; an empty language list
    // gives the same row as English. The third case also has a reader that answers with its own
    // selection.
    const Case cases[] = {
        { { "en-GB" }, false, { "Translate", "Wiki", "Google", "Image", "Bing", "Quora" }, "Flashcards" },
        { { "zh-Hans-CN", "en" }, false, { "Translate", "Wiki", "Google", "Image", "Bing", "知乎" },
            "Flashcards" },
        { {}, true, { "Translate", "Wiki", "Google", "Image", "Bing", "Quora" }, "the lazy dog" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(qPrintable(c.languages.join(",")));
        fnd::PreferredLanguages::override(c.languages);
        if (c.readerAnswers)
            fnd::NotificationCenter::defaultCenter().addObserver(static_cast<const void *>(&c),
                notif::kUpdateResearch, nullptr, [](const fnd::Notification &) {
                    fnd::NotificationCenter::defaultCenter().post(notif::kUpdateResearchOnWeb, nullptr,
                        { { "text", "the lazy dog" }, { "lan", "en" } });
                });
        // The services menu is reached from the more menu, so that one is opened first.
        board->more(board->moreBtn());
        board->research(nullptr);
        // Removed before the checks, because a failing ASSERT leaves the test at once and the
        // observer would stay behind.
        fnd::NotificationCenter::defaultCenter().removeObserver(static_cast<const void *>(&c));
        EXPECT_EQ(servicesTitles(), c.titles);
        ASSERT_TRUE(board->popover());
        EXPECT_EQ(board->popover()->popoverPreferContentSize(), QSizeF(200, 300));
        EXPECT_TRUE(board->popover()->isPopoverVisible());
        EXPECT_EQ(board->researchText(), c.text);
        EXPECT_EQ(board->researchMode(), 0);
        EXPECT_EQ(board->browserMode(), 2);
        EXPECT_TRUE(posted.isEmpty()) << "nothing opens before a row is chosen";
    }
    // Choosing Google closes the menu and opens the page of the reader's words.
    const QVariantMap google = servicesMenu()->commandTable.at(2).toMap();
    google.value("selector").value<CvUIMenuController::Selector>()(google.value("object"), {});
    EXPECT_FALSE(board->popover());
    EXPECT_EQ(opened(), m_base + "/google/search?q=the+lazy+dog");
}

TEST_F(StudyResearchTest, TheResearchKeysRunTheirServiceAtOnce)
{
    // The key commands take no selection here, so each address carries the text used when no
    // reader answers.
    const struct
    {
        const char *command;
        QString path;
    } cases[] = {
        { "ResearchGoogle", "/google/search?q=Flashcards" },
        { "ResearchImage", "/google/search?q=Flashcards&tbm=isch" },
        { "ResearchTranslate", "/translate/m/translate?hl=en#auto/en/Flashcards" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        // opened() looks for the newest address, so clearing makes sure that it comes from this
        // key and not from the one before.
        posted.clear();
        board->keyDown(QString::fromLatin1(c.command), 0);
        EXPECT_EQ(opened(), m_base + c.path);
        // The services menu is skipped altogether: the page opens without a popover.
        EXPECT_FALSE(board->popover());
    }
    // Checked apart from the table because its address starts with the language's host and not
    // with m_base.
    board->keyDown("ResearchWiki", 0);
    EXPECT_EQ(
        opened(), QStringLiteral("http://en.localhost:%1/wiki/Flashcards").arg(m_listener.serverPort()));
}

TEST_F(StudyResearchTest, SearchActsOnlyOnANarrowBoard)
{
    // Replaces the 1000 pt board of SetUp; the width is what decides whether the search command
    // acts.
    makeBoard(800);
    board->setDisplayMode(StudyDisplayMode::DocumentOnly);
    // The search field has no accessor used here, so it is looked up by its type among the bar's
    // direct subviews.
    ui::SearchBar *field = nullptr;
    // Wide: nothing happens.
    for (const ui::ViewPtr &child : board->studyNavigationBar()->subviews())
        if (auto *bar = dynamic_cast<ui::SearchBar *>(child.get()))
            field = bar;
    ASSERT_TRUE(field);
    // The field must start hidden, or the check after the command would prove nothing.
    ASSERT_TRUE(field->isHidden());
    board->search(nullptr);
    EXPECT_TRUE(field->isHidden()) << "an 800 pt wide board does nothing";

    makeBoard(500);
    board->setDisplayMode(StudyDisplayMode::DocumentOnly);
    // The new board has its own bar, so the pointer into the earlier one is dropped before the
    // search.
    field = nullptr;
    for (const ui::ViewPtr &child : board->studyNavigationBar()->subviews())
        if (auto *bar = dynamic_cast<ui::SearchBar *>(child.get()))
            field = bar;
    ASSERT_TRUE(field && field->isHidden());
    board->search(nullptr);
    EXPECT_FALSE(field->isHidden()) << "a narrow board opens the notebook search";
    // Opening the search also puts the field into editing, and that is the state the second press
    // ends.
    EXPECT_TRUE(field->isEditing());
    board->search(nullptr);
    EXPECT_FALSE(field->isEditing()) << "a second press ends the editing";
}

TEST_F(StudyResearchTest, TheBrowserAndHistoryRowsShowTheDocumentBesideTheNotebook)
{
    // The browser row: the menu closes, the document comes beside the notebook, the browser opens.
    board->setDisplayMode(StudyDisplayMode::NotebookOnly);
    // The more menu is opened first, so that there is a popover for the command to close.
    board->more(board->moreBtn());
    board->webBrowser(nullptr);
    EXPECT_FALSE(board->popover());
    EXPECT_EQ(board->displayMode(), StudyDisplayMode::SideBySide);
    // Exactly one post: unlike a look-up, this row shows no message and asks for no column switch.
    EXPECT_EQ(names(), QStringList({ "WebDownload" }));

    // The history rows: the document comes beside the notebook and the menu opens again.
    for (auto row : { &CvUIRidovezuzeController::goBack, &CvUIRidovezuzeController::goForward }) {
        board->setDisplayMode(StudyDisplayMode::NotebookOnly);
        board->more(board->moreBtn());
        // The menu is closed without animation, so the popover found after the command is one the
        // command opened itself.
        board->popover()->dismissPopoverAnimated(false);
        (board.get()->*row)(nullptr);
        EXPECT_EQ(board->displayMode(), StudyDisplayMode::SideBySide);
        ASSERT_TRUE(board->popover());
        EXPECT_TRUE(board->popover()->isPopoverVisible());
    }
}

TEST_F(StudyResearchTest, TheCloudRowAndButtonOpenTheSyncSettings)
{
    // The settings controller is given to the pane by the test before either command needs it.
    pane->fEvernoteSetting = std::make_shared<CvUIEvernoteSettingController>();
    // From the menu: the menu closes and the settings show.
    board->more(board->moreBtn());
    // The menu belongs to the board, while the settings popover belongs to the notebook pane, so
    // each is checked at its owner.
    board->cloudSetting(nullptr);
    EXPECT_FALSE(board->popover());
    ASSERT_TRUE(pane->popoverTopicSwitch());
    EXPECT_TRUE(pane->popoverTopicSwitch()->isPopoverVisible());
    EXPECT_EQ(pane->popoverTopicSwitch()->popoverContentSize(), QSizeF(320, 370));
    // Closed without animation and checked, so that the popover seen after the button press is a
    // new one.
    pane->closePopovers(false);
    ASSERT_FALSE(pane->popoverTopicSwitch());

    // The bar's cloud button: the settings at the button.
    board->more(board->moreBtn());
    // Sends the event of a finished tap, so the button's own connection to the settings is tested
    // and not just the command.
    board->cloudBtn()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    ASSERT_TRUE(pane->popoverTopicSwitch());
    EXPECT_TRUE(pane->popoverTopicSwitch()->isPopoverVisible());
    pane->closePopovers(false);
}
