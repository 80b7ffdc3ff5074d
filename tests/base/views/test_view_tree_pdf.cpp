// A view tree written into a PDF page by the view renderer: labels of the system as text, an image
// view as its own picture, a small table's rows in order, a native widget as its grab and a
// free-standing layer tree. Checked with the poppler tools a reader of the page would use.
#include "base/views/CvUILabel.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/NativeWidgetView.h"
#include "platform/uikit/ShapeLayer.h"
#include "platform/uikit/TableView.h"
#include "platform/uikit/TableViewCell.h"
#include "platform/uikit/TableViewDataSource.h"
#include "platform/uikit/ViewRenderer.h"
#include "support/FakePdfRenderingServices.h"
#include "support/PopplerTools.h"
#include "support/TestHome.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

class Rows : public ui::TableViewDataSource
{
public:
    int numberOfRowsInSection(ui::TableView *, int) override { return int(texts.size()); }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(
        ui::TableView *table, const ui::IndexPath &path) override
    {
        auto cell = table->dequeueReusableCell(QStringLiteral("row"), path);
        auto label = std::make_shared<CvUILabel>(QRectF(15, 5, 250, 30));
        label->setText(texts[path.row]);
        cell->contentView()->addSubview(label);
        return cell;
    }
    QStringList texts { "Table row one", "Table row two", "Table row three" };
};

} // namespace

TEST(ViewTreePdf, TextPictureTableWidgetAndLayersReachThePage)
{
    if (!vltest::hasPopplerTools())
        GTEST_SKIP() << "poppler-utils is not installed";
    vltest::FakePdfRenderingServices services;
    services.rendering = true;
    auto root = std::make_shared<ui::View>(QRectF(0, 0, 400, 500));
    root->setBackgroundColor(Qt::white);
    auto heading = std::make_shared<CvUILabel>(QRectF(20, 10, 360, 30));
    heading->setText("Heading above everything");
    root->addSubview(heading);
    auto body = std::make_shared<CvUILabel>(QRectF(20, 45, 360, 30));
    body->setText("Body text under the heading");
    root->addSubview(body);

    QImage pixels(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            pixels.setPixel(x, y, qRgb(x * 4, y * 5, 128));
    auto picture = std::make_shared<ui::ImageView>(QRectF(20, 90, 128, 96));
    picture->setImage(ui::Image(pixels));
    root->addSubview(picture);

    Rows rows;
    auto table = std::make_shared<ui::TableView>(QRectF(0, 200, 400, 140));
    table->setDataSource(&rows);
    table->reloadData();
    root->addSubview(table);
    root->layoutIfNeeded();

    auto native = std::make_shared<ui::NativeWidgetView>(QRectF(200, 90, 120, 40));
    auto *widget = new QLabel(QStringLiteral("native"));
    widget->resize(120, 40);
    native->setWidget(widget);
    root->addSubview(native);

    auto shape = std::make_shared<ui::ShapeLayer>();
    shape->setFrame(QRectF(20, 360, 100, 100));
    QPainterPath path;
    path.addEllipse(QRectF(0, 0, 100, 100));
    shape->setPath(path);
    shape->setFillColor(QColor(0x20, 0x80, 0xe0));

    const QString pdf = QString::fromStdString(vltest::makeTempDir("pdfout")) + "/tree.pdf";
    {
        QPdfWriter writer(pdf);
        writer.setPageSize(QPageSize(QSizeF(400, 500), QPageSize::Point));
        writer.setPageMargins(QMarginsF());
        writer.setResolution(72);
        QPainter painter(&writer);
        ui::ViewRenderer renderer;
        renderer.render(*root, painter, QRectF());
        // The free-standing tree, placed by its own position.
        painter.translate(shape->frame().topLeft());
        renderer.renderLayerTree(*shape, painter);
    }

    const QString text = vltest::runPopplerTool("pdftotext", { "-layout", pdf, "-" }).simplified();
    const QStringList expected { "Heading above everything", "Body text under the heading", "Table row one",
        "Table row two", "Table row three" };
    qsizetype at = -1;
    for (const QString &s : expected) {
        SCOPED_TRACE(s.toStdString());
        const qsizetype found = text.indexOf(s);
        EXPECT_GT(found, at) << "each string, after the one before: " << text.toStdString();
        at = std::max(at, found);
    }
    const QString fonts = vltest::runPopplerTool("pdffonts", { pdf });
    EXPECT_GE(fonts.split('\n', Qt::SkipEmptyParts).size(), 3) << "a header and at least one font:\n"
                                                               << fonts.toStdString();
    // The picture goes in at its own 64 x 48 pixels (not a bitmap of the 128 x 96 view), the
    // native widget as its grab.
    const QString images = vltest::runPopplerTool("pdfimages", { "-list", pdf });
    EXPECT_TRUE(images.contains(QRegularExpression("\\s64\\s+48\\s"))) << images.toStdString();
    EXPECT_TRUE(images.contains(QRegularExpression("\\s120\\s+40\\s"))) << images.toStdString();
    // The layer tree's circle is a path: vector, not another image.
    EXPECT_FALSE(images.contains(QRegularExpression("\\s100\\s+100\\s"))) << images.toStdString();
}
