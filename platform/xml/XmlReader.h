#pragma once
// Reads an outside XML document (a package's document, hostile input) into nested elements with
// libxml2, refusing what could make a small file cost much more than its size or reach beyond it:
//   - a document type declaration of any kind: the reader stops at the DOCTYPE, so no DTD is
//     loaded, no external entity is fetched and no entity is ever declared or expanded (a
//     billion-laughs set ends there); with no declarations, an unknown entity reference is a
//     well-formedness error;
//   - network access (no URL is fetched by the parser);
//   - more than Limits::maxBytes of input, and elements nested deeper than Limits::maxDepth
//     (libxml2's own limit for documents that are not read as huge holds during the parse, so the
//     parse itself never recurses past it).
// Errors are not printed; malformed input is refused, not recovered.
// Thread contract: pure; any thread.
#include "platform/xml/XmlElement.h"

#include <QByteArray>

namespace xml {

class XmlReader
{
public:
    struct Limits
    {
        qint64 maxBytes = 64ll * 1024 * 1024;
        int maxDepth = 200;
    };
    enum class Status {
        Ok,
        Empty, // no bytes
        TooLarge, // more than Limits::maxBytes
        TooDeep, // nesting past Limits::maxDepth or the parser's own limit
        DoctypeRefused, // a document type declaration (internal subset or external DTD)
        Malformed, // not well-formed XML
    };
    struct Result
    {
        Status status = Status::Ok;
        XmlElement root; // null unless status is Ok
    };

    static Result read(const QByteArray &xml, const Limits &limits);
    static Result read(const QByteArray &xml) { return read(xml, Limits()); }
};

} // namespace xml
