// A page composed of text views, text fields (one of them being edited, one secure), an image view
// and a small table of text fields, written into a PDF by the view renderer and read back with the
// poppler tools: the strings in reading order, the fonts they use, and the picture as the one image.
#include "platform/uikit/HostWidget.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/TableView.h"
#include "platform/uikit/TableViewCell.h"
#include "platform/uikit/TableViewDataSource.h"
#include "platform/uikit/TextField.h"
#include "platform/uikit/TextView.h"
#include "platform/uikit/ViewRenderer.h"
#include "support/PopplerTools.h"
#include "support/TestHome.h"

#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace ui;

namespace {

// Rows whose content is a read-only text field.
class Rows : public TableViewDataSource
{
public:
    int numberOfRowsInSection(TableView *, int) override { return int(texts.size()); }
    // The identifier must match the one the test registers its cell factory under. The field's 300
    // x 30 size is one that the image check at the end looks for.
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView *table, const IndexPath &path) override
    {
        auto cell = table->dequeueReusableCell(QStringLiteral("row"), path);
        auto field = std::make_shared<TextField>(QRectF(15, 5, 300, 30));
        field->setEditable(false);
        field->setText(texts[path.row]);
        cell->contentView()->addSubview(field);
        return cell;
    }
    QStringList texts { "First table row", "Second table row", "Third table row" };
};

} // namespace

TEST(TextViewsPdf, TextViewsFieldsPictureAndTableReachThePageAsTextAndOneImage)
{
    if (!vltest::hasPopplerTools())
        GTEST_SKIP() << "poppler-utils is not installed";
    HostWidget host;
    host.resize(400, 560);
    auto root = std::make_shared<View>(QRectF(0, 0, 400, 560));
    root->setBackgroundColor(Qt::white);
    host.window()->addSubview(root);

    auto text = std::make_shared<TextView>(QRectF(20, 10, 360, 60));
    text->setText("A text view on the page\nwith its second line");
    root->addSubview(text);
    auto idle = std::make_shared<TextField>(QRectF(20, 80, 360, 30));
    idle->setText("A line at rest");
    root->addSubview(idle);
    auto edited = std::make_shared<TextField>(QRectF(20, 120, 360, 30));
    edited->setText("A line being edited");
    root->addSubview(edited);
    auto secure = std::make_shared<TextField>(QRectF(20, 160, 360, 30));
    secure->setSecureTextEntry(true);
    secure->setText("s3cretword");
    root->addSubview(secure);

    QImage pixels(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            pixels.setPixel(x, y, qRgb(x * 4, y * 5, 128));
    // Shown at twice its pixel size, so the 64 x 48 entry looked for later stands for the stored
    // picture, not for a copy made at its size on the page.
    auto picture = std::make_shared<ImageView>(QRectF(20, 200, 128, 96));
    picture->setImage(Image(pixels));
    root->addSubview(picture);

    Rows rows;
    // Three rows of 40 take 120 of the 140 points, so every row is in view without scrolling.
    auto table = std::make_shared<TableView>(QRectF(0, 310, 400, 140));
    table->setRowHeight(40);
    table->registerCellFactory(
        "row", [] { return std::make_shared<TableViewCell>(TableViewCell::Style::Default, "row"); });
    table->setDataSource(&rows);
    root->addSubview(table);
    table->reloadData();
    root->layoutIfNeeded();
    ASSERT_TRUE(edited->becomeFirstResponder()) << "its editor shows it while the page is written";

    const QString pdf = QString::fromStdString(vltest::makeTempDir("textpdf")) + "/page.pdf";
    {
        // Leaving the block destroys the painter and then the writer, which completes the file
        // before the tools open it.
        QPdfWriter writer(pdf);
        writer.setPageSize(QPageSize(QSizeF(400, 560), QPageSize::Point));
        writer.setPageMargins(QMarginsF());
        // At 72 dots per inch one painter unit is one point, so with zero margins the 400 x 560
        // root covers the page exactly.
        writer.setResolution(72);
        QPainter painter(&writer);
        ViewRenderer().render(*root, painter, QRectF());
    }
    edited->resignFirstResponder();
    // root is declared before rows and holds the table, so the table outlives its source. Clearing
    // the plain pointer keeps it from dangling once rows is destroyed.
    table->setDataSource(nullptr);

    // simplified() turns line breaks and the padding of the layout mode into single spaces, so the
    // search does not depend on spacing.
    const QString words = vltest::runPopplerTool("pdftotext", { "-layout", pdf, "-" }).simplified();
    const QStringList expected { "A text view on the page", "with its second line", "A line at rest",
        "A line being edited", "First table row", "Second table row", "Third table row" };
    // Starting at -1 lets the first string be found at index 0, while a missing one, also -1,
    // fails. The max below keeps the last good position, so later strings are still checked for
    // order.
    qsizetype at = -1;
    for (const QString &s : expected) {
        SCOPED_TRACE(s.toStdString());
        const qsizetype found = words.indexOf(s);
        EXPECT_GT(found, at) << "each string, after the one before: " << words.toStdString();
        at = std::max(at, found);
    }
    EXPECT_FALSE(words.contains("s3cretword")) << "a secure field writes bullets, never its text";

    const QString fonts = vltest::runPopplerTool("pdffonts", { pdf });
    // pdffonts prints two header lines, column names and dashes, so a third line is the first
    // font. Text drawn as outlines or pictures would leave the header alone.
    EXPECT_GE(fonts.split('\n', Qt::SkipEmptyParts).size(), 3) << "a header and at least one font:\n"
                                                               << fonts.toStdString();
    // The picture at its own 64 x 48 pixels, and no picture of any text view or field.
    const QString images = vltest::runPopplerTool("pdfimages", { "-list", pdf });
    EXPECT_TRUE(images.contains(QRegularExpression("\\s64\\s+48\\s"))) << images.toStdString();
    // The sizes of the text view, the single fields and the row fields: at one pixel per point, a
    // match would mean that such a view was painted as a picture.
    for (const char *size : { "\\s360\\s+60\\s", "\\s360\\s+30\\s", "\\s300\\s+30\\s" }) {
        SCOPED_TRACE(size);
        EXPECT_FALSE(images.contains(QRegularExpression(size))) << images.toStdString();
    }
}
