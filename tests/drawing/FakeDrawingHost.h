/*
 * Answers a drawing controller's questions from plain public fields, which a test sets directly.
 * Calls that act on the host write to those fields too, so the test reads the outcome there. Page
 * geometry comes from one rectangle per page, and the conversions flip y, since PDF y grows up
 * from the page's bottom edge.
 */
#pragma once
// A reader for the page drawing controller: pages of 600 x 800 PDF points laid one under another
// in the window at a zoom, from y = `top`, of which `shown` are laid out; a book and notebook; the
// jumps it was asked for; a workspace with its panes and card editor.
#include "drawing/DrawingHost.h"

#include <QList>
#include <QSet>

namespace drawingtest {

struct FakeDrawingHost : DrawingHost
{
    static constexpr double kPageW = 600, kPageH = 800;

    PdfModel *pdfHandle() const override { return nullptr; }
    QRectF pageRect(int pageNo) const
    {
        // Pages count from 1, and `shown` is not consulted: with top 10 and zoom 0.5, page 3
        // starts at 10 + 2 * 800 * 0.5 = 810.
        return QRectF(0, top + (pageNo - 1) * kPageH * zoom, kPageW * zoom, kPageH * zoom);
    }
    std::optional<int> pageAtPoint(const QPointF &p) const override
    {
        // An edge shared by two pages lies in both rects, and QSet has no fixed order, so either
        // may be answered there.
        for (int page : shown)
            if (pageRect(page).contains(p))
                return page;
        return std::nullopt;
    }
    bool showsPage(int pageNo) const override { return shown.contains(pageNo); }
    int currentPage() const override { return current; }
    QPointF focusPdfPoint() const override { return focus; }
    QPointF windowToPdf(int pageNo, const QPointF &p) const override
    {
        const QRectF r = pageRect(pageNo);
        // Zoom must not be 0. At zoom 2 and top 0, window (100, 1800) on page 2 gives (50, 800 -
        // 200 / 2) = (50, 700).
        return QPointF((p.x() - r.x()) / zoom, kPageH - (p.y() - r.y()) / zoom);
    }
    QPointF pdfToWindow(int pageNo, const QPointF &p) const override
    {
        const QRectF r = pageRect(pageNo);
        return QPointF(r.x() + p.x() * zoom, r.y() + (kPageH - p.y()) * zoom);
    }
    QRectF windowRectToPdf(int pageNo, const QRectF &rect) const override
    {
        // The flip gives the top-left corner the larger y, so the height is negative until
        // normalized.
        return QRectF(windowToPdf(pageNo, rect.topLeft()), windowToPdf(pageNo, rect.bottomRight()))
            .normalized();
    }
    QRectF pdfRectToWindow(int pageNo, const QRectF &rect) const override
    {
        return QRectF(pdfToWindow(pageNo, rect.topLeft()), pdfToWindow(pageNo, rect.bottomRight()))
            .normalized();
    }
    QString md5real() const override { return book; }
    QString currTopicId() const override { return topic; }
    // Only records the request; `current` and `shown` stay as they were.
    void openLinkWithPdfPageNo(int pageNo, const QRectF &rect) override { jumps.append({ pageNo, rect }); }
    std::optional<double> recordTimeStamp() const override { return recordTime; }
    bool notebookPaneAlone() const override { return notebookAlone; }
    void showBothPanes() override { notebookAlone = false; }
    bool cardEditorOpenOutsideReview() const override { return cardEditor; }
    void closeCardEditor() override { cardEditor = false; }

    struct Jump
    {
        int pageNo;
        QRectF rect;
    };
    double zoom = 1;
    double top = 0;
    QSet<int> shown { 1, 2 };
    int current = 1;
    QPointF focus;
    QString book = QStringLiteral("b00k");
    QString topic = QStringLiteral("T1");
    std::optional<double> recordTime;
    bool notebookAlone = false;
    bool cardEditor = false;
    QList<Jump> jumps;
};

} // namespace drawingtest
