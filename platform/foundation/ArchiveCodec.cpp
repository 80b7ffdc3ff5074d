/*
 * Turns a tree of QVariant values into CBOR bytes and back. Writing puts a self-describe tag in
 * front and then recurses by value kind; dates, images and geometry travel as a tag followed by
 * plain CBOR data. Reading checks the front tag and then descends with one stream reader, where
 * the first failure is recorded and each level unwinds by returning false. Either direction gives
 * an empty result unless the status is Ok, so a half-built value does not get out. Tags, array
 * lengths and the depth rule have to agree between the two halves.
 */
#include "platform/foundation/ArchiveCodec.h"

#include "platform/foundation/ArchivedValue.h"
#include "platform/foundation/PngImage.h"

#include <QCborStreamReader>
#include <QCborStreamWriter>
#include <QDateTime>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <limits>

namespace fnd {

namespace {

// CBOR's standard tag for marking data as CBOR. As the first item it gives each archive the same
// leading bytes, which the decoder requires.
constexpr quint64 kSelfDescribe = 55799;
// These numbers are part of the stored format. If one changes, archives written with the old
// number fail with UnknownTag.
constexpr quint64 kTagDate = 0x564C0001;
constexpr quint64 kTagImage = 0x564C0002;
constexpr quint64 kTagPoint = 0x564C0003;
constexpr quint64 kTagSize = 0x564C0004;
constexpr quint64 kTagRect = 0x564C0005;
// Taken from the decoder's default limit, so encode does not write nesting that a default decode
// would refuse as too deep.
constexpr int kEncodeMaxDepth = ArchiveCodec::Limits().maxDepth;

using Status = ArchiveCodec::Status;

// ---- encoding ----

void writeNumbers(QCborStreamWriter &w, quint64 tag, std::initializer_list<double> numbers)
{
    // A CBOR tag applies to the item that follows it, so it goes before the array. The array
    // length is written up front because readNumbers refuses arrays of unknown length.
    w.append(QCborTag(tag));
    w.startArray(numbers.size());
    for (double n : numbers)
        w.append(n);
    w.endArray();
}

// depth is the number of containers around the value, 0 for the outermost. Only a further
// container is refused at the limit; a plain value at that depth is still written. With a limit of
// 2, [[1]] passes, and a third array inside it gives TooDeep.
Status writeValue(QCborStreamWriter &w, const QVariant &v, int depth)
{
    using Kind = ArchivedValue::Kind;
    switch (ArchivedValue::kindOf(v)) {
    case Kind::Null:
        w.append(nullptr);
        return Status::Ok;
    case Kind::Bool:
        w.append(v.toBool());
        return Status::Ok;
    case Kind::Integer:
        w.append(qint64(v.toLongLong()));
        return Status::Ok;
    case Kind::Double:
        w.append(v.toDouble());
        return Status::Ok;
    case Kind::String:
        w.append(v.toString());
        return Status::Ok;
    case Kind::Data:
        w.append(v.toByteArray());
        return Status::Ok;
    case Kind::Date:
        w.append(QCborTag(kTagDate));
        // Stores only the instant, in milliseconds. The time zone of the original value is lost,
        // and the date comes back in UTC.
        w.append(qint64(v.toDateTime().toMSecsSinceEpoch()));
        return Status::Ok;
    case Kind::Image: {
        const PngImage image = v.value<PngImage>();
        // Checked while writing because the decoder rejects image data without the signature.
        if (!image.hasPngSignature())
            return Status::UnsupportedValue;
        w.append(QCborTag(kTagImage));
        w.append(image.png());
        return Status::Ok;
    }
    case Kind::Point: {
        const QPointF p = v.toPointF();
        writeNumbers(w, kTagPoint, { p.x(), p.y() });
        return Status::Ok;
    }
    case Kind::Size: {
        const QSizeF s = v.toSizeF();
        writeNumbers(w, kTagSize, { s.width(), s.height() });
        return Status::Ok;
    }
    case Kind::Rect: {
        const QRectF r = v.toRectF();
        writeNumbers(w, kTagRect, { r.x(), r.y(), r.width(), r.height() });
        return Status::Ok;
    }
    case Kind::Array: {
        if (depth >= kEncodeMaxDepth)
            return Status::TooDeep;
        const QVariantList list = ArchivedValue::toList(v);
        w.startArray(quint64(list.size()));
        for (const QVariant &item : list) {
            // A failure leaves the array open in the writer. That does no harm, since encode
            // throws the bytes away on any status but Ok.
            const Status s = writeValue(w, item, depth + 1);
            if (s != Status::Ok)
                return s;
        }
        w.endArray();
        return Status::Ok;
    }
    case Kind::Dictionary: {
        if (depth >= kEncodeMaxDepth)
            return Status::TooDeep;
        const QVariantMap map = ArchivedValue::toMap(v); // QMap iterates in ascending key order
        // The sorted order means that equal maps are written with their keys in the same sequence,
        // whatever order they were filled in.
        w.startMap(quint64(map.size()));
        for (auto it = map.begin(); it != map.end(); ++it) {
            w.append(it.key());
            const Status s = writeValue(w, it.value(), depth + 1);
            if (s != Status::Ok)
                return s;
        }
        w.endMap();
        return Status::Ok;
    }
    case Kind::Unsupported:
        break;
    }
    return Status::UnsupportedValue;
}

// ---- decoding ----

// A recursive-descent reader over QCborStreamReader. Every read is bounded by the input: string
// and container lengths are checked against the bytes left before anything is read, so a forged
// length cannot make it allocate; nesting and item counts are capped by the limits.
class Decoder
{
public:
    Decoder(const QByteArray &data, const ArchiveCodec::Limits &limits)
        : m_data(data)
        , m_reader(data)
        , m_limits(limits)
    {
    }

