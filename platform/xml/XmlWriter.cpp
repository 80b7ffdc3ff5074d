/*
 * Passes each call on to a libxml2 text writer that fills either a memory buffer or a file, and
 * keeps its own stack of open element names beside it. The stack catches an unmatched end and
 * decides which form an end tag takes. Write calls first test the sticky error flag and the ended
 * flag, and libxml2's return codes go through check(), which records the first failure. Attributes
 * must follow startElement() before any content.
 */
#include "platform/xml/XmlWriter.h"

#include <QStringList>
#include <libxml/xmlwriter.h>
#include <vector>

namespace xml {

namespace {

bool isVoidHtmlElement(const QString &name)
{
    static const QStringList kVoid = { "area", "base", "br", "col", "embed", "hr", "img", "input", "link",
        "meta", "source", "track", "wbr" };
    return kVoid.contains(name.toLower());
}

bool isNameStart(QChar c)
{
    return c.isLetter() || c == u'_' || c == u':';
}

bool isNameChar(QChar c)
{
    return isNameStart(c) || c.isDigit() || c == u'-' || c == u'.';
}

// The pointer is borrowed from b; a temporary passed here lasts just until the end of the calling
// expression, which covers the libxml2 call.
const xmlChar *xc(const QByteArray &b)
{
    return reinterpret_cast<const xmlChar *>(b.constData());
}

bool isXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

// The UTF-8 of text without the characters XML does not allow (most C0 controls, U+FFFE, U+FFFF,
// unpaired surrogates). libxml2 takes C strings, so a NUL would also cut off the rest of the text.
QByteArray xmlUtf8(const QString &text)
{
    qsizetype i = 0;
    // Tabs and line breaks also stop this scan, though the loop below keeps them. For "a", line
    // feed, U+0001, "b" it stops at index 1, and the result is "a", line feed, "b".
    while (
        i < text.size() && text[i].unicode() >= 0x20 && !text[i].isSurrogate() && text[i].unicode() < 0xFFFE)
        ++i;
    if (i == text.size())
        return text.toUtf8(); // the common case: nothing to drop
    QString clean;
    clean.reserve(text.size());
    clean.append(QStringView(text).left(i));
    for (; i < text.size(); ++i) {
        const QChar ch = text[i];
        // A valid pair is kept whole and the index moves past both halves; a lone half fails both
        // tests and is dropped.
        if (ch.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            clean.append(ch);
            clean.append(text[++i]);
        } else if (!ch.isSurrogate() && isXmlChar(ch.unicode())) {
            clean.append(ch);
        }
    }
    return clean.toUtf8();
}

} // namespace

struct XmlWriter::Impl
{
    // Null for a file target, which is how endDocument() tells the two kinds apart.
    xmlBufferPtr buffer = nullptr;
    xmlTextWriterPtr writer = nullptr;
    std::vector<QString> open; // names of the open elements, innermost last
    bool ended = false;

