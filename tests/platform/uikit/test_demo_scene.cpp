// A demo scene on a real X display: labels, buttons, a scroll view with a zoomed image, a table in
// editing with two rows checked, a pager holding a vertical list, a popover over a native text
// field, and the edit menu over a text field that is being edited, shown in a host window and
// grabbed from the screen, so the native widgets and the upper plane appear exactly as a user sees
// them. The picture is written to the test's temporary folder (and to $VL_DEMO_PNG when set) and
// checked at a few places.
// Runs under Xvfb (label xvfb); on any other platform it skips.
#include "platform/uikit/Button.h"
#include "platform/uikit/Font.h"
#include "platform/uikit/HostWidget.h"
#include "platform/uikit/Image.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/MenuController.h"
#include "platform/uikit/NativeWidgetView.h"
#include "platform/uikit/Popover.h"
#include "platform/uikit/ScrollView.h"
#include "platform/uikit/ScrollViewDelegate.h"
#include "platform/uikit/TableView.h"
#include "platform/uikit/TableViewCell.h"
#include "platform/uikit/TableViewDataSource.h"
#include "platform/uikit/TextField.h"
#include "platform/uikit/UpperPlaneWidget.h"
#include "platform/uikit/Window.h"
#include "support/ShotChecks.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QWindow>
#include <gtest/gtest.h>

using namespace ui;