    // Reads one whole archive; meant to be called once per Decoder, since the reader, the item
    // count and the status are not reset. Well-formed CBOR without the self-describe tag in front
    // is refused as NotAnArchive.
    QVariant run(Status *status)
    {
        QVariant result;
        if (!m_reader.isTag() || m_reader.toTag() != QCborTag(kSelfDescribe)) {
            m_status = Status::NotAnArchive;
        } else if (advance() && readValue(0, &result) && m_reader.currentOffset() != m_data.size()) {
            // Reached only after the value was read completely. If advance or readValue fails, the
            // status has already been set by fail.
            m_status = Status::TrailingData;
        }
        *status = m_status;
        return m_status == Status::Ok ? result : QVariant();
    }

private:
    bool fail(Status status)
    {
        // The first failure wins, so a caller that fails while unwinding cannot hide the cause.
        // The constant false lets callers write "return fail(...)".
        if (m_status == Status::Ok)
            m_status = status;
        return false;
    }

    // The reader's own error, as a status.
    bool readerFailed()
    {
        const QCborError e = m_reader.lastError();
        if (e == QCborError::EndOfFile)
            return fail(Status::Truncated);
        if (e == QCborError::DataTooLarge)
            return fail(Status::TooLarge);
        return fail(Status::Malformed);
    }

    // Steps past the current item, or from a tag to the value it marks. Needed after scalars;
    // strings and containers move the reader on by themselves, so calling it after them would skip
    // an item.
    bool advance() { return m_reader.next() || readerFailed(); }

    // Counted from the item being decoded, which makes it an upper bound for what that item's
    // contents can occupy.
    qint64 bytesLeft() const { return m_data.size() - m_reader.currentOffset(); }

    bool countItem()
    {
        // Called once per readValue, so containers count as items too. Map keys and the numbers
        // inside a geometry value do not, and a tag counts together with its value as one.
        if (++m_items > m_limits.maxItems)
            return fail(Status::TooLarge);
        return true;
    }

