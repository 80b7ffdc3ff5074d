/*
 * Checks the XML and HTML writer, from exact strings up to files judged by xmllint. An element is
 * opened, given attributes, then content; endDocument closes what is still open, so several tests
 * end with elements pending. A refused name or a file that cannot be opened puts the writer in a
 * failed state, which ok() reports and later writes run into. Writers built with a path send their
 * output to that file, while the others are read through text() or bytes().
 */
#include "platform/xml/XmlWriter.h"
#include "support/QtPrinters.h"
#include "support/TestHome.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

using xml::XmlWriter;

TEST(XmlWriter, WritesFragmentsWithoutDeclarationEscapingTextAndAttributes)
{
    XmlWriter w;
    // This call puts the line feed in front of the div; writers further down that skip it start
    // straight at their p.
    ASSERT_TRUE(w.startDocument());
    w.startElement("div");
    w.writeAttribute("title", "a\"b<c>&d'");
    w.writeString("x < y & \"z\"");
    w.startElement("empty");
    w.endElement();
    ASSERT_TRUE(w.endDocument());
    EXPECT_EQ(
        w.text(), "\n<div title=\"a&quot;b&lt;c&gt;&amp;d'\">x &lt; y &amp; &quot;z&quot;<empty/></div>");
}

TEST(XmlWriter, HtmlModeClosesOnlyVoidElementsAsEmptyTags)
{
    XmlWriter w(XmlWriter::Mode::Html);
    w.startElement("p");
    w.startElement("br");
    w.endElement();
    w.startElement("span");
    w.endElement();
    w.startElement("img");
    w.writeAttribute("src", "a.png");
    // Closes img and then p. The void elements br and img become empty tags, while the empty span
    // needs its end tag, since HTML reads a span with a trailing slash as a start tag alone.
    ASSERT_TRUE(w.endDocument());
    EXPECT_EQ(w.text(), "<p><br/><span></span><img src=\"a.png\"/></p>");
}

TEST(XmlWriter, RefusesNamesThatWouldInjectMarkupAndStaysFailed)
{
    struct Case
    {
        const char *name;
        bool valid;
        const char *why;
    } const kCases[] = {
        { "div", true, "plain name" },
        { "w:body", true, "prefixed name" },
        { "a-b.c_1", true, "name characters" },
        { "", false, "empty" },
        { "1a", false, "starts with a digit" },
        { "a b", false, "space would start an attribute" },
        { "a><script", false, "markup in a name" },
        { "a\"", false, "quote" },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        XmlWriter w;
        EXPECT_EQ(w.startElement(QString::fromUtf8(c.name)), c.valid);
        EXPECT_EQ(w.ok(), c.valid);
        if (!c.valid) {
            // Failure lasts: even plain text is refused afterwards, and nothing of the bad name
            // has reached the output.
            EXPECT_FALSE(w.writeString("later"));
            EXPECT_TRUE(w.text().isEmpty());
            EXPECT_FALSE(w.errorString().isEmpty());
        }
    }
    XmlWriter w;
    w.startElement("a");
    EXPECT_FALSE(w.writeAttribute("on click", "x"));
}

