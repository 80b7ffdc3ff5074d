#pragma once
// The hidden page view a pass over a book (page counting, search) loads one spine file into:
// made with the reader's frame, font and margin, serving the book's folder, shown off screen; and
// closed the way a pass drops it (emptied, its web view detached, kept 2 s longer before release).
// Thread contract: main thread only.
#include <QRectF>
#include <QString>
#include <memory>

class EPubWebView;
class EPubWebViewDelegate;

struct EpubPassLayout
{
    QRectF frame;
    qreal fontSize = 0;
    QString fontName;
    qreal marginPro = 0;
};

namespace EpubPassView {

constexpr int kReleaseDelayMs = 2000;

std::shared_ptr<EPubWebView> make(
    const EpubPassLayout &layout, const QString &bookFolder, EPubWebViewDelegate *observer);
EpubPassLayout layoutOf(const EPubWebView &view);
// Closes `view` and forgets it (null allowed).
void close(std::shared_ptr<EPubWebView> &view);

} // namespace EpubPassView
