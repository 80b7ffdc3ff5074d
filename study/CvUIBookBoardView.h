#pragma once
// The board panel's content, which slides in from the workspace's left edge. A stand-in until the
// panel is built: it shows nothing and keeps the book it was given.
// Thread contract: main thread only.
#include "platform/uikit/View.h"

#include <QString>

class CvUIBookBoardView : public ui::View
{
public:
    explicit CvUIBookBoardView(const QRectF &frame = {});

    // Shows the panel for a notebook's main book.
    void loadData(const QString &bookmd5) { m_bookmd5 = bookmd5; }
    // Drops what the panel shows.
    void clearData() { m_bookmd5.clear(); }
    // Stand-in state: the book shown, empty when none.
    const QString &bookmd5() const { return m_bookmd5; }

private:
    QString m_bookmd5;
};
