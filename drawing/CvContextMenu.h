#pragma once
// The pen strip a reader places over a page view beside a picture note: its buttons choose the pen
// the drawing editor starts with. The strip remembers its page and, for each of its buttons, what
// the button stands for ({"note", "pageNo", "command"}), set by whoever fills it.
// Thread contract: main thread only.
#include "platform/uikit/View.h"

#include <QHash>
#include <QVariantMap>

class CvContextMenu : public ui::View
{
public:
    explicit CvContextMenu(const QRectF &frame = {});

    int pageNo() const { return m_pageNo; }
    void setPageNo(int pageNo) { m_pageNo = pageNo; }
    // What each button of the strip stands for; compared by address, never dereferenced.
    QHash<const ui::View *, QVariantMap> &contextUserData() { return m_contextUserData; }
    const QHash<const ui::View *, QVariantMap> &contextUserData() const { return m_contextUserData; }
    // Closes the option panel the strip has open and unselects its option buttons (recorded).
    void closeOption();

private:
    int m_pageNo = 0;
    QHash<const ui::View *, QVariantMap> m_contextUserData;
};
