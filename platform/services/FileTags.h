#pragma once
// The tags a desktop's file manager shows on a file: the extended attribute "user.xdg.tags", the
// tag names joined by commas. On a file system without user attributes the tags are skipped (the
// file itself is unchanged); setTags() then answers false.
// Thread contract: any thread.
#include <QString>
#include <QStringList>

namespace services {

class FileTags
{
public:
    static bool setTags(const QString &path, const QStringList &tags);
    // The tags set on the file; empty when none or unsupported.
    static QStringList tags(const QString &path);
};

} // namespace services
