#pragma once
// The file steps the notebook exports share, each answering whether it worked so that a failed
// step ends the export instead of leaving a broken file to offer.
// Thread contract: reentrant.
#include <QByteArray>
#include <QString>
#include <QStringList>

class ExportFiles
{
public:
    // Writes `data` to `path`, replacing it; false when any byte did not reach the file.
    static bool write(const QString &path, const QByteArray &data);
    // Makes `folder` and every folder of `below` inside it.
    static bool makeFolders(const QString &folder, const QStringList &below = {});
    // The XML declaration the generated parts start with.
    static QByteArray declaration(bool standalone = false, const char *encoding = "utf-8");
};
