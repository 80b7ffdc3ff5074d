/*
 * Compresses a whole buffer in a single deflate call, with the output sized up front so that no
 * loop is needed.
 */
#include "base/GzipData.h"

#include <zlib.h>

QByteArray GzipData::compress(const QByteArray &data, bool *ok)
{
    *ok = false;
    z_stream stream {};
    constexpr int kGzipWindow = 15 + 16; // the largest window, with a gzip header and trailer
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindow, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    // The bound depends on the parameters set by deflateInit2, so it is asked for only afterwards.
    QByteArray out(int(deflateBound(&stream, uLong(data.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    const int rc = deflate(&stream, Z_FINISH);
    const qsizetype written = qsizetype(stream.total_out);
    deflateEnd(&stream);
    // Only Z_STREAM_END means the trailer was written.
    if (rc != Z_STREAM_END)
        return {};
    out.truncate(written);
    *ok = true;
    return out;
}
