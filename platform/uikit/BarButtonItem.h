#pragma once
// One item of a navigation bar or toolbar: a title, an image, a system item or a custom view, or
// a fixed or flexible space. The item owns the view that shows it (made on first use), so it
// stands in one bar at a time, as in the touch interface. A tap on a title, image or system item
// runs its action with the item.
// Thread contract: main thread only.
#include "platform/uikit/Image.h"
#include "platform/uikit/View.h"

#include <QString>
#include <functional>
#include <memory>

namespace ui {

class BarButtonItem;
class Button;
using BarButtonItemPtr = std::shared_ptr<BarButtonItem>;

class BarButtonItem : public std::enable_shared_from_this<BarButtonItem>
{
public:
    enum class Style { Plain, Bordered, Done };
    enum class SystemItem {
        Done,
        Cancel,
        Edit,
        Save,
        Add,
        FlexibleSpace,
        FixedSpace,
        Compose,
        Reply,
        Action,
        Organize,
        Bookmarks,
        Search,
        Refresh,
        Stop,
        Camera,
        Trash,
        Play,
        Pause,
        Rewind,
        FastForward,
        Undo,
        Redo,
    };
    enum class Kind { Title, Image, System, Custom };
    using Action = std::function<void(BarButtonItem &item)>;

    static BarButtonItemPtr withTitle(const QString &title, Style style, Action action = {});
    static BarButtonItemPtr withImage(const Image &image, Style style, Action action = {});
    static BarButtonItemPtr withSystemItem(SystemItem item, Action action = {});
    static BarButtonItemPtr withCustomView(const ViewPtr &view);
    static BarButtonItemPtr flexibleSpace() { return withSystemItem(SystemItem::FlexibleSpace); }
    static BarButtonItemPtr fixedSpace(qreal width);

    Kind kind() const { return m_kind; }
    SystemItem systemItem() const { return m_system; }
    bool isFlexibleSpace() const { return m_kind == Kind::System && m_system == SystemItem::FlexibleSpace; }
    bool isFixedSpace() const { return m_kind == Kind::System && m_system == SystemItem::FixedSpace; }
    bool isSpace() const { return isFlexibleSpace() || isFixedSpace(); }
    Style style() const { return m_style; }
    QString title() const { return m_title; }
    void setTitle(const QString &title);
    Image image() const { return m_image; }
    void setImage(const Image &image);
    // 0: as wide as its content; a fixed space is exactly this wide.
    qreal width() const { return m_width; }
    void setWidth(qreal width);
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    // Invalid: the bar's tint.
    QColor tintColor() const { return m_tint; }
    void setTintColor(const QColor &color);
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    void setAction(Action action) { m_action = std::move(action); }

    // The view showing the item (null for spaces): the custom view, or a button made on first use.
    View *view();
    ViewPtr sharedView();
    // The width the item takes in a bar.
    qreal layoutWidth(qreal fontSize);
    // What a system item shows: its word or symbol.
    static QString systemTitle(SystemItem item);

    void setFontSize(qreal size);

private:
    BarButtonItem() = default;
    void refreshButton();

    Kind m_kind = Kind::Title;
    SystemItem m_system = SystemItem::Done;
    Style m_style = Style::Plain;
    QString m_title;
    Image m_image;
    qreal m_width = 0;
    qreal m_fontSize = 17;
    bool m_enabled = true;
    QColor m_tint;
    int m_tag = 0;
    Action m_action;
    ViewPtr m_customView;
    std::shared_ptr<Button> m_button;
};

} // namespace ui
