/*
 * Turns one page's annotations into the entries a page view can act on. getPdfLinks first collects
 * the link rectangles with their dictionaries, then resolves each dictionary to a page number or a
 * URL, and last filters the URLs by scheme. Named destinations take a detour through the document
 * catalog, where a string is searched in a name tree and a name is looked up in a plain
 * dictionary. A QVariant carries the result between the steps, its type telling page, address and
 * no target apart.
 */
#include "reader/PageLinkScan.h"

#include "platform/pdfkit/PdfDocument.h"
#include "platform/pdfkit/PdfPage.h"

#include <QLoggingCategory>
#include <QSet>
#include <QUrl>

#include <cmath>
#include <memory>

Q_LOGGING_CATEGORY(lcPageLinks, "vellorance.reader.links")

namespace {

using pdfkit::PdfObject;

// Characters a URI keeps as they are while the rest gets percent escapes: the URI syntax's own
// delimiters and escapes already present.
const QByteArray kUriKeep = QByteArrayLiteral("!#$&'()*+,/:;=?@[]~%");

// A string's bytes, or a name's: name-tree keys and destinations are compared byte for byte.
QByteArray keyBytes(const PdfObject &object)
{
    return object.isName() ? object.name() : object.bytes();
}

// Walk state of one name-tree search: the indirect nodes already entered.
struct TreeWalk
{
    // A reference, so the caller's flag must outlive the search; once set, it ends the walk at the
    // next node.
    const PageLinkScan::StopFlag &stop;
    QSet<int> visited;
};

// Depth-first search for the first non-null destination. Null stands both for "not here" and for
// "given up", so the loop over the siblings has to read the stop flag itself.
PdfObject searchNameTree(const QByteArray &name, const PdfObject &node, TreeWalk &walk, int depth)
{
    if (walk.stop.load(std::memory_order_relaxed) || depth > PageLinkScan::kMaxTreeDepth
        || !node.isDictionary())
        return {};
    // Number 0 marks a node without an identity of its own, which can't be recognised when met
    // again; the depth limit bounds those. The set spans the whole search, not just the path down,
    // so a node reached from two parents is searched once.
    if (const int number = node.objectNumber(); number != 0) {
        if (walk.visited.contains(number))
            return {}; // a node met again: the tree is cyclic
        walk.visited.insert(number);
    }
    const PdfObject limits = node.value("Limits");
    // Both limits are inclusive: with "b" and "f", the names "a" and "g" skip the subtree while
    // "f" enters it. A node without two string limits is searched in full.
    if (limits.isArray() && limits.count() == 2 && limits.at(0).isString() && limits.at(1).isString()) {
        if (name < limits.at(0).bytes() || name > limits.at(1).bytes())
            return {};
    }
    const PdfObject names = node.value("Names");
    if (names.isArray()) {
        const int count = names.count();
        // Keys and values alternate, so a last key without a value is passed over. The scan does
        // not rely on the keys being sorted.
        for (int i = 0; i + 1 < count; i += 2) {
            if (keyBytes(names.at(i)) != name)
                continue;
            // The first matching key decides: a value that holds no array ends this leaf with
            // null, and later duplicates are not tried.
            const PdfObject value = names.at(i + 1);
            if (value.isArray())
                return value;
            if (value.isDictionary()) {
                const PdfObject d = value.value("D");
                return d.isArray() ? d : PdfObject();
            }
            return {};
        }
        return {};
    }
    const PdfObject kids = node.value("Kids");
    const int count = kids.isArray() ? kids.count() : 0;
    for (int i = 0; i < count; ++i) {
        const PdfObject found = searchNameTree(name, kids.at(i), walk, depth + 1);
        if (!found.isNull())
            return found;
        if (walk.stop.load(std::memory_order_relaxed))
            return {};
    }
    return {};
}

// The URL of a URI action's text: read as UTF-8, percent escapes added where the text needs them.
std::optional<QUrl> urlFromUri(const QByteArray &uri)
{
    const QString text = QString::fromUtf8(uri).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // The percent sign is among the kept characters, so "a b%20c" becomes "a%20b%20c" and not
    // "a%20b%2520c". Strict parsing then refuses a percent sign without two hex digits after it.
    const QUrl url = QUrl::fromEncoded(QUrl::toPercentEncoding(text, kUriKeep), QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

// The web address a link may open, or none: http and https as they are, and an address without a
// scheme that begins with "www" read as http.
std::optional<QUrl> webAddress(const QUrl &url)
{
    if (url.scheme().isEmpty()) {
        const QString text = url.toString(QUrl::FullyEncoded);
        if (!text.startsWith(QLatin1String("www")))
            return std::nullopt;
        const QUrl http = QUrl::fromEncoded(QByteArrayLiteral("http://") + text.toUtf8(), QUrl::StrictMode);
        return http.isValid() ? std::optional<QUrl>(http) : std::nullopt;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return url;
    return std::nullopt;
}

} // namespace

std::optional<PageLinkScan::Link> PageLinkScan::linkFromAnnotation(const PdfObject &annotation)
{
    const PdfObject rect = annotation.value("Rect");
    if (!rect.isArray() || rect.count() != 4)
        return std::nullopt;
    double v[4];
    for (int i = 0; i < 4; ++i) {
        const PdfObject n = rect.at(i);
        if (!n.isNumber())
            return std::nullopt;
        v[i] = n.toNumber();
    }
    // The corners may come in either order: 200 50 100 80 gives x from 100 to 200 and y from 50 to
    // 80.
    const double x1 = std::min(v[0], v[2]), x2 = std::max(v[0], v[2]);
    const double y1 = std::min(v[1], v[3]), y2 = std::max(v[1], v[3]);
    // The size is cut from the exact difference, not from the cut corners: x from 10.7 to 20.2
    // gives origin 10 and width 9.
    return Link { QRectF(std::trunc(x1), std::trunc(y1), std::trunc(x2 - x1), std::trunc(y2 - y1)),
        annotation };
}

QList<PageLinkScan::Link> PageLinkScan::buildAnnotationLinksList(
    const pdfkit::PdfDocument &doc, int pageNo, const StopFlag &stop, qint64 *annotCount)
{
    *annotCount = 0;
    QList<Link> links;
    const std::unique_ptr<pdfkit::PdfPage> page = doc.page(pageNo);
    if (!page)
        return links;
    const PdfObject annots = page->dictionary().value("Annots");
    const int count = annots.isArray() ? annots.count() : 0;
    for (int i = 0; i < count; ++i) {
        if (stop.load(std::memory_order_relaxed))
            break;
        const PdfObject annotation = annots.at(i);
        if (!annotation.isDictionary())
            continue;
        const PdfObject subtype = annotation.value("Subtype");
        if (!subtype.isName())
            continue;
        const QByteArray kind = subtype.name();
        // A link whose rectangle is unusable ends up neither in the list nor in the count.
        if (kind != "Link") {
            ++*annotCount;
            if (kind == "Highlight") {
                if (const std::optional<Link> link = linkFromAnnotation(annotation))
                    qCDebug(lcPageLinks, "Highlight Rect: (%g, %g, %g, %g)", link->rect.x(), link->rect.y(),
                        link->rect.width(), link->rect.height());
            }
            continue;
        }
        if (std::optional<Link> link = linkFromAnnotation(annotation))
            links.prepend(std::move(*link));
    }
    return links;
}

PdfObject PageLinkScan::destinationWithName(
    const QByteArray &name, const PdfObject &node, const StopFlag &stop)
{
    TreeWalk walk { stop, {} };
    return searchNameTree(name, node, walk, 0);
}

QVariant PageLinkScan::annotationLinkTarget(
    const PdfObject &annotation, const pdfkit::PdfDocument &doc, const StopFlag &stop)
{
    PdfObject destArray;
    QByteArray destString;
    QByteArray destName;
    QVariant url;
    const PdfObject action = annotation.value("A");
    // An action dictionary takes precedence: when there is one, "Dest" is not read, whatever the
    // action's kind.
    if (action.isDictionary()) {
        const PdfObject s = action.value("S");
        const QByteArray kind = s.isName() ? s.name() : QByteArray();
        if (kind == "GoTo") {
            const PdfObject d = action.value("D");
            if (d.isArray())
                destArray = d;
            else if (d.isString())
                destString = d.bytes();
        } else if (kind == "URI") {
            const PdfObject uri = action.value("URI");
            const QByteArray text = uri.isString() ? uri.bytes() : QByteArray();
            if (const std::optional<QUrl> made = urlFromUri(text))
                url = *made;
            else
                qCWarning(lcPageLinks, "%s Bad URI '%s'", "annotationLinkTarget", text.constData());
        }
    } else {
        const PdfObject dest = annotation.value("Dest");
        if (dest.isArray())
            destArray = dest;
        else if (dest.isString())
            destString = dest.bytes();
        else if (dest.isName())
            destName = dest.name();
    }

    const PdfObject catalog = doc.catalog();
    if (!destString.isEmpty()) {
        const PdfObject names = catalog.value("Names");
        if (names.isDictionary())
            destArray = destinationWithName(destString, names.value("Dests"), stop);
    } else if (!destName.isEmpty()) {
        // Here the name itself is the dictionary key, so a single lookup replaces the tree walk.
        const PdfObject dests = catalog.value("Dests");
        const PdfObject entry = dests.isDictionary() ? dests.value(destName.constData()) : PdfObject();
        if (entry.isDictionary() && entry.value("D").isArray())
            destArray = entry.value("D");
    }

    int target = 0;
    if (destArray.isArray() && destArray.count() > 0 && !stop.load(std::memory_order_relaxed)) {
        // The array's first element names the page: a dictionary is looked up in the document, a
        // whole number is a zero-based index, so 3 gives page 4. An index of -1 gives 0 and 2.5
        // leaves 0, both meaning no target.
        const PdfObject first = destArray.at(0);
        if (first.isDictionary())
            target = doc.pageNumberOf(first);
        else if (first.isNumber() && first.toNumber() == std::floor(first.toNumber()))
            target = int(first.toNumber()) + 1;
        // A destination naming a page the document lacks goes nowhere.
        if (target > doc.pageCount())
            target = 0;
    }
    // Only a URI action fills `url`, so a destination that led nowhere falls through to a null
    // QVariant.
    if (target > 0)
        return target;
    return url;
}

PageLinkScan::Result PageLinkScan::getPdfLinks(
    const pdfkit::PdfDocument &doc, int pageNo, int limit, const StopFlag &stop)
{
    Result result;
    const QList<Link> links = buildAnnotationLinksList(doc, pageNo, stop, &result.annotCount);
    for (const Link &link : links) {
        // The limit counts accepted entries, so a refused address uses none of it. The list is
        // reversed, so a page over the limit keeps the links nearest the end of "Annots";
        // annotCount is already final here.
        if (stop.load(std::memory_order_relaxed) || result.links.size() >= limit)
            break;
        const QVariant target = annotationLinkTarget(link.annotation, doc, stop);
        if (target.typeId() == QMetaType::QUrl) {
            if (const std::optional<QUrl> address = webAddress(target.toUrl()))
                result.links.append(
                    { PageLink::Type::LaunchURL, 0, address->toString(QUrl::FullyEncoded), link.rect });
        } else if (target.typeId() == QMetaType::Int) {
            result.links.append({ PageLink::Type::ScrollTo, target.toInt(), {}, link.rect });
        }
    }
    return result;
}
