/*
 * Checks a reader that pushes a document to a handler as start, text and end events instead of
 * building a tree. A recorder flattens the events into strings, so a table row can state the whole
 * expected sequence next to the status. Both matter, since a malformed document still delivers
 * events that came before its error. The last test shows the size limit acting before the first
 * event.
 */
#include "platform/xml/XmlStreamReader.h"

#include <gtest/gtest.h>

using xml::XmlStreamReader;

namespace {

// The events as lines: "<name a=v>", "</name>", "text".
class Recorder : public XmlStreamReader::Handler
{
public:
    QStringList events;
    void startElement(const QString &name, const XmlStreamReader::Attributes &attributes) override
    {
        QString line = "<" + name;
        for (const auto &[key, value] : attributes)
            line += " " + key + "=" + value;
        events << line + ">";
    }
    void endElement(const QString &name) override { events << "</" + name + ">"; }
    // One entry per call, so text delivered in pieces would show up as several entries and fail
    // the row that expects it joined.
    void characters(const QString &text) override { events << text; }
};

} // namespace

TEST(XmlStreamReader, ReadsEachDocumentAsEventsWithoutTouchingItsDoctype)
{
    // A DOCTYPE alone is no error here. With the XHTML one, nbsp leaves nothing and the numeric
    // reference still decodes, so a, b and é arrive as one text; with the internal subset, the use
    // of e ends the read after the start of q.
    const struct
    {
        const char *why;
        QByteArray xml;
        XmlStreamReader::Status status;
        QStringList events;
    } cases[] = {
        { "names with their prefixes, attributes decoded, text pieces joined",
            "<?xml version=\"1.0\"?><o:a xmlns:o=\"urn:o\" id=\"x&amp;y\">one &amp; two<![CDATA[<3]]></o:a>",
            XmlStreamReader::Status::Ok, { "<o:a id=x&y>", "one & two<3", "</o:a>" } },
        { "an XHTML DOCTYPE is skipped and its entities add nothing",
            "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" "
            "\"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">"
            "<p>a&nbsp;b&#233;</p>",
            XmlStreamReader::Status::Ok, { "<p>", QString::fromUtf8("ab\xc3\xa9"), "</p>" } },
        { "an internal subset's entity is never declared: using it is an error",
            "<!DOCTYPE r [<!ENTITY e \"expanded\">]><r><p>x</p><q>&e;</q></r>",
            XmlStreamReader::Status::Malformed, { "<r>", "<p>", "x", "</p>", "<q>" } },
        { "an external entity is never fetched",
            "<!DOCTYPE p [<!ENTITY ext SYSTEM \"file:///etc/hostname\">]><p>&ext;</p>",
            XmlStreamReader::Status::Malformed, { "<p>" } },
        { "events before an error are delivered", "<a><b>kept</b><c>lost</d></a>",
            XmlStreamReader::Status::Malformed, { "<a>", "<b>", "kept", "</b>", "<c>" } },
        { "nothing to read", "", XmlStreamReader::Status::Empty, {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        // A fresh recorder per row, as events pile up for the recorder's lifetime.
        Recorder r;
        EXPECT_EQ(XmlStreamReader::read(c.xml, r), c.status);
        EXPECT_EQ(r.events, c.events);
    }
}

TEST(XmlStreamReader, RefusesInputPastItsLimitBeforeReadingIt)
{
    Recorder r;
    XmlStreamReader::Limits limits;
    limits.maxBytes = 10;
    EXPECT_EQ(XmlStreamReader::read("<a>0123456789</a>", r, limits), XmlStreamReader::Status::TooLarge);
    EXPECT_TRUE(r.events.isEmpty());
}
