// The card's note page as built before it loads: the template's values in both modes, the style
// sheet, the page's folder and the note list the page is handed.
#include "model/ModelTestSupport.h"

#include "base/MD5Additions.h"
#include "model/CvBookNote.h"
#include "outline/DigestView.h"
#include "outline/DigestViewPage.h"
#include "platform/foundation/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace {

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// Runs a shell pipeline on `input`; its standard output, or an error text.
QByteArray pipe(const QString &command, const QByteArray &input, int *exitCode)
{
    QProcess p;
    p.start(s("/bin/sh"), { s("-c"), command });
    // The input has to be written and the channel closed before the wait: a command that reads
    // standard input to its end, such as base64 -d, would otherwise sit there until the 30 second
    // limit.
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(30000);
    *exitCode = p.exitCode();
    // Error text is appended to the output, so a warning that leaves the exit code at 0 still
    // shows up. For a pipeline the shell reports the exit status of the last command in it.
    return p.readAllStandardOutput() + p.readAllStandardError();
}

class DigestViewPageTest : public modeltest::StoreTest
{
protected:
    void TearDown() override
    {
        // The font name lives in the shared user defaults, so one left behind by a test would
        // change the style sheet built by the next.
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey(DigestViewPage::kNoteFontKey);
        StoreTest::TearDown();
    }
    std::shared_ptr<CvBookNote> note(const QVariantMap &values)
    {
        // Default ids run n1, n2 and so on within one test. The insert that follows replaces keys
        // present in both maps, so a case can override the id or the topic too.
        QVariantMap all { { s("noteid"), s("n%1").arg(++m_ids) }, { s("topicid"), s("T1") } };
        all.insert(values);
        return store::recordCast<CvBookNote>(insert(s("BookNote"), all));
    }
    int m_ids = 0;
};

} // namespace

