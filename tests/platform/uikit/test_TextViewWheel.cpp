// The wheel over an idle text view scrolls its text over the range its editor would scroll, and goes
// on to the enclosing scroll view once the text cannot move that way; editing starts where the
// wheel left the text.
#include "platform/uikit/HostWidget.h"
#include "platform/uikit/ScrollView.h"
#include "platform/uikit/TextView.h"
#include "platform/uikit/Window.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextEdit>
#include <gtest/gtest.h>

using namespace ui;

namespace {

QString manyLines(int n)
{
    QStringList lines;
    for (int i = 0; i < n; ++i)
        lines << QString("Line %1 of the text").arg(i + 1);
    return lines.join('\n');
}

// A text view inside a tall scroll view, both able to move.
struct Scene
{
    std::shared_ptr<Window> window = std::make_shared<Window>(QRectF(0, 0, 600, 400));
    std::shared_ptr<ScrollView> outer = std::make_shared<ScrollView>(QRectF(0, 0, 600, 400));
    std::shared_ptr<TextView> text = std::make_shared<TextView>(QRectF(20, 20, 300, 120));

    explicit Scene(int lines)
    {
        outer->setContentSize({ 600, 2000 });
        outer->setContentOffset({ 0, 100 });
        window->addSubview(outer);
        text->setFrame(QRectF(20, 120, 300, 120)); // on screen at y 20 with the outer offset
        text->setText(manyLines(lines));
        outer->addSubview(text);
    }
    bool wheel(const QPointF &delta)
    {
        time += 0.02;
        return window->sendScrollWheel({ 100, 60 }, delta, true, time, 0, Event::ScrollPhase::None);
    }
    double time = 50;
};

} // namespace

TEST(TextViewWheel, IdleTextScrollsThenHandsTheWheelOn)
{
    struct Case
    {
        const char *why;
        int lines;
        qreal start; // the text's offset, counted back from its largest when fromEnd
        bool fromEnd;
        QPointF delta;
        qreal textEnd; // likewise
        bool textEndFromEnd;
        qreal outerEnd;
    };
    const Case cases[] = {
        { "a wheel down scrolls the idle text, not the scroll view around it", 30, 0, false, { 0, -40 }, 40,
            false, 100 },
        { "the text stops at its last line", 30, 10, true, { 0, -40 }, 0, true, 100 },
        { "at its last line the wheel goes on to the scroll view", 30, 0, true, { 0, -40 }, 0, true, 140 },
        { "a wheel up at the top goes on to the scroll view", 30, 0, false, { 0, 40 }, 0, false, 60 },
        { "a text that fits does not scroll; the scroll view does", 3, 0, false, { 0, -40 }, 0, false, 140 },
        { "sideways: wrapped text has nothing to move", 30, 0, false, { -40, 0 }, 0, false, 100 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        Scene s(c.lines);
        const qreal max = s.text->maximumContentOffset().y();
        ASSERT_EQ(s.text->maximumContentOffset().x(), 0);
        if (c.lines > 10) {
            ASSERT_GT(max, 200);
        } else {
            ASSERT_EQ(max, 0);
        }
        s.text->setContentOffset({ 0, c.fromEnd ? max - c.start : c.start });
        const QPointF glyph = s.text->caretRect(0).topLeft();
        const qreal before = s.text->contentOffset().y();
        s.wheel(c.delta);
        const qreal expected = c.textEndFromEnd ? max - c.textEnd : c.textEnd;
        EXPECT_EQ(s.text->contentOffset().y(), expected);
        EXPECT_EQ(s.outer->contentOffset().y(), c.outerEnd);
        EXPECT_EQ(s.text->caretRect(0).topLeft(), glyph - QPointF(0, expected - before))
            << "the drawn text moves with the offset";
    }
}

TEST(TextViewWheel, EditingStartsWhereTheWheelLeftTheText)
{
    HostWidget host;
    host.resize(400, 300);
    host.show(); // a shown editor keeps its scroll range current
    auto text = std::make_shared<TextView>(QRectF(20, 20, 300, 120));
    text->setText(manyLines(30));
    host.window()->addSubview(text);
    for (int i = 0; i < 3; ++i)
        host.window()->sendScrollWheel(
            { 100, 60 }, { 0, -40 }, true, 10 + i * 0.02, 0, Event::ScrollPhase::None);
    ASSERT_EQ(text->contentOffset().y(), 120);

    // A click on a line of the scrolled text starts editing there.
    const QPointF at(100, 60);
    const int clicked = text->indexAtPoint(text->convertPointFrom(at, nullptr));
    ASSERT_GT(clicked, 50) << "a line well below the first";
    QMouseEvent press(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&host, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&host, &release);
    QCoreApplication::processEvents();
    ASSERT_TRUE(text->isEditing());
    auto *editor = qobject_cast<QTextEdit *>(text->editorWidget());
    ASSERT_TRUE(editor);
    EXPECT_EQ(text->selectedRange().location, clicked);
    EXPECT_EQ(editor->verticalScrollBar()->value(), 120) << "no glyph moves as editing starts";
    EXPECT_NEAR(editor->verticalScrollBar()->maximum(), text->maximumContentOffset().y(), 1)
        << "the idle range is the editor's range";
    // While editing the wheel is the editor's own: the view lets it pass.
    EXPECT_FALSE(
        host.window()->sendScrollWheel({ 100, 60 }, { 0, -40 }, true, 11, 0, Event::ScrollPhase::None));
    EXPECT_EQ(text->contentOffset().y(), 120);
}