namespace {

const QColor kRed(220, 40, 40), kGreen(40, 170, 60), kBlue(40, 80, 220), kYellow(240, 200, 30);
const QColor kPopoverFill(255, 236, 170);
const QColor kButtonFill(30, 110, 200);
const QColor kStripes[]
    = { QColor(250, 130, 30), QColor(150, 60, 190), QColor(20, 160, 160), QColor(120, 120, 40) };

// Four 100-point quadrants: at zoom 2 each covers 200 points of the scroll view.
QImage quadrantImage()
{
    QImage img(200, 200, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    p.fillRect(0, 0, 100, 100, kRed);
    p.fillRect(100, 0, 100, 100, kGreen);
    p.fillRect(0, 100, 100, 100, kBlue);
    p.fillRect(100, 100, 100, 100, kYellow);
    return img;
}

struct Zooming : ScrollViewDelegate
{
    View *target = nullptr;
    View *viewForZoomingInScrollView(ScrollView *) override { return target; }
};

struct Rows : TableViewDataSource
{
    int numberOfRowsInSection(TableView *, int) override { return 30; }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView *table, const IndexPath &path) override
    {
        auto cell = table->dequeueReusableCell("row", path);
        cell->textLabel()->setText(QStringLiteral("Row %1").arg(path.row + 1));
        cell->setAccessoryType(
            path.row % 3 == 0 ? TableViewCell::AccessoryType::Checkmark : TableViewCell::AccessoryType::None);
        return cell;
    }
};

// Holds the edited field and takes the edit menu's actions it accepts, as a note editor's owner does.
struct MenuTarget : View
{
    using View::View;
    QList<Action> accepts { actions::kCopy, "highlight:" };
    bool canPerformAction(const Action &a, void *) const override { return accepts.contains(a); }
};

QStringList titles(const QList<MenuController::Item> &items)
{
    QStringList out;
    for (const auto &i : items)
        out << i.title;
    return out;
}

bool near(const QColor &a, const QColor &b, int tolerance = 24)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

// Lets the X server map and paint the window; bounded so a dead display fails instead of hanging.
bool waitUntilPainted(QWidget &w)
{
    QElapsedTimer t;
    t.start();
    while (!(w.windowHandle() && w.windowHandle()->isExposed()) && t.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return w.windowHandle() && w.windowHandle()->isExposed();
}

} // namespace

TEST(DemoScene, RendersOnTheDisplayAsItShould)
{
    ASSERT_EQ(QGuiApplication::platformName(), QLatin1String("xcb"))
        << "needs an X display (xvfb label), platform is " << QGuiApplication::platformName().toStdString();

    HostWidget host;
    host.setBackgroundColor(Qt::white);
    host.resize(800, 600);
    Window *window = host.window();
    window->setBackgroundColor(Qt::white);

    auto title = std::make_shared<Label>(QRectF(20, 16, 760, 36));
    title->setText("Interface demo");
    title->setFont(ui::Font::boldSystemFont(24));
    title->setTextColor(Qt::black);
    window->addSubview(title);
    auto subtitle = std::make_shared<Label>(QRectF(20, 54, 520, 28));
    subtitle->setText("Zoom, paging, rows in editing, a popover, an edit menu");
    subtitle->setTextColor(QColor(90, 90, 90));
    window->addSubview(subtitle);

    auto open = Button::buttonWithType(Button::ButtonType::Custom);
    open->setFrame(QRectF(560, 48, 100, 36));
    open->setTitle("Open", ControlStateNormal);
    open->setTitleColor(Qt::white, ControlStateNormal);
    open->setBackgroundColor(kButtonFill);
    open->layer()->setCornerRadius(8);
    window->addSubview(open);
    auto close = Button::buttonWithType(Button::ButtonType::System);
    close->setFrame(QRectF(680, 48, 100, 36));
    close->setTitle("Close", ControlStateNormal);
    close->layer()->setBorderWidth(1);
    close->layer()->setBorderColor(kButtonFill);
    close->layer()->setCornerRadius(8);
    window->addSubview(close);

    const QRectF scrollFrame(20, 100, 300, 300);
    auto scroll = std::make_shared<ScrollView>(scrollFrame);
    scroll->setBackgroundColor(QColor(230, 230, 230));
    auto image = std::make_shared<ImageView>(Image(quadrantImage()));
    image->setFrame(QRectF(0, 0, 200, 200));
    scroll->addSubview(image);
    scroll->setContentSize(QSizeF(200, 200));
    Zooming zooming;
    zooming.target = image.get();
    scroll->setDelegate(&zooming);
    scroll->setMinimumZoomScale(0.5);
    scroll->setMaximumZoomScale(4);
    scroll->setZoomScale(2); // zooms about the middle of the visible area...
    scroll->setContentOffset(QPointF(0, 0)); // ...then show the top left corner
    window->addSubview(scroll);

    const QRectF tableFrame(360, 100, 420, 300);
    auto table = std::make_shared<TableView>(tableFrame);
    table->registerCellFactory(
        "row", [] { return std::make_shared<TableViewCell>(TableViewCell::Style::Default, "row"); });
    Rows rows;
    table->setRowHeight(44);
    table->setDataSource(&rows);
    table->layer()->setBorderWidth(1);
    table->layer()->setBorderColor(QColor(200, 200, 200));
    window->addSubview(table);
    table->reloadData();
    // Editing: every row shows its check circle; the second and third are checked.
    table->setEditing(true, false);
    const IndexPath checked[] = { { 0, 1 }, { 0, 2 } };
    for (const IndexPath &row : checked)
        table->selectRowAtIndexPath(row, false, TableView::ScrollPosition::None);

    // A pager of three pages whose first page is a vertical list of stripes, scrolled to its second.
    const QRectF pagerFrame(20, 405, 300, 60);
    auto pager = std::make_shared<ScrollView>(pagerFrame);
    pager->setPagingEnabled(true);
    pager->setContentSize(QSizeF(900, 60));
    auto list = std::make_shared<ScrollView>(QRectF(0, 0, 300, 60));
    list->setContentSize(QSizeF(300, 240));
    for (int i = 0; i < 4; ++i) {
        auto stripe = std::make_shared<View>(QRectF(0, i * 60, 300, 60));
        stripe->setBackgroundColor(kStripes[i]);
        list->addSubview(stripe);
    }
    list->setContentOffset(QPointF(0, 60));
    pager->addSubview(list);
    for (int i = 1; i < 3; ++i) {
        auto page = std::make_shared<View>(QRectF(i * 300, 0, 300, 60));
        page->setBackgroundColor(kStripes[(i + 1) % 4]);
        pager->addSubview(page);
    }
    window->addSubview(pager);

    const QRectF fieldFrame(20, 470, 760, 60);
    auto field = std::make_shared<NativeWidgetView>(fieldFrame);
    auto *edit = new QLineEdit;
    edit->setText("A native text field under the popover");
    QPalette pal = edit->palette();
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Text, Qt::black);
    edit->setPalette(pal);
    field->setWidget(edit);
    window->addSubview(field);

