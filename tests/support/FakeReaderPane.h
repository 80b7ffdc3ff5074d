#pragma once
// A reader pane for tests: it holds one reader, shows no note line and no header, has not placed
// the reader yet, chooses no reader for a link and answers every request by doing nothing. A test
// overrides what its case needs.
#include "reader/ReaderPane.h"

#include <QList>
#include <QRectF>
#include <QString>
#include <QVariant>

#include <memory>

namespace vltest {

class FakeReaderPane : public ReaderPane
{
public:
    bool applePencilMode() const override { return false; }
    void setApplePencilMode(bool) override { }
    void cancelPalette() override { }
    void toolBarWillAppear() override { }
    int notemode() const override { return 0; }
    void toggleBar() override { }
    ui::View *bookHeaderView() const override { return nullptr; }
    bool summaryShown() const override { return false; }
    bool wholeWord() const override { return false; }
    QRectF frameForBookViewController(const BookViewController *) override { return {}; }
    int bookViewControllerCount() const override { return 1; }
    void drawingPenChanged(bool) override { }
    void showBar(bool) override { }
    void pencilHighlight() override { }
    void doneDraw() override { }
    void endNoteLineEditing() override { }
    void checkNewNoteEditing(const std::shared_ptr<CvBookNote> &) override { }
    std::shared_ptr<BookViewController> bestBookViewControllerForMd5(const QString &) override
    {
        return nullptr;
    }
    void selectTopicOnRect(const QRectF &, const QString &, const QVariantList &) override { }
    ui::View *paneView() const override { return nullptr; }
    void setMultiViewCount(int) override { }
    bool goToItem(const QString &, const QString &, const QString &) override { return false; }
    bool navigationBarHidden() const override { return false; }
    void setNavigationBarHidden(bool) override { }
    bool toolBarHidden() const override { return false; }
    void setToolBarHidden(bool) override { }
    double notelinePaneWidth() const override { return 0; }
    void setNoteLineControlsHidden(bool) override { }
};

} // namespace vltest
