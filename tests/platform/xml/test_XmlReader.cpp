/*
 * Checks the reader that turns bytes into an element tree, from both sides: what can be looked up
 * in a good document, and which status comes back for input it refuses. The first test reads one
 * map-like document and follows lookups down from its root. The second builds hostile and
 * borderline inputs in memory and checks status and root together, as a refused read has a null
 * root. It ends with a read under a lowered byte limit.
 */
#include "platform/xml/XmlReader.h"

#include <gtest/gtest.h>

using xml::XmlElement;
using xml::XmlReader;

TEST(XmlReader, GivesNestedElementsWithNamesAttributesTextAndInnerXml)
{
    // The line feed in PlainText is written as a character reference because an XML parser turns a
    // literal one in an attribute into a space.
    const QByteArray doc = R"(<?xml version="1.0" encoding="UTF-8"?>
<ap:Map xmlns:ap="http://example.com/ap" xmlns:cor="http://example.com/cor">
  <ap:Topic OId="t1"><ap:Text PlainText="A &amp; B&#10;C"/>
    <cor:Uri>mmarch://bin/a.png</cor:Uri>
    <ap:Notes><html xmlns="http://www.w3.org/1999/xhtml"><p>One &lt;x&gt;</p><br/></html></ap:Notes>
    <ap:Sub><ap:Topic OId="t2"/><ap:Other/><ap:Topic OId="t3"/></ap:Sub>
    <ap:Empty><![CDATA[raw <text>]]></ap:Empty>
  </ap:Topic>
</ap:Map>)";
    const XmlReader::Result r = XmlReader::read(doc);
    ASSERT_EQ(r.status, XmlReader::Status::Ok);
    EXPECT_EQ(r.root.name(), "ap:Map");
    const XmlElement topic = r.root.firstChild("ap:Topic");
    EXPECT_EQ(topic.attribute("OId"), "t1");
    // The check is for a null string, which is stricter than an empty one.
    EXPECT_TRUE(topic.attribute("Missing").isNull());
    EXPECT_EQ(topic.firstChild("ap:Text").attribute("PlainText"), "A & B\nC");
    EXPECT_EQ(topic.firstChild("cor:Uri").text(), "mmarch://bin/a.png");
    // Inner XML comes back as markup, so the escaped brackets stay escaped, whereas text() gives
    // decoded characters.
    EXPECT_EQ(topic.firstChild("ap:Notes").innerXml(),
        R"(<html xmlns="http://www.w3.org/1999/xhtml"><p>One &lt;x&gt;</p><br/></html>)");
    QStringList ids;
    for (const XmlElement &t : topic.firstChild("ap:Sub").children("ap:Topic"))
        ids << t.attribute("OId");
    EXPECT_EQ(ids, QStringList({ "t2", "t3" })) << "only the named children, in document order";
    // Without a name the ap:Other element between the two topics counts too.
    EXPECT_EQ(topic.firstChild("ap:Sub").children().size(), 3);
    EXPECT_EQ(topic.firstChild("ap:Empty").text(), "raw <text>");
    const XmlElement none = topic.firstChild("ap:Nothing").firstChild("ap:Topic");
    EXPECT_TRUE(none.isNull()) << "lookups chain through a missing element";
    EXPECT_TRUE(none.text().isEmpty());
}

TEST(XmlReader, RefusesDoctypesEntitiesDeepNestingAndOversizedInput)
{
    QByteArray deep;
    for (int i = 0; i < 10000; ++i)
        deep += "<a>";
    for (int i = 0; i < 10000; ++i)
        deep += "</a>";
    // The root r plus 199 nested a elements make 200 levels, the deepest the default limits
    // accept; the z wrapper in the table makes it 201.
    QByteArray justDeepEnough = "<r>";
    for (int i = 0; i < 199; ++i)
        justDeepEnough += "<a>";
    for (int i = 0; i < 199; ++i)
        justDeepEnough += "</a>";
    justDeepEnough += "</r>";
    QByteArray laughs = "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">";
    laughs += "<!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">";
    // Each entity holds ten references to the one before, so lol9 would expand to 10^9 copies of
    // lol.
    for (int i = 2; i < 10; ++i)
        laughs += QStringLiteral("<!ENTITY lol%1 \"%2\">")
                      .arg(i)
                      .arg(QStringLiteral("&lol%1;").arg(i - 1).repeated(10))
                      .toUtf8();
    laughs += "]><lolz>&lol9;</lolz>";
    struct Case
    {
        const char *why;
        QByteArray xml;
        XmlReader::Status status;
    };
    const Case cases[] = {
        { "an external entity is never fetched",
            "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><r>&x;</r>",
            XmlReader::Status::DoctypeRefused },
        { "a billion laughs set is never expanded", laughs, XmlReader::Status::DoctypeRefused },
        { "an external DTD is never loaded", "<!DOCTYPE r SYSTEM \"http://example.com/r.dtd\"><r/>",
            XmlReader::Status::DoctypeRefused },
        { "an undeclared entity is malformed", "<r>&x;</r>", XmlReader::Status::Malformed },
        { "10,000 levels", deep, XmlReader::Status::TooDeep },
        { "200 levels are the limit", justDeepEnough, XmlReader::Status::Ok },
        { "one level more", "<z>" + justDeepEnough + "</z>", XmlReader::Status::TooDeep },
        { "not XML", "plain text", XmlReader::Status::Malformed },
        { "cut short", "<r><a>", XmlReader::Status::Malformed },
        { "no bytes", "", XmlReader::Status::Empty },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const XmlReader::Result r = XmlReader::read(c.xml);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.root.isNull(), c.status != XmlReader::Status::Ok);
    }
    XmlReader::Limits small;
    // The input below is 3 + 10 + 4 = 17 bytes, so it exceeds this limit although it is well
    // formed.
    small.maxBytes = 10;
    EXPECT_EQ(XmlReader::read("<r>0123456789</r>", small).status, XmlReader::Status::TooLarge);
}