    // A field being edited, bottom right, clear of the popover; the edit menu will stand over it.
    const QRectF editedFrame(560, 548, 220, 34);
    auto menuTarget = std::make_shared<MenuTarget>(editedFrame);
    auto edited = std::make_shared<TextField>(menuTarget->bounds());
    const QString editedText = "Select a word in this field";
    const TextRange word { int(editedText.indexOf("field")), 5 };
    const TextRange beside { int(editedText.indexOf("this")), 4 };
    edited->setText(editedText);
    edited->setBackgroundColor(Qt::white);
    edited->setTextInsets({ 0, 6, 0, 6 });
    edited->layer()->setBorderWidth(1);
    edited->layer()->setBorderColor(QColor(160, 160, 160));
    menuTarget->addSubview(edited);
    window->addSubview(menuTarget);
    window->makeKeyAndVisible();

    host.show();
    ASSERT_TRUE(waitUntilPainted(host));
    ASSERT_EQ(window->bounds().size(), QSizeF(800, 600));

    // Anchored just above the field with the arrow up: the bubble hangs down over the field.
    auto content = std::make_shared<View>(QRectF(0, 0, 260, 110));
    content->setBackgroundColor(kPopoverFill);
    auto popLabel = std::make_shared<Label>(QRectF(16, 16, 228, 30));
    popLabel->setText("A popover");
    popLabel->setFont(ui::Font::boldSystemFont(16));
    content->addSubview(popLabel);
    auto popover = std::make_shared<Popover>(content);
    popover->setBubbleColor(kPopoverFill);
    // Presented in the shown window, as the application does (placement uses the window size).
    ASSERT_TRUE(popover->presentFromRect(QRectF(390, 430, 20, 20), window, PopoverArrowDirectionUp, false));

    // Editing with the last word selected; the menu offers what the chain accepts, over the word.
    ASSERT_TRUE(edited->becomeFirstResponder());
    edited->setSelectedRange(word);
    MenuController &menu = MenuController::shared();
    menu.setMenuItems({ { "Cut", actions::kCut }, { "Copy", actions::kCopy }, { "Highlight", "highlight:" },
        { "Share", "shareSelection:" } });
    menu.setTargetRect(edited->boundingRect(word), edited.get());
    menu.setMenuVisible(true);
    ASSERT_TRUE(menu.isMenuVisible());
    EXPECT_EQ(titles(menu.shownItems()), (QStringList { "Copy", "Highlight" }));
    const QRectF menuFrame = menu.menuFrame();
    const QRectF wordFrame = edited->convertRectTo(edited->boundingRect(word), nullptr);
    EXPECT_LE(menuFrame.bottom(), wordFrame.top()) << "above the word: there is room";
    EXPECT_NEAR(menuFrame.center().x(), wordFrame.center().x(), 1) << "centred over it";
    EXPECT_TRUE(menuFrame.intersects(fieldFrame)) << "and over the native field above it";