    bool readInteger(qint64 *out)
    {
        if (m_reader.isUnsignedInteger()) {
            const quint64 u = m_reader.toUnsignedInteger();
            // CBOR allows unsigned values up to 2^64 - 1, but archived integers are qint64, so the
            // upper half is refused instead of wrapping to negative numbers.
            if (u > quint64(std::numeric_limits<qint64>::max()))
                return fail(Status::UnsupportedValue);
            *out = qint64(u);
        } else if (m_reader.isNegativeInteger()) {
            // The encoded value is -1 - n; QCborNegativeInteger holds n + 1.
            const quint64 magnitude = quint64(m_reader.toNegativeInteger());
            // For -5 the encoded n is 4 and the magnitude 5. The lowest encodable value wraps the
            // magnitude to 0, hence that test. A magnitude of 2^63 is the qint64 minimum, which
            // has no positive counterpart to negate, so it is handled on its own below.
            if (magnitude == 0 || magnitude > quint64(std::numeric_limits<qint64>::max()) + 1)
                return fail(Status::UnsupportedValue);
            *out = magnitude == quint64(std::numeric_limits<qint64>::max()) + 1
                ? std::numeric_limits<qint64>::min()
                : -qint64(magnitude);
        } else {
            return fail(Status::Malformed);
        }
        return advance();
    }

    // Accepts shorter floats and integers as well as doubles, since a CBOR writer may choose the
    // shortest form. Widening a half or single float to double is exact.
    bool readNumber(double *out)
    {
        if (m_reader.isDouble()) {
            *out = m_reader.toDouble();
        } else if (m_reader.isFloat()) {
            *out = double(m_reader.toFloat());
        } else if (m_reader.isFloat16()) {
            *out = double(float(m_reader.toFloat16()));
        } else if (m_reader.isInteger()) {
            qint64 i = 0;
            if (!readInteger(&i))
                return false;
            *out = double(i);
            // Returns directly because readInteger has already advanced; falling through to the
            // advance below would skip the next item.
            return true;
        } else {
            return fail(Status::Malformed);
        }
        return advance();
    }

    // Appends the chunks of a byte or text string to *out, which should start empty. At the end of
    // the string the reader has already moved to the next item, so no advance follows.
    template <class Result, class ReadChunk> bool readChunks(Result *out, ReadChunk readChunk)
    {
        // A string that claims 1000 bytes with 20 left fails here, before any reading. A chunked
        // string has no known total and is bounded by the data that is really there.
        if (m_reader.isLengthKnown() && m_reader.length() > quint64(bytesLeft()))
            return fail(Status::Truncated);
        auto r = readChunk();
        while (r.status == QCborStreamReader::Ok) {
            *out += r.data;
            r = readChunk();
        }
        // EndOfString is the normal end; the remaining status is an error, which readerFailed
        // translates.
        return r.status == QCborStreamReader::EndOfString || readerFailed();
    }

    bool readBytes(QByteArray *out)
    {
        if (!m_reader.isByteArray())
            return fail(Status::Malformed);
        return readChunks(out, [this] { return m_reader.readByteArray(); });
    }

    bool readText(QString *out)
    {
        if (!m_reader.isString())
            return fail(Status::Malformed);
        return readChunks(out, [this] { return m_reader.readString(); });
    }

    // [n numbers] of a boxed geometry value.
    bool readNumbers(qsizetype count, double *out)
    {
        // The length must match exactly, because out has room for just count numbers.
        if (!m_reader.isArray() || !m_reader.isLengthKnown() || m_reader.length() != quint64(count))
            return fail(Status::Malformed);
        if (!m_reader.enterContainer())
            return readerFailed();
        for (qsizetype i = 0; i < count; ++i) {
            if (!readNumber(&out[i]))
                return false;
        }
        if (m_reader.hasNext())
            return fail(Status::Malformed);
        return m_reader.leaveContainer() || readerFailed();
    }

