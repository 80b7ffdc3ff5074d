// A text view with a font scale factor (an editor over a zoomed canvas): it shows and edits its
// text at the scaled size, idle and in its native editor, while the text, its fonts, the caret
// and every range stay those of the unscaled text.
#include "platform/uikit/HostWidget.h"
#include "platform/uikit/TextView.h"
#include "platform/uikit/Window.h"
#include "support/Typing.h"

#include <QPainter>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace ui;
using vltest::key;
using vltest::type;

namespace {

// Calls drawRect directly on a white image of the view's own size, so a view that sits in no
// window, like the reference below, can be drawn as well.
QImage idleDrawing(TextInputView &v)
{
    QImage img(v.bounds().size().toSize(), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    v.drawRect(p, v.bounds());
    return img;
}

// The flags leave out DrawWindowBackground, so the white fill stays wherever the editor paints
// nothing and inkBox can tell text from ground.
QImage editorDrawing(QWidget *editor)
{
    QImage img(editor->size(), QImage::Format_RGB32);
    img.fill(Qt::white);
    editor->render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    return img;
}

// Joins every pixel darker than mid-grey into one rectangle. Pale antialiased edges are ignored,
// and an image without dark pixels gives an empty box.
QRect inkBox(const QImage &img)
{
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 128)
                box |= QRect(x, y, 1, 1);
    return box;
}

// With no insets the text starts at the same place whatever its size, so a view at 12 points and
// factor 0.5 can be compared directly with one at 6 points and factor 1.
std::shared_ptr<TextView> makeView(qreal pointSize, qreal factor)
{
    auto v = std::make_shared<TextView>(QRectF(10, 10, 360, 160));
    v->setTextInsets({});
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(pointSize);
    v->setFont(font);
    v->setFontScaleFactor(factor);
    v->setText(QStringLiteral("Node title with a few words that wrap onto more lines at larger sizes"));
    return v;
}

// Gives one size per character. A character without a font counts at the default font's size, so
// the list stays as long as the text.
QList<qreal> fontSizes(const AttributedString &text)
{
    QList<qreal> sizes;
    for (int i = 0; i < text.length(); ++i)
        sizes << text.attributesAt(i).font.value_or(QFont()).pointSizeF();
    return sizes;
}

} // namespace

TEST(TextViewFontScale, ShowsTheScaledSizeWithTheSameTextAndIndices)
{
    struct Case
    {
        const char *why;
        // shownSize is pointSize times factor, for example 13 × 0.37 = 4.81.
        qreal pointSize, factor, shownSize;
    } cases[] = {
        { "12-point text at zoom 0.5 shows at 6 points", 12, 0.5, 6 },
        { "zoomed in, 12-point text shows at 24 points", 12, 2, 24 },
        { "an odd factor keeps the stored size exact", 13, 0.37, 4.81 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        HostWidget host;
        host.resize(400, 300);
        auto scaled = makeView(c.pointSize, c.factor);
        auto reference = makeView(c.shownSize, 1);
        host.window()->addSubview(scaled);

        EXPECT_EQ(scaled->font().pointSizeF(), c.pointSize);
        // Two blank drawings would have equal empty boxes, so the reference must show ink before
        // the comparison means anything.
        ASSERT_FALSE(inkBox(idleDrawing(*reference)).isEmpty());
        EXPECT_EQ(inkBox(idleDrawing(*scaled)), inkBox(idleDrawing(*reference)))
            << "drawn as the same text at the shown size";
        // The last index equals the text's length: the caret after the final character.
        for (const int i : { 0, 5, 11, 40, int(scaled->text().size()) })
            EXPECT_EQ(scaled->caretRect(i), reference->caretRect(i)) << "caret " << i;
        for (const QPointF &p : { QPointF(3, 3), QPointF(60, 4), QPointF(200, 30), QPointF(350, 150) })
            EXPECT_EQ(scaled->indexAtPoint(p), reference->indexAtPoint(p));

        // Editing: the native editor shows the scaled size too; typed text joins at the same index
        // and is stored at the unscaled size.
        scaled->setSelectedRange({ 4, 0 });
        ASSERT_TRUE(scaled->becomeFirstResponder());
        host.syncNow();
        ASSERT_TRUE(scaled->editorWidget());
        // Measured before typing, because the reference never gets the extra letters. Only width
        // and height are compared, with two pixels of slack, since a different widget paints the
        // text here.
        const QRect editing = inkBox(editorDrawing(scaled->editorWidget()));
        const QRect idle = inkBox(idleDrawing(*reference));
        EXPECT_LE(std::abs(editing.height() - idle.height()), 2);
        EXPECT_LE(std::abs(editing.width() - idle.width()), 2);
        type(scaled->editorWidget(), QStringLiteral("ab"));
        EXPECT_EQ(scaled->text().left(8), QStringLiteral("Nodeab t"));
        // The caret began at 4, just after "Node", and two typed letters move it to 6.
        EXPECT_EQ(scaled->selectedRange(), (TextRange { 6, 0 }));
        const QList<qreal> sizes = fontSizes(scaled->attributedText());
        // A character stored at the shown size would stand out here, such as a 6 among the 12s in
        // the first case.
        EXPECT_EQ(sizes, QList<qreal>(scaled->text().size(), c.pointSize)) << "typed text stored unscaled";
        key(scaled->editorWidget(), Qt::Key_Left);
        EXPECT_EQ(scaled->selectedRange(), (TextRange { 5, 0 }));
        scaled->resignFirstResponder();
        EXPECT_EQ(fontSizes(scaled->attributedText()), sizes) << "ending the editing changes no size";
    }
}

TEST(TextViewFontScale, NonFiniteOrNonPositiveFactorsChangeNothing)
{
    auto v = makeView(12, 0.5);
    const QRectF caret = v->caretRect(10);
    // NaN fails every comparison, so a plain "not above zero" test would miss it, and infinity is
    // above zero; each needs its own case.
    for (const qreal bad :
        { 0.0, -1.0, std::numeric_limits<qreal>::quiet_NaN(), std::numeric_limits<qreal>::infinity() }) {
        v->setFontScaleFactor(bad);
        EXPECT_EQ(v->fontScaleFactor(), 0.5);
        EXPECT_EQ(v->caretRect(10), caret);
    }
}
