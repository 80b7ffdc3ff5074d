/*
 * Serves a document's pictures from a single folder and can strip its colours. When the layout
 * asks for a picture, loadResource reduces the URL to a bare file name, checks it with isPlainName
 * and reads the image from m_folder; a refused request gets an invalid QVariant. makePlain is a
 * separate pass over content already in the document.
 */
#include "platform/rtf/FolderTextDocument.h"

#include <QFileInfo>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFragment>
#include <QUrl>

namespace rtf {

FolderTextDocument::FolderTextDocument(const QString &folder)
    : m_folder(folder)
{
}

bool FolderTextDocument::isPlainName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
        && !name.contains(QLatin1Char(':')) && !name.contains(QChar(0));
}

QVariant FolderTextDocument::loadResource(int type, const QUrl &name)
{
    if (type != QTextDocument::ImageResource || !name.scheme().isEmpty() || name.hasQuery()
        || name.hasFragment())
        return {};
    // path() is percent-decoded by default, so "a%2Fb.png" arrives here as "a/b.png" and fails the
    // name check.
    const QString file = name.path();
    if (!isPlainName(file))
        return {};
    const QFileInfo info(m_folder + QLatin1Char('/') + file);
    // A link is refused even with a plain name, because its target may lie outside the folder.
    if (!info.isFile() || info.isSymLink())
        return {};
    const QImage image(info.filePath());
    return image.isNull() ? QVariant() : QVariant(image);
}

void FolderTextDocument::makePlain()
{
    for (QTextBlock block = begin(); block.isValid(); block = block.next()) {
        QTextCursor whole(block);
        QTextBlockFormat paragraph = block.blockFormat();
        // setBlockFormat replaces the whole format, so the change is made on a copy that keeps
        // alignment and margins.
        if (paragraph.hasProperty(QTextFormat::BackgroundBrush)) {
            paragraph.clearBackground();
            whole.setBlockFormat(paragraph);
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            QTextCursor run(this);
            run.setPosition(fragment.position());
            run.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            QTextCharFormat format = fragment.charFormat();
            format.clearBackground();
            format.setForeground(Qt::black);
            run.setCharFormat(format);
        }
    }
}

} // namespace rtf
