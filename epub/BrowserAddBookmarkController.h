#pragma once
// The browser's form for a new bookmark, shown in a popover from its add button: the page's title
// and address in two fields, Save (keeps the bookmark, BrowserBookmarks) and Cancel. Return in a
// field saves. An address that is no web page is not kept (Save does nothing then).
// Thread contract: main thread only.
#include "platform/uikit/TextFieldDelegate.h"
#include "platform/uikit/ViewController.h"

#include <QUrl>
#include <functional>
#include <memory>

namespace ui {
class Button;
class TextField;
}

class BrowserAddBookmarkController : public ui::ViewController, private ui::TextFieldDelegate
{
public:
    // `done` runs after Save kept the bookmark and after Cancel.
    BrowserAddBookmarkController(const QString &title, const QUrl &url, std::function<void()> done);
    ~BrowserAddBookmarkController() override;

    ui::TextField *titleField() const { return m_title.get(); }
    ui::TextField *addressField() const { return m_address.get(); }
    void save();
    void cancel();
    void loadView() override;

private:
    bool textFieldShouldReturn(ui::TextField *field) override;

    QString m_initialTitle;
    QUrl m_initialUrl;
    std::function<void()> m_done;
    std::shared_ptr<ui::TextField> m_title;
    std::shared_ptr<ui::TextField> m_address;
    std::shared_ptr<ui::Button> m_save;
    std::shared_ptr<ui::Button> m_cancel;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