    // The writer goes first because freeing it flushes into the buffer, which must still exist.
    ~Impl()
    {
        if (writer)
            xmlFreeTextWriter(writer); // also flushes and closes a file target
        if (buffer)
            xmlBufferFree(buffer);
    }
};

XmlWriter::XmlWriter(Mode mode)
    : d(std::make_unique<Impl>())
    , m_mode(mode)
{
    d->buffer = xmlBufferCreate();
    if (d->buffer)
        d->writer = xmlNewTextWriterMemory(d->buffer, 0);
    // With no writer the error flag is set at once, so the guards in the write calls keep them
    // from using a null pointer.
    if (!d->writer)
        fail(QStringLiteral("cannot create the XML writer"));
}

XmlWriter::XmlWriter(const QString &path, Mode mode)
    : d(std::make_unique<Impl>())
    , m_mode(mode)
{
    d->writer = xmlNewTextWriterFilename(path.toLocal8Bit().constData(), 0);
    if (!d->writer)
        fail(QStringLiteral("cannot open %1 for writing").arg(path));
}

XmlWriter::~XmlWriter() = default;

bool XmlWriter::fail(const QString &why)
{
    if (m_ok) {
        m_ok = false;
        m_error = why;
    }
    return false;
}

// libxml2 answers a byte count or a negative error, so zero is a success.
bool XmlWriter::check(int rc, const char *what)
{
    if (rc < 0)
        return fail(QStringLiteral("XML writer failed in %1").arg(QLatin1String(what)));
    return true;
}

// "a:b" passes and "1a" does not. A NUL is refused too, so a name reaches libxml2 uncut.
bool XmlWriter::isValidName(const QString &name)
{
    if (name.isEmpty() || !isNameStart(name.front()))
        return false;
    for (QChar c : name) {
        if (!isNameChar(c))
            return false;
    }
    return true;
}

bool XmlWriter::startDocument()
{
    // No declaration: the documents written here are fragments or HTML that carry their own.
    return writeRaw(QStringLiteral("\n"));
}

bool XmlWriter::startElement(const QString &name)
{
    if (!m_ok || d->ended)
        return false;
    if (!isValidName(name))
        return fail(QStringLiteral("invalid element name \"%1\"").arg(name));
    if (!check(xmlTextWriterStartElement(d->writer, xc(name.toUtf8())), "startElement"))
        return false;
    // Pushed only once libxml2 has accepted the element, so both stacks stay in step.
    d->open.push_back(name);
    return true;
}

bool XmlWriter::writeAttribute(const QString &name, const QString &value)
{
    if (!m_ok || d->ended)
        return false;
    if (!isValidName(name))
        return fail(QStringLiteral("invalid attribute name \"%1\"").arg(name));
    // libxml2 reports an error when no start tag is pending, so an attribute after content fails
    // the whole writer.
    return check(
        xmlTextWriterWriteAttribute(d->writer, xc(name.toUtf8()), xc(xmlUtf8(value))), "writeAttribute");
}

bool XmlWriter::writeString(const QString &text)
{
    if (!m_ok || d->ended)
        return false;
    // Returning early leaves the start tag pending: writeElement("a", "") in Xml mode gives <a/>,
    // where passing empty text on would give <a></a>.
    if (text.isEmpty())
        return true;
    return check(xmlTextWriterWriteString(d->writer, xc(xmlUtf8(text))), "writeString");
}

// The open-element stack doesn't see tags inside the markup, so these must balance by themselves.
bool XmlWriter::writeRaw(const QString &markup)
{
    if (!m_ok || d->ended)
        return false;
    if (markup.isEmpty())
        return true;
    return check(xmlTextWriterWriteRaw(d->writer, xc(xmlUtf8(markup))), "writeRaw");
}

bool XmlWriter::writeElement(const QString &name, const QString &text)
{
    return startElement(name) && writeString(text) && endElement();
}

bool XmlWriter::endElement()
{
    if (!m_ok || d->ended)
        return false;
    if (d->open.empty())
        return fail(QStringLiteral("endElement without an open element"));
    const QString name = d->open.back();
    d->open.pop_back();
    // The two calls differ only for an element without content: the full form writes <div></div>,
    // the other <br/>.
    const bool full = m_mode == Mode::Html && !isVoidHtmlElement(name);
    return check(
        full ? xmlTextWriterFullEndElement(d->writer) : xmlTextWriterEndElement(d->writer), "endElement");
}

bool XmlWriter::endDocument()
{
    if (d->ended)
        return m_ok;
    // The flag test is needed to finish: after a failure endElement() returns before popping, and
    // the loop would run forever.
    while (m_ok && !d->open.empty())
        endElement();
    if (m_ok)
        check(xmlTextWriterFlush(d->writer), "flush");
    // Set after the closing loop, since endElement() refuses to work once this is true.
    d->ended = true;
    if (d->buffer == nullptr && d->writer) {
        // File target: closing the writer is what makes a write error visible.
        xmlFreeTextWriter(d->writer);
        // Cleared so that the destructor doesn't free it again. A memory writer is kept until
        // destruction.
        d->writer = nullptr;
    }
    return m_ok;
}

// May be called midway, but a start tag stays unclosed until content or its end follows: after
// startElement("a") alone the bytes are "<a".
QByteArray XmlWriter::bytes()
{
    if (!d->buffer)
        return {};
    if (d->writer)
        xmlTextWriterFlush(d->writer);
    return QByteArray(
        reinterpret_cast<const char *>(xmlBufferContent(d->buffer)), xmlBufferLength(d->buffer));
}

} // namespace xml
