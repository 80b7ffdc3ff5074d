// What the paint pad hands back when nothing was drawn on it: a drawing over a PDF page comes back
// as it was handed in, a free drawing not at all, and neither counts as changed.
#include "drawing/PaintPadViewController.h"

#include <QRectF>

#include <gtest/gtest.h>

namespace {

TEST(PaintPadViewController, AnUntouchedPadHandsBackOnlyAPagePaintAndNothingChanged)
{
    const QVariantMap pagePaint { { "hand", true }, { "pdf_rect", QRectF(10, 20, 300, 200) },
        { "pdf_page", 3 } };
    struct Case
    {
        const char *what;
        bool pdfPaint;
        QVariantMap handedIn;
        QVariantMap expected;
    };
    const Case cases[] = {
        { "over a PDF page", true, pagePaint, pagePaint },
        { "a free drawing", false, { { "hand", true } }, {} },
        { "a new free drawing", false, {}, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PaintPadViewController pad;
        pad.setIsPdfPaint(c.pdfPaint);
        pad.setPaintNote(c.handedIn);
        bool changed = true;
        EXPECT_EQ(pad.fetchPaintNote(&changed), c.expected);
        EXPECT_FALSE(changed);
    }
}

} // namespace
