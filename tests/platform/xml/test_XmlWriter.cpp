#include "platform/xml/XmlWriter.h"
#include "support/QtPrinters.h"
#include "support/TestHome.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

using xml::XmlWriter;

TEST(XmlWriter, WritesFragmentsWithoutDeclarationEscapingTextAndAttributes)
{
    XmlWriter w;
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
            EXPECT_FALSE(w.writeString("later"));
            EXPECT_TRUE(w.text().isEmpty());
            EXPECT_FALSE(w.errorString().isEmpty());
        }
    }
    XmlWriter w;
    w.startElement("a");
    EXPECT_FALSE(w.writeAttribute("on click", "x"));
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
    XmlWriter w("/nonexistent-folder/x.xml", XmlWriter::Mode::Xml);
    EXPECT_FALSE(w.ok());
    EXPECT_FALSE(w.startElement("a"));
}
