#pragma once
// A note menu view shown on a page (the pen palette and the note commands). A stand-in until the
// menus are drawn: it knows its page and its opener's data, and records when its open option is
// closed (CallTrace).
// Thread contract: main thread only.
#include "platform/uikit/View.h"

#include <QVariantMap>

class CvContextMenu : public ui::View
{
public:
    explicit CvContextMenu(const QRectF &frame = {});

    int pageNo() const { return m_pageNo; }
    void setPageNo(int pageNo) { m_pageNo = pageNo; }
    // What the opener keeps with the menu.
    QVariantMap &contextUserData() { return m_contextUserData; }
    // Closes the option panel the menu has open and unselects its option buttons (recorded).
    void closeOption();

private:
    int m_pageNo = 0;
    QVariantMap m_contextUserData;
};
