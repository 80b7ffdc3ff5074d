#pragma once
// A text document that loads pictures from one folder only, by plain file name: an HTML page
// made in an export's work folder shows its pictures, while a picture named by an absolute path,
// a path with folders or "..", or a URL of any scheme stays unloaded. Style sheets and anything
// else the content points at are never loaded (as InertTextDocument).
// Thread contract: as QTextDocument.
#include <QString>
#include <QTextDocument>

namespace rtf {

class FolderTextDocument : public QTextDocument
{
public:
    explicit FolderTextDocument(const QString &folder);
    // Whether `name` is a plain file name of the folder (no scheme, no folder part, not "..").
    static bool isPlainName(const QString &name);
    // Every background removed and every text made black: no highlight colour or theme colour
    // carries into a file made for other programs.
    void makePlain();

protected:
    QVariant loadResource(int type, const QUrl &name) override;

private:
    QString m_folder;
};

} // namespace rtf