TEST_F(DigestViewPageTest, PlaceholdersFollowModeAndWidth)
{
    struct Case
    {
        const char *why;
        bool mini;
        qreal width;
        DigestViewPage::Layout layout;
    };
    // 640 is the first width that gets side padding: 640 gives 60 and 639 gives 0. Mini mode at
    // 900 still gives 0, so the mode wins over the width. The three values are used below as title
    // size, side padding, and top and bottom padding.
    const Case cases[] = {
        { "normal mode at 640 points", false, 640, { s("140%"), s("60"), s("20") } },
        { "normal mode at 639 points", false, 639, { s("140%"), s("0"), s("20") } },
        { "mini mode", true, 900, { s("120%"), s("0"), s("0") } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(DigestViewPage::layoutValues(c.mini, c.width), c.layout);
        // The fractional height shows that sizes are cut, not rounded: 480.7 must appear as 480,
        // not 481.
        const QString page = DigestViewPage::build(QSizeF(c.width, 480.7), c.mini);
        EXPECT_TRUE(page.contains(s("content=\"width=%1, height=480\"").arg(int(c.width))));
        EXPECT_TRUE(page.contains(s("font-size: 100%;")) && page.contains(s("line-height: 120%;")));
        EXPECT_TRUE(page.contains(s("div.tarnel-notetitle { font-size: %1; }").arg(c.layout.a)));
        EXPECT_TRUE(page.contains(s("padding-left: %1px; padding-right: %1px;").arg(c.layout.b)));
        EXPECT_TRUE(page.contains(s("padding-top: %1px; padding-bottom: %1px;").arg(c.layout.c)));
        EXPECT_FALSE(page.contains(s("<script"))) << "the scripts come with the load, never inside the page";
        int code = 0;
        // With --noout the parsed tree is not printed, so whatever comes back is a parser message.
        // Exit code and silence are checked separately because either can reveal a problem alone.
        const QByteArray lint = pipe(s("xmllint --html --noout -"), page.toUtf8(), &code);
        EXPECT_EQ(code, 0) << lint.toStdString();
        EXPECT_TRUE(lint.isEmpty()) << lint.toStdString();
    }
}

TEST_F(DigestViewPageTest, StyleSheetCarriesTheRulesAndAQuotedNoteFont)
{
    auto &defaults = fnd::UserDefaults::standardUserDefaults();
    // No note font is stored at this point, so both font rules must fall back to Helvetica.
    QString css = DigestViewPage::styleSheet();
    EXPECT_TRUE(css.startsWith(DigestViewPage::readResource(DigestViewPage::kStyleResource)));
    EXPECT_TRUE(css.contains(CvBookNote::cssStylePrint1()));
    EXPECT_TRUE(css.contains(s("div.tarnel-notetitle-margin { font-family: \"Helvetica\" !important; }\n")));
    EXPECT_TRUE(css.contains(s("div.tarnel-textnote { font-family: \"Helvetica\" !important; }\n")));
    // A name with a quote and tags must stay inside its CSS string. The quote becomes \" and every
    // < becomes the hex escape \3c plus a space. That space ends the escape; without it, the b of
    // the second tag is a hex digit and would be read as part of the number.
    defaults.setObject(s("Bad\"</style><b>"), DigestViewPage::kNoteFontKey);
    css = DigestViewPage::styleSheet();
    EXPECT_TRUE(css.contains(s("font-family: \"Bad\\\"\\3c /style>\\3c b>\" !important;")));
    EXPECT_FALSE(css.contains(s("</style>")));
    // Components are scaled by 255 and cut: 0.5 gives 127.5, so 7F, and 0.999 gives 254.7, so FE
    // rather than FF. The fourth component does not appear in the text.
    EXPECT_EQ(DigestViewPage::colorText({ 0.5, 1.0, 0.999, 1 }), s("#7FFFFE"));
}

TEST_F(DigestViewPageTest, ExcerptTextMarksPlacesAndBreaks)
{
    struct Case
    {
        const char *why;
        QVariantMap values;
        QString text;
    };
    // Equal start and end positions mark a place, which wins over any excerpt text: the x in the
    // first case is not shown. In a section, the last part of the position is a fraction, so 0.5
    // reads as 50%. In a range, the character reference 65535 turns into a space, a CR LF pair
    // into one break, and double asterisks into strong.
    const Case cases[] = {
        { "a place on a page",
            { { s("startpage"), 7 }, { s("endpage"), 7 }, { s("startpos"), s("1,2") },
                { s("endpos"), s("1,2") }, { s("highlight_text"), s("x") } },
            s("Page 7") },
        { "a place in a section",
            { { s("startpage"), 3 }, { s("endpage"), 3 }, { s("startpos"), s("a|4|0.5") },
                { s("endpos"), s("a|4|0.5") } },
            s("Section 3, pos 50%") },
        { "a range shows its text",
            { { s("startpage"), 3 }, { s("endpage"), 4 },
                { s("highlight_text"), s("a&#65535;b\r\nc **d**") } },
            s("a b<br/>c <strong>d</strong>") },
        { "no excerpt: empty", { { s("startpage"), 3 }, { s("endpage"), 4 } }, s("") },
        { "a free note marks no place", {}, s("") },
    };
    for (const Case &c : cases)
        EXPECT_EQ(DigestViewPage::excerptText(*note(c.values)), c.text) << c.why;
}

TEST_F(DigestViewPageTest, TheFolderIsPrivateAndHoldsIconsAndScripts)
{
    DigestView card(QRectF(0, 0, 400, 300), true);
    const QString dir = card.prepareResourceFolder();
    ASSERT_FALSE(dir.isEmpty());
    const QFileDevice::Permissions perms = QFile::permissions(dir);
    // None of these six bits may be set, while the owner needs all three of its own, since a
    // folder cannot be entered without the execute bit.
    const QFileDevice::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
        | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    EXPECT_TRUE(
        (perms & others) == 0 && perms.testFlags(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        << "mode 0700";
    // QFileInfo gives size 0 for a file that does not exist, so this one check covers both a
    // missing and an empty file.
    for (const char *name : { "trash50@2x.png", "loudspeaker-symbol.png", "loudspeaker-symbol-active.gif",
             "zepto.js", "app.js", "digest-functions.js" })
        EXPECT_GT(QFileInfo(dir + u'/' + s(name)).size(), 0) << name;
    QFile zepto(dir + s("/zepto.js"));
    ASSERT_TRUE(zepto.open(QIODevice::ReadOnly));
    EXPECT_TRUE(zepto.readAll().contains("jQuery")) << "the DOM library is the packaged one";
}

TEST_F(DigestViewPageTest, TheNoteListDecodesToTheNoteKeys)
{
    const QString html = s("<p>f <span class=\"math-tex\">x^2</span></p>");
    // The title holds a quote, a backslash and a closing script tag, the characters that would
    // break a value pasted into script source.
    const auto n
        = note({ { s("notetitle"), s("T \"q\" \\ </script>") }, { s("highlight_text"), s("line1\nline2") },
            { s("highlight_style"), s("tarnel-annotation2a") }, { s("startpage"), 1 }, { s("endpage"), 2 },
            { s("notes"),
                QVariantList { QVariantMap { { s("type"), CvBookNote::kTextNote }, { s("text"), s("#tag") } },
                    QVariantMap { { s("type"), CvBookNote::kHtmlNote }, { s("html"), html },
                        { s("text"), s("f") } } } } });
    const QString folder = QString::fromStdString(vltest::makeTempDir("list"));
    const QString base64 = DigestViewPage::base64Json({ DigestViewPage::noteEntry(*n, folder, {}) });
    int code = 0;
    // jq parses the decoded text independently of Qt and exits with an error if it is not valid
    // JSON.
    const QByteArray json = pipe(s("base64 -d | jq -c ."), base64.toLatin1(), &code);
    ASSERT_EQ(code, 0) << json.toStdString();
    const QVariantMap entry = QJsonDocument::fromJson(json).array().at(0).toObject().toVariantMap();
    QStringList keys = entry.keys();
    keys.sort();
    // The whole key list is compared, so an extra key fails the test just as a missing one does.
    EXPECT_EQ(keys,
        QStringList(
            { s("_fillstyle"), s("_id"), s("_noteLinks"), s("_pic"), s("_style"), s("_text"), s("_title") }));
    EXPECT_EQ(entry.value(s("_title")), s("T \"q\" \\ </script>")) << "travels as data, unchanged";
    EXPECT_EQ(entry.value(s("_text")), s("line1<br/>line2"));
    // One stored style name feeds two values: tarnel-annotation2a loses its digit here, and that 2
    // comes back below as fill number 3.
    EXPECT_EQ(entry.value(s("_style")), s("tarnel-annotationa"));
    EXPECT_EQ(entry.value(s("_fillstyle")), s("tarnel-fill3"));
    const QVariantList links = entry.value(s("_noteLinks")).toList();
    // Stops the test on a wrong count, as the next check reads the second entry, the HTML comment.
    ASSERT_EQ(links.size(), 2);
    EXPECT_EQ(links[1].toMap().value(s("_hash")), DataMD5Hex(html.toUtf8()))
        << "a rich comment's element is named by its HTML as stored";
}
