#pragma once
// The pen strip a reader places over a page view beside a picture note: its buttons choose the pen
// the drawing editor starts with. The strip remembers its page and, for each of its buttons, what
// the button stands for ({"note", "pageNo", "command"}), set by whoever fills it. The same strip is
// the reader pane's pen palette (startOption); until its colour and width options are built it
// keeps the drawing editor it was opened for, records the opening and shows nothing.
// Thread contract: main thread only.
#include "platform/uikit/View.h"

#include <QHash>
#include <QVariantMap>

#include <memory>

class HighlightViewController;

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
    // The palette opens upwards (true) or downwards.
    bool bUp() const { return m_bUp; }
    void setBUp(bool up) { m_bUp = up; }
    // Opens the palette's colour and width options for `controller`, unless they are open already;
    // the choices act on that controller (kept weakly: its reader owns it).
    void startOption(const std::shared_ptr<HighlightViewController> &controller);
    std::shared_ptr<HighlightViewController> optionController() const { return m_optionController.lock(); }
    bool optionOpen() const { return m_optionOpen; }

private:
    int m_pageNo = 0;
    bool m_bUp = false;
    bool m_optionOpen = false;
    std::weak_ptr<HighlightViewController> m_optionController;
    QHash<const ui::View *, QVariantMap> m_contextUserData;
};
