#pragma once

// Writes zip archives for tests the way an Info-ZIP made on Unix would (version made by 3.0), so
// tests can plant any entry name, mode or size an outside archive may bring.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>

#include <minizip/zip.h>

#include <vector>

namespace vltest {

struct ZipEntry
{
    QByteArray name;
    QByteArray data;
    unsigned mode = 0100644; // Unix mode kept in the entry's external attributes
    bool stored = false; // kept uncompressed (an EPUB's "mimetype" must be)
};

inline void writeZip(
    const QString &path, const std::vector<ZipEntry> &entries, int level = Z_DEFAULT_COMPRESSION)
{
    zipFile zf = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    ASSERT_NE(zf, nullptr);
    for (const ZipEntry &e : entries) {
        zip_fileinfo info {};
        info.external_fa = uLong(e.mode) << 16;
        ASSERT_EQ(zipOpenNewFileInZip4_64(zf, e.name.constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                      e.stored ? 0 : Z_DEFLATED, e.stored ? 0 : level, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                      Z_DEFAULT_STRATEGY, nullptr, 0, 3 << 8, 0, 0),
            ZIP_OK);
        ASSERT_EQ(zipWriteInFileInZip(zf, e.data.constData(), unsigned(e.data.size())), ZIP_OK);
        ASSERT_EQ(zipCloseFileInZip(zf), ZIP_OK);
    }
    ASSERT_EQ(zipClose(zf, nullptr), ZIP_OK);
}

// An EPUB book: "mimetype" first and stored, as readers sniff it at a fixed offset, then `entries`.
inline void writeEpubZip(const QString &path, std::vector<ZipEntry> entries)
{
    entries.insert(entries.begin(), ZipEntry { "mimetype", "application/epub+zip", 0100644, true });
    writeZip(path, entries);
}

} // namespace vltest
