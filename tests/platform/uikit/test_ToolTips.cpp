// The names icon-only controls show while the pointer rests on them: a view's own name over all of
// it (its pictures and labels inside included), a menu's per item, and the host widget showing the
// name under the pointer beside it.
#include "platform/uikit/Button.h"
#include "platform/uikit/EditMenuView.h"
#include "platform/uikit/HostWidget.h"
#include "platform/uikit/Image.h"
#include "platform/uikit/PopupMenu.h"
#include "platform/uikit/ToolTip.h"
#include "platform/uikit/Window.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QToolTip>
#include <gtest/gtest.h>

using namespace ui;

namespace {

// At scale 1 this is smaller than the 40 by 40 buttons, which leaves a margin where the pointer is
// over a button but not its picture.
QImage picture()
{
    QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    return image;
}

} // namespace

TEST(ToolTips, TheViewUnderThePointerNamesItselfOrWhatHoldsIt)
{
    auto window = std::make_shared<Window>(QRectF(0, 0, 400, 300));
    // The bar's origin is (0, 200), so the button at (10, 5) inside it covers (10, 205, 40, 40) in
    // the window, the area expected below.
    auto bar = std::make_shared<View>(QRectF(0, 200, 400, 50));
    window->addSubview(bar);
    auto undo = Button::buttonWithType(Button::ButtonType::Custom);
    undo->setFrame(QRectF(10, 5, 40, 40));
    undo->setImage(Image(picture(), 1), ControlStateNormal);
    ToolTip::setFor(*undo, QStringLiteral("Undo"));
    bar->addSubview(undo);
    // Has a picture but no name, to show that a picture alone gives no tip.
    auto plain = Button::buttonWithType(Button::ButtonType::Custom);
    plain->setFrame(QRectF(60, 5, 40, 40));
    plain->setImage(Image(picture(), 1), ControlStateNormal);
    bar->addSubview(plain);
    window->layoutIfNeeded();

    struct Case
    {
        const char *why;
        QPointF at;
        QString text;
        // In window coordinates, and the whole of the named view even when the pointer is over a
        // picture inside it. It is compared only where a name is expected.
        QRectF area;
    } const cases[] = {
        { "over the button's picture: the button's name", { 30, 225 }, "Undo", { 10, 205, 40, 40 } },
        { "over its corner, outside the picture", { 12, 207 }, "Undo", { 10, 205, 40, 40 } },
        { "a button without a name: none", { 80, 225 }, {}, {} },
        { "the bar between buttons: none", { 300, 225 }, {}, {} },
        { "outside every view but the window: none", { 200, 50 }, {}, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const ToolTip tip = ToolTip::at(*window, c.at);
        EXPECT_EQ(tip.text, c.text);
        if (!c.text.isEmpty())
            EXPECT_EQ(tip.area, c.area);
    }
    {
        // The view dies at the end of this block. A new view may be given the same address, so a
        // name remembered by address alone could turn up on it.
        auto gone = std::make_shared<View>(QRectF(0, 0, 10, 10));
        ToolTip::setFor(*gone, QStringLiteral("Gone"));
        EXPECT_EQ(ToolTip::of(*gone), "Gone");
    }
    EXPECT_EQ(ToolTip::of(*std::make_shared<View>()), QString()) << "a name goes with its view";
    // Named only now, since the cases above expect nothing over the bar. The nameless button then
    // falls back to its holder, and the area becomes the bar's whole frame, not the button's.
    ToolTip::setFor(*bar, QStringLiteral("Tools"));
    EXPECT_EQ(ToolTip::at(*window, { 80, 225 }).text, "Tools") << "a nameless button takes its bar's name";
    EXPECT_EQ(ToolTip::at(*window, { 80, 225 }).area, QRectF(0, 200, 400, 50));
}

TEST(ToolTips, MenusNameEachPictureItem)
{
    auto window = std::make_shared<Window>(QRectF(0, 0, 600, 600));
    auto anchor = std::make_shared<View>(QRectF(0, 0, 600, 600));
    window->addSubview(anchor);

    // The first item has a title and no picture; the others have a picture and carry their name as
    // the last argument.
    QList<PopupMenu::Item> items { { QStringLiteral("Copy"), [] {} } };
    for (const char *name : { "Comment", "Card", "Tags" })
        items << PopupMenu::Item::imageItem(
            Image(picture(), 1), [] {}, QString::fromLatin1(name));
    auto menu = std::make_shared<PopupMenu>(items);
    ASSERT_TRUE(menu->showAtPoint({ 100, 100 }, anchor.get()));
    window->layoutIfNeeded();
    // Matched to the items by index, so the empty first entry stands for the titled "Copy".
    const QStringList expected { {}, "Comment", "Card", "Tags" };
    for (int i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        // Item rectangles are in the menu's own coordinates, while ToolTip::at takes a window
        // point; converting to nullptr gives window coordinates.
        const QRectF row = menu->convertRectTo(menu->itemRect(i), nullptr);
        const ToolTip tip = ToolTip::at(*window, row.center());
        EXPECT_EQ(tip.text, expected.at(i)) << "a titled item shows its words already";
        if (!tip.text.isEmpty())
            EXPECT_EQ(tip.area, row);
    }
    // The menu is taken down first, so it cannot answer for the points tested on the bar.
    PopupMenu::dismissShownMenu(false);

    auto bar = std::make_shared<EditMenuView>();
    // Both segments have a title, but only the second has a picture. There the title is no longer
    // visible, so it becomes the tip.
    bar->setSegments({ { QStringLiteral("Copy"), {} }, { QStringLiteral("Read Aloud"), picture() } });
    // barSize() is asked for after the segments are set, so that the frame fits them.
    bar->setFrame(QRectF(QPointF(50, 400), bar->barSize()));
    window->addSubview(bar);
    const QRectF words = bar->convertRectTo(bar->segmentRect(0), nullptr);
    const QRectF speaker = bar->convertRectTo(bar->segmentRect(1), nullptr);
    EXPECT_EQ(ToolTip::at(*window, words.center()).text, QString()) << "a segment showing its title";
    EXPECT_EQ(ToolTip::at(*window, speaker.center()).text, "Read Aloud") << "a segment showing a picture";
}

TEST(ToolTips, TheHostShowsTheNameWhereThePointerRests)
{
    HostWidget host;
    host.resize(400, 300);
    host.show();
    auto button = Button::buttonWithType(Button::ButtonType::Custom);
    button->setFrame(QRectF(10, 10, 40, 40));
    button->setImage(Image(picture(), 1), ControlStateNormal);
    ToolTip::setFor(*button, QStringLiteral("Eraser"));
    host.window()->addSubview(button);
    host.syncNow();

    // Sends the help event Qt would send once the pointer rests, so the test needs neither a real
    // pointer nor the hover delay. The event carries the point both in the host and on the screen.
    const auto rest = [&](QPoint at) {
        QHelpEvent help(QEvent::ToolTip, at, host.mapToGlobal(at));
        QApplication::sendEvent(&host, &help);
    };
    // The middle of the button, which spans 10 to 50 both ways; the later point (300, 200) is well
    // outside it.
    rest({ 30, 30 });
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), "Eraser");
    // The tip from the first rest is still up, so this checks that an unnamed place takes it away,
    // not merely that none appears.
    rest({ 300, 200 });
    // Qt lets a tool tip fade a moment after it is told to go.
    EXPECT_TRUE(vltest::waitUntil([] { return !QToolTip::isVisible(); }, 5000))
        << "over nothing named, the name goes";
}
