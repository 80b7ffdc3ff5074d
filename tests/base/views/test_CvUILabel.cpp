// The label base draws its text straight into a PDF page only while a PDF page is being rendered.
#include "base/views/CvUILabel.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <gtest/gtest.h>

TEST(CvUILabel, DirectTextOnlyForPdfRendering)
{
    struct Case {
        const char *why;
        bool pdfRendering;
        bool toPdf;
        bool rasterize;
        bool direct;
    };
    const Case cases[] = {
        {"a PDF page while rendering: text stays text", true, true, false, true},
        {"a PDF painter outside a rendering: the cached drawing", false, true, false, false},
        {"an image painter: the cached drawing", true, false, false, false},
        {"a rasterizing layer: the cached drawing", true, true, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        CvUILabel::setPdfRenderingReader([&] { return c.pdfRendering; });
        CvUILabel label(QRectF(0, 0, 300, 30));
        label.setText("Words in a label");
        label.setShouldRasterize(c.rasterize);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QImage image(300, 30, QImage::Format_ARGB32_Premultiplied);
        bool direct = false;
        if (c.toPdf) {
            QPdfWriter writer(&buffer);
            QPainter painter(&writer);
            direct = label.drawLayerInContext(painter);
        } else {
            QPainter painter(&image);
            direct = label.drawLayerInContext(painter);
        }
        EXPECT_EQ(direct, c.direct);
        if (c.toPdf) {
            EXPECT_EQ(buffer.data().contains("/Subtype /Image"), !c.direct) << "no bitmap when drawn as text";
        }
    }
    CvUILabel::setPdfRenderingReader(nullptr);
    EXPECT_FALSE(CvUILabel::pdfRendering()) << "without a reader the flag reads NO";
}