    bool readTagged(QVariant *out)
    {
        const quint64 tag = quint64(m_reader.toTag());
        // An unfamiliar tag is refused and not skipped, so a value is not passed off as its bare
        // contents. This includes a second self-describe tag further inside.
        if (tag != kTagDate && tag != kTagImage && tag != kTagPoint && tag != kTagSize && tag != kTagRect)
            return fail(Status::UnknownTag);
        if (!advance())
            return false;
        switch (tag) {
        case kTagDate: {
            qint64 ms = 0;
            if (!readInteger(&ms))
                return false;
            const QDateTime date = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
            // Some millisecond counts lie outside what QDateTime can represent.
            if (!date.isValid())
                return fail(Status::Malformed);
            *out = date;
            return true;
        }
        case kTagImage: {
            QByteArray png;
            if (!readBytes(&png))
                return false;
            if (!PngImage::hasPngSignature(png))
                return fail(Status::Malformed);
            *out = QVariant::fromValue(PngImage(png));
            return true;
        }
        case kTagPoint: {
            double n[2];
            if (!readNumbers(2, n))
                return false;
            *out = QPointF(n[0], n[1]);
            return true;
        }
        case kTagSize: {
            double n[2];
            if (!readNumbers(2, n))
                return false;
            *out = QSizeF(n[0], n[1]);
            return true;
        }
        // Only the rectangle tag is left here, as the test above has turned away unlisted tags.
        default: {
            double n[4];
            if (!readNumbers(4, n))
                return false;
            *out = QRectF(n[0], n[1], n[2], n[3]);
            return true;
        }
        }
    }

    bool readArray(int depth, QVariant *out)
    {
        // The same comparison as in writeValue, so both sides count nesting alike.
        if (depth >= m_limits.maxDepth)
            return fail(Status::TooDeep);
        // Each item takes at least one byte, so a longer count cannot be honest: 1000 items with
        // 10 bytes left is Truncated.
        if (m_reader.isLengthKnown() && m_reader.length() > quint64(bytesLeft()))
            return fail(Status::Truncated);
        if (!m_reader.enterContainer())
            return readerFailed();
        QVariantList list;
        while (m_reader.hasNext()) {
            QVariant item;
            if (!readValue(depth + 1, &item))
                return false;
            list.append(item);
        }
        // hasNext also answers false after a reader error, so the error has to be looked at before
        // the loop's end is taken for the end of the array.
        if (m_reader.lastError() != QCborError::NoError)
            return readerFailed();
        if (!m_reader.leaveContainer())
            return readerFailed();
        *out = list;
        return true;
    }

    bool readMap(int depth, QVariant *out)
    {
        if (depth >= m_limits.maxDepth)
            return fail(Status::TooDeep);
        // A map's length counts pairs, and a pair needs at least two bytes. With 10 bytes left, 5
        // pairs may pass and 6 are refused.
        if (m_reader.isLengthKnown() && m_reader.length() > quint64(bytesLeft()) / 2)
            return fail(Status::Truncated);
        if (!m_reader.enterContainer())
            return readerFailed();
        QVariantMap map;
        while (m_reader.hasNext()) {
            QString key;
            // Tells broken input apart from a readable key that is not text; only the latter is
            // Malformed by this function's own judgement.
            if (!m_reader.isString())
                return m_reader.lastError() != QCborError::NoError ? readerFailed() : fail(Status::Malformed);
            if (!readText(&key))
                return false;
            // Tested before the value is read. Without it the later insert would silently replace
            // the earlier value.
            if (map.contains(key))
                return fail(Status::DuplicateKey);
            QVariant value;
            if (!readValue(depth + 1, &value))
                return false;
            map.insert(key, value);
        }
        if (m_reader.lastError() != QCborError::NoError)
            return readerFailed();
        if (!m_reader.leaveContainer())
            return readerFailed();
        *out = map;
        return true;
    }

