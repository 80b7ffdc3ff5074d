#pragma once
// gzip (RFC 1952) of bytes in memory at zlib's default level: the OmniOutliner export's
// "contents.xml".
// Thread contract: reentrant, no state.
#include <QByteArray>

class GzipData
{
public:
    // The gzip stream of `data`; false in `ok` (and an empty answer) when zlib fails.
    static QByteArray compress(const QByteArray &data, bool *ok);
};