TEST(XmlWriter, DropsCharactersXmlDoesNotAllowAndKeepsTheRest)
{
    const QString highSurrogate(QChar(char16_t(0xD83D)));
    const QString lowSurrogate(QChar(char16_t(0xDE00)));
    struct Case
    {
        // Two literals below are split after a hex escape, as \x01b would be read as one
        // character, 1B. The NUL row passes its length, 5, because the string would otherwise end
        // at the NUL.
        QString in;
        // The two differ for white space and non-ASCII. Parsers turn a literal tab or line feed in
        // an attribute into a space, so references are written there; a carriage return needs one
        // in text too, where it would be read as a line feed. The surrogate pair for U+1F600 comes
        // out of an attribute as one reference, not as two halves.
        QByteArray text, attribute;
        const char *why;
    } const kCases[] = {
        { QString("a\x01"
                  "b"),
            "ab", "ab", "C0 control" },
        { QString::fromUtf8("a\x00"
                            "b\x1F"
                            "c",
              5),
            "abc", "abc", "NUL cuts nothing off" },
        { QString("a") + QChar(char16_t(0xFFFE)) + "b" + QChar(char16_t(0xFFFF)), "ab", "ab",
            "the two noncharacters XML excludes" },
        { "a" + highSurrogate + "b" + lowSurrogate, "ab", "ab", "unpaired surrogates" },
        { "a\tb\nc\rd", "a\tb\nc&#13;d", "a&#9;b&#10;c&#13;d", "tab, line feed and carriage return stay" },
        { QString::fromUtf8("\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBD\xF0\x9F\x98\x80"),
            "\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBD\xF0\x9F\x98\x80", "&#xD7FF;&#xE000;&#xFFFD;&#x1F600;",
            "the edges of the allowed ranges and a pair stay" },
        { QString("\x01\x02"), "", "", "nothing left" },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        XmlWriter text;
        ASSERT_TRUE(text.startElement("p"));
        ASSERT_TRUE(text.writeString(c.in));
        ASSERT_TRUE(text.endDocument());
        EXPECT_EQ(text.bytes(), "<p>" + c.text + "</p>");

        XmlWriter attribute;
        ASSERT_TRUE(attribute.startElement("p"));
        ASSERT_TRUE(attribute.writeAttribute("t", c.in));
        ASSERT_TRUE(attribute.endDocument());
        EXPECT_EQ(attribute.bytes(), "<p t=\"" + c.attribute + "\"/>");

        XmlWriter raw;
        ASSERT_TRUE(raw.startElement("p"));
        ASSERT_TRUE(raw.writeRaw(c.in));
        ASSERT_TRUE(raw.endDocument());
        // Raw output is checked just for the control character 01, which the first and last rows
        // contain.
        EXPECT_FALSE(raw.bytes().contains('\x01'));
    }
}

TEST(XmlWriter, OutputWithEveryHostileCharacterPassesAnIndependentReader)
{
    const QString xmllint = QStandardPaths::findExecutable("xmllint");
    if (xmllint.isEmpty())
        GTEST_SKIP() << "xmllint is not installed";
    QString hostile;
    for (char16_t u = 0; u < 0x20; ++u)
        hostile += QChar(u);
    hostile += QChar(char16_t(0xD800));
    hostile += QChar(char16_t(0xDFFF));
    hostile += QChar(char16_t(0xFFFE));
    hostile += QChar(char16_t(0xFFFF));
    hostile += QString::fromUtf8("<&>\"'\xEF\xBF\xBD");
    const QString path = QString::fromStdString(vltest::makeTempDir("xml")) + "/hostile.xml";
    {
        // The inner block destroys the writer before xmllint opens the file.
        XmlWriter w(path, XmlWriter::Mode::Xml);
        w.startElement("root");
        w.writeAttribute("a", hostile);
        w.writeString(hostile);
        w.writeElement("e", hostile);
        ASSERT_TRUE(w.endDocument());
    }
    QProcess lint;
    lint.start(xmllint, { "--noout", path });
    // False if xmllint cannot start or runs past 30 seconds, so the exit code is read just from a
    // finished process.
    ASSERT_TRUE(lint.waitForFinished(30000));
    EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
}

TEST(XmlWriter, EndElementWithoutOpenElementFails)
{
    XmlWriter w;
    EXPECT_FALSE(w.endElement());
    EXPECT_FALSE(w.ok());
}

TEST(XmlWriter, FileOutputIsWellFormedHtml)
{
    const QString path = QString::fromStdString(vltest::makeTempDir("xml")) + "/note.html";
    {
        XmlWriter w(path, XmlWriter::Mode::Html);
        ASSERT_TRUE(w.ok());
        w.startElement("html");
        w.startElement("body");
        w.writeElement("p", QString::fromUtf8("caf\xC3\xA9 \xE4\xB8\xAD & <b>"));
        w.startElement("div");
        // Closes div, body and html in that order; the empty div gets its own end tag in HTML
        // mode.
        ASSERT_TRUE(w.endDocument());
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.contains("caf\xC3\xA9 \xE4\xB8\xAD &amp; &lt;b&gt;"));
    EXPECT_TRUE(bytes.endsWith("<div></div></body></html>"));

    QProcess xmllint;
    xmllint.start("xmllint", { "--html", "--noout", path });
    ASSERT_TRUE(xmllint.waitForFinished(30000));
    EXPECT_EQ(xmllint.exitCode(), 0) << xmllint.readAllStandardError().toStdString();
}

TEST(XmlWriter, UnwritableFileReportsFailure)
{
    // The open fails inside the constructor, so ok() is false before the first write.
    XmlWriter w("/nonexistent-folder/x.xml", XmlWriter::Mode::Xml);
    EXPECT_FALSE(w.ok());
    EXPECT_FALSE(w.startElement("a"));
}