    // On entry the reader stands on the value, and on success it stands just past it. Every branch
    // keeps this rule, which lets containers call it in a loop and lets run compare the final
    // offset with the size.
    bool readValue(int depth, QVariant *out)
    {
        if (!countItem())
            return false;
        switch (m_reader.type()) {
        case QCborStreamReader::UnsignedInteger:
        case QCborStreamReader::NegativeInteger: {
            qint64 i = 0;
            if (!readInteger(&i))
                return false;
            *out = i;
            return true;
        }
        case QCborStreamReader::Float16:
        case QCborStreamReader::Float:
        case QCborStreamReader::Double: {
            double d = 0;
            if (!readNumber(&d))
                return false;
            *out = d;
            return true;
        }
        case QCborStreamReader::ByteArray: {
            QByteArray bytes;
            if (!readBytes(&bytes))
                return false;
            *out = bytes;
            return true;
        }
        case QCborStreamReader::String: {
            QString text;
            if (!readText(&text))
                return false;
            *out = text;
            return true;
        }
        case QCborStreamReader::Array:
            return readArray(depth, out);
        case QCborStreamReader::Map:
            return readMap(depth, out);
        case QCborStreamReader::Tag:
            return readTagged(out);
        case QCborStreamReader::SimpleType:
            // Of CBOR's simple values only false, true and null have an archived form; others,
            // such as undefined, are refused.
            if (m_reader.isFalse() || m_reader.isTrue()) {
                *out = m_reader.isTrue();
                return advance();
            }
            if (m_reader.isNull()) {
                *out = ArchivedValue::null();
                return advance();
            }
            return fail(Status::UnsupportedValue);
        case QCborStreamReader::Invalid:
        default:
            // Invalid without a reader error means that no item stands where a value is needed, so
            // it is reported as Truncated.
            return m_reader.lastError() != QCborError::NoError ? readerFailed() : fail(Status::Truncated);
        }
    }

    // A reference, so the archive must outlive the decoder. decode keeps to this by holding both
    // within one call.
    const QByteArray &m_data;
    QCborStreamReader m_reader;
    ArchiveCodec::Limits m_limits;
    qsizetype m_items = 0;
    Status m_status = Status::Ok;
};

} // namespace

// status may be null. A failed encode may already have written part of the tree to out, so an
// empty array is returned in its place.
QByteArray ArchiveCodec::encode(const QVariant &value, Status *status)
{
    QByteArray out;
    QCborStreamWriter writer(&out);
    writer.append(QCborTag(kSelfDescribe));
    const Status s = writeValue(writer, value, 0);
    if (status)
        *status = s;
    return s == Status::Ok ? out : QByteArray();
}

QVariant ArchiveCodec::decode(const QByteArray &archive, Status *status)
{
    return decode(archive, Limits(), status);
}

QVariant ArchiveCodec::decode(const QByteArray &archive, const Limits &limits, Status *status)
{
    Status local = Status::Ok;
    // Refers to the caller's status or to a local one, so the code below can write it without
    // testing for null.
    Status &s = status ? *status : local;
    if (archive.isEmpty()) {
        s = Status::Empty;
        return {};
    }
    // Checked before a Decoder is built, so oversized input costs no parsing.
    if (archive.size() > limits.maxBytes) {
        s = Status::TooLarge;
        return {};
    }
    Decoder decoder(archive, limits);
    return decoder.run(&s);
}

QString ArchiveCodec::statusText(Status status)
{
    // No default label, so a compiler can warn when a new Status has no text here. The return
    // after the switch serves values outside the enumeration.
    switch (status) {
    case Status::Ok:
        return QStringLiteral("ok");
    case Status::Empty:
        return QStringLiteral("empty archive");
    case Status::NotAnArchive:
        return QStringLiteral("not an archive");
    case Status::Truncated:
        return QStringLiteral("archive is truncated");
    case Status::Malformed:
        return QStringLiteral("archive is malformed");
    case Status::TrailingData:
        return QStringLiteral("bytes after the archived value");
    case Status::UnknownTag:
        return QStringLiteral("unknown tag in archive");
    case Status::UnsupportedValue:
        return QStringLiteral("value kind not supported by archives");
    case Status::DuplicateKey:
        return QStringLiteral("duplicate dictionary key in archive");
    case Status::TooLarge:
        return QStringLiteral("archive is too large");
    case Status::TooDeep:
        return QStringLiteral("archive nests too deeply");
    }
    return QStringLiteral("unknown status");
}

} // namespace fnd
