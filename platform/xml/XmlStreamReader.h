#pragma once
// Reads an outside XML or XHTML document as a stream of events (element starts with their
// attributes, element ends, character data) with libxml2's SAX2 parser, for callers that keep only
// what they gather on the way. Unlike XmlReader it accepts a document type declaration, because
// XHTML files and EPUB 2 NCX files carry one, but it reads nothing from it:
//   - the DOCTYPE is skipped: no DTD is loaded, no entity it declares is recorded, so no entity is
//     ever substituted (a nested-entity set costs its bytes and no more); a reference to an entity
//     the document cannot use (anything but the five predefined ones and character references)
//     is reported as a reference and adds no text, or ends the parse where XML calls it an error;
//   - no network access;
//   - more than Limits::maxBytes of input is refused before parsing.
// The parse stops at the first well-formedness error; the events before it have been delivered.
// Element and attribute names are reported as written, prefix included ("opf:item").
// Thread contract: pure; any thread; the handler is called on the calling thread during read().
#include <QByteArray>
#include <QString>
#include <utility>
#include <vector>

namespace xml {

class XmlStreamReader
{
public:
    struct Limits
    {
        qint64 maxBytes = 32ll * 1024 * 1024;
    };
    enum class Status {
        Ok,
        Empty, // no bytes
        TooLarge, // more than Limits::maxBytes
        Malformed, // stopped at an error; the events before it were delivered
    };
    using Attributes = std::vector<std::pair<QString, QString>>;

    class Handler
    {
    public:
        virtual ~Handler() = default;
        virtual void startElement(const QString &name, const Attributes &attributes) = 0;
        virtual void endElement(const QString &name) = 0;
        virtual void characters(const QString &text) = 0;
    };

    static Status read(const QByteArray &xml, Handler &handler, const Limits &limits);
    static Status read(const QByteArray &xml, Handler &handler) { return read(xml, handler, Limits()); }
};

} // namespace xml
