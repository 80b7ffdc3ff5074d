// The label base draws its text straight into a PDF page only while a PDF page is being rendered.
#include "base/views/CvUILabel.h"
#include "platform/uikit/ViewRenderer.h"
#include "support/FakePdfRenderingServices.h"
#include "support/TestHome.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

TEST(CvUILabel, DirectTextOnlyForPdfRendering)
{
    struct Case
    {
        const char *why;
        // What the fake services report while the label draws, independent of the painter actually
        // used.
        bool pdfRendering;
        // Picks the painter: a PDF writer into the buffer, or a plain ARGB image.
        bool toPdf;
        bool rasterize;
        // The expected return value of drawLayerInContext: true when the text went straight to the
        // painter.
        bool direct;
    };
    const Case cases[] = {
        { "a PDF page while rendering: text stays text", true, true, false, true },
        { "a PDF painter outside a rendering: the cached drawing", false, true, false, false },
        { "an image painter: the cached drawing", true, false, false, false },
        { "a rasterizing layer: the cached drawing", true, true, true, false },
    };
    {
        // Lives in the inner block only, because the check after the block needs these services to
        // be gone.
        vltest::FakePdfRenderingServices services;
        for (const Case &c : cases) {
            SCOPED_TRACE(c.why);
            services.rendering = c.pdfRendering;
            CvUILabel label(QRectF(0, 0, 300, 30));
            label.setText("Words in a label");
            label.setShouldRasterize(c.rasterize);
            QBuffer buffer;
            buffer.open(QIODevice::WriteOnly);
            QImage image(300, 30, QImage::Format_ARGB32_Premultiplied);
            bool direct = false;
            if (c.toPdf) {
                // Writer and painter end with this branch, painter first, which completes the PDF
                // in the buffer before its bytes are searched below.
                QPdfWriter writer(&buffer);
                QPainter painter(&writer);
                direct = label.drawLayerInContext(painter);
            } else {
                QPainter painter(&image);
                direct = label.drawLayerInContext(painter);
            }
            EXPECT_EQ(direct, c.direct);
            if (c.toPdf) {
                // An image object in the PDF shows that the cached bitmap was painted, so its
                // presence must be the opposite of the direct result.
                EXPECT_EQ(buffer.data().contains("/Subtype /Image"), !c.direct)
                    << "no bitmap when drawn as text";
            }
        }
    }
    EXPECT_FALSE(CvUILabel::pdfRendering()) << "without the application's services the flag reads NO";
}

// What a PDF reader can extract from a page the view renderer wrote: the label's words only when
// the label draws itself as text (a plain label, or one outside a PDF rendering, is a bitmap).
TEST(CvUILabel, RendererWritesLabelsAsExtractableTextIntoPdf)
{
    const QString mutool = QStandardPaths::findExecutable("mutool");
    if (mutool.isEmpty())
        GTEST_SKIP() << "mutool is not installed";
    struct Case
    {
        const char *why;
        // Chooses the class under test: CvUILabel when true, the plain ui::Label otherwise.
        bool hotWordLabel;
        bool pdfRendering;
        bool textFound;
    };
    const Case cases[] = {
        { "the system's label during a PDF rendering: real text", true, true, true },
        { "the system's label outside a rendering: its bitmap", true, false, false },
        { "a plain label always paints its bitmap", false, true, false },
    };
    const QString dir = QString::fromStdString(vltest::makeTempDir("pdf"));
    int n = 0;
    vltest::FakePdfRenderingServices services;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        services.rendering = c.pdfRendering;
        auto root = std::make_shared<ui::View>(QRectF(0, 0, 400, 200));
        // The label sits one level down, at (50, 70) on the page, so the renderer has to reach it
        // through a nested view.
        auto box = std::make_shared<ui::View>(QRectF(40, 60, 320, 60));
        root->addSubview(box);
        std::shared_ptr<ui::Label> label = c.hotWordLabel
            ? std::make_shared<CvUILabel>(QRectF(10, 10, 300, 40))
            : std::make_shared<ui::Label>(QRectF(10, 10, 300, 40));
        label->setText("Cells make energy");
        box->addSubview(label);
        // The running number gives each case its own file, so no case can read the page of
        // another.
        const QString pdf = dir + QStringLiteral("/page%1.pdf").arg(n++);
        {
            // The block closes the painter and the writer before mutool opens the file; an
            // unfinished PDF could not be read.
            QPdfWriter writer(pdf);
            writer.setPageSize(QPageSize(QSizeF(400, 200), QPageSize::Point));
            writer.setPageMargins(QMarginsF());
            // At 72 dots per inch, with no margins, one painter unit is one point, so the 400 x
            // 200 view covers the page exactly.
            writer.setResolution(72);
            QPainter painter(&writer);
            ui::ViewRenderer().render(*root, painter, QRectF());
        }
        QProcess extract;
        // Writes the page's text to standard output, where a label painted as a bitmap contributes
        // no characters.
        extract.start(mutool, { "draw", "-q", "-F", "txt", "-o", "-", pdf });
        ASSERT_TRUE(extract.waitForFinished(30000));
        ASSERT_EQ(extract.exitCode(), 0) << extract.readAllStandardError().constData();
        // Collapses runs of white space and line breaks, so the extractor's layout cannot break
        // the phrase being searched for.
        const QString text = QString::fromUtf8(extract.readAllStandardOutput()).simplified();
        EXPECT_EQ(text.contains("Cells make energy"), c.textFound) << text.toStdString();
    }
}
