#pragma once
// The page crop screen: the current page of a reader with the crop overlay, on grey, and a Done
// button on the navigation bar. Done posts RefreshCropBox (sender: this controller, user info
// {"cropRect": the edited rectangle, fractions of the displayed page, y from the top}) for the
// reader to apply, then takes the screen down; once it is down it posts RefreshStatusBarPos so the
// root lays itself out again. Nothing is stored before Done; there is no other way out.
// Thread contract: main thread only.
#include "platform/uikit/ViewController.h"

#include <memory>

class BookViewController;
class PDFDocumentCropLayoutView;
class PDFPageCropViewController;

class PDFDocumentCropViewController : public ui::ViewController
{
public:
    // `reader` is the active reader whose page, document and crop the screen shows (read when the
    // view loads; a reader gone by then leaves a blank page with the whole page selected).
    explicit PDFDocumentCropViewController(std::weak_ptr<BookViewController> reader);
    ~PDFDocumentCropViewController() override;

    PDFPageCropViewController *pdfPageViewController() const { return m_pdfPageViewController.get(); }
    PDFDocumentCropLayoutView *layoutView() const { return m_layoutView.get(); }

    void viewDidLoad() override;
    void done();

private:
    std::weak_ptr<BookViewController> m_reader;
    std::shared_ptr<PDFPageCropViewController> m_pdfPageViewController;
    std::shared_ptr<PDFDocumentCropLayoutView> m_layoutView;
};