    ASSERT_TRUE(waitUntilPainted(host));
    host.syncNow();
    QApplication::processEvents();
    QImage shot = host.screen()->grabWindow(host.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(shot.isNull());
    // Window points to screen pixels (the Xvfb screen is at scale 1, but stay exact).
    shot = shot.scaled(host.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

    const QString dir = QString::fromStdString(vltest::makeTempDir("demo"));
    EXPECT_TRUE(shot.save(dir + "/demo.png"));
    if (const QByteArray out = qgetenv("VL_DEMO_PNG"); !out.isEmpty()) {
        EXPECT_TRUE(shot.save(QString::fromLocal8Bit(out))) << out.constData();
    }

    const QRectF bubble = popover->placement().contentFrame;
    // A point of a row's check circle below its check mark, in window points.
    const auto checkCircle = [&](int row) {
        const QRectF r = table->convertRectTo(table->rectForRowAtIndexPath({ 0, row }), nullptr);
        const TableViewCellStyle look = table->cellForRowAtIndexPath({ 0, row })->cellStyle();
        return QPointF(r.left() + look.editingControlWidth / 2 + 4, r.center().y() + 7).toPoint();
    };
    const QRectF covered = bubble.intersected(fieldFrame);
    ASSERT_FALSE(covered.isEmpty()) << "the scene puts the popover over the field";
    const QPoint sx = scrollFrame.topLeft().toPoint();

    struct Probe
    {
        const char *why;
        QPoint at;
        QColor expected;
    } probes[] = {
        { "zoomed image: red quadrant grown to 200 points", sx + QPoint(100, 100), kRed },
        { "zoomed image: green starts at 200 points, not 100", sx + QPoint(250, 100), kGreen },
        { "zoomed image: blue below 200 points", sx + QPoint(100, 250), kBlue },
        { "button background", QPoint(565, 52), kButtonFill },
        { "pager: its first page's list shows its second stripe", pagerFrame.center().toPoint(),
            kStripes[1] },
        { "popover bubble over the native field", covered.bottomRight().toPoint() - QPoint(20, 6),
            kPopoverFill },
        { "native field outside the popover shows its own base", QPoint(60, 520), Qt::white },
        { "popover content below its label", bubble.toRect().bottomLeft() + QPoint(20, -12), kPopoverFill },
        { "edit menu bar over the native field", menuFrame.toRect().topLeft() + QPoint(10, 4),
            menu.style().background },
        { "checked row: a filled check circle", checkCircle(1), table->tintColor() },
        { "another checked row", checkCircle(2), table->tintColor() },
        { "unchecked row: an empty ring", checkCircle(0), Qt::white },
    };
    for (const Probe &p : probes) {
        SCOPED_TRACE(p.why);
        const QColor got = shot.pixelColor(p.at);
        EXPECT_TRUE(near(got, p.expected))
            << "at " << p.at.x() << "," << p.at.y() << " got " << got.name().toStdString() << " expected "
            << p.expected.name().toStdString();
    }

    struct Ink
    {
        const char *why;
        QRect area;
        int atLeast;
    } inks[] = {
        { "title text", QRect(20, 16, 200, 36), 40 },
        { "popover label over the field", popLabel->convertRectTo(popLabel->bounds(), nullptr).toRect(), 20 },
        { "text of the native field left of the popover", QRect(24, 480, 200, 40), 20 },
        { "the edited field's text beside the selected word",
            edited->convertRectTo(edited->boundingRect(beside), nullptr).toRect(), 15 },
    };
    for (const Ink &i : inks) {
        SCOPED_TRACE(i.why);
        EXPECT_GE(vltest::darkPixels(shot, i.area, 110), i.atLeast);
    }
    EXPECT_GE(vltest::lightPixels(shot, menuFrame.toRect().adjusted(8, 8, -8, -8), 180), 20)
        << "the menu's titles";
    // Every visible table row shows its title.
    const QList<IndexPath> visible = table->indexPathsForVisibleRows();
    ASSERT_GE(visible.size(), 6);
    for (const IndexPath &row : visible) {
        SCOPED_TRACE(row.row);
        const QRectF r
            = table->convertRectTo(table->rectForRowAtIndexPath(row), nullptr).intersected(tableFrame);
        if (r.height() < 30)
            continue; // the last, partly shown row
        // The title sits right of the editing control.
        const int left
            = int(r.left() + table->cellForRowAtIndexPath(row)->cellStyle().editingControlWidth) + 10;
        EXPECT_GE(
            vltest::darkPixels(shot, QRect(left, int(r.top()) + 8, 120, int(r.height()) - 16), 110), 15);
    }
    menu.setMenuVisible(false);
    popover->dismissPopoverAnimated(false);
}
