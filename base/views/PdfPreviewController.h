#pragma once
// The full-window preview of a PDF file: its pages one below the other in a scroll view, each
// drawn at the view's width, under a bar with the file's name, a Done button and a Save button.
// Done asks the delegate to dismiss the preview; Save asks the same, then posts SavePdfFile
// {"file": the file's path} with the preview as object, so the active reader takes a copy of the
// file into the library.
// A file that does not open (missing, not a PDF, or asking for a password) gives no preview.
// Thread contract: main thread only.
#include "platform/uikit/ViewController.h"

#include <QList>
#include <QString>

#include <memory>

namespace pdfkit {
class PdfDocument;
}
namespace ui {
class Button;
class ScrollView;
}

class PdfPreviewController;

// The presenter of a preview, told when the user is done with it.
class PdfPreviewControllerDelegate
{
public:
    virtual ~PdfPreviewControllerDelegate() = default;
    // Done or Save was pressed: the delegate dismisses the preview.
    virtual void dismissReaderViewController(PdfPreviewController *preview) = 0;
};

class PdfPreviewController : public ui::ViewController
{
public:
    // Posted by Save ({"file": the previewed file}); the active reader adds the file to the library.
    static inline const QString kSavePdfFile = QStringLiteral("SavePdfFile");
    static constexpr qreal kBarHeight = 44;
    static constexpr qreal kPageGap = 10;

    // The preview of the file at `path`, or null when it does not open without a password.
    static std::shared_ptr<PdfPreviewController> open(
        const QString &path, PdfPreviewControllerDelegate *delegate);
    ~PdfPreviewController() override;

    QString path() const { return m_path; }
    int pageCount() const;
    PdfPreviewControllerDelegate *delegate() const { return m_delegate; }
    void setDelegate(PdfPreviewControllerDelegate *delegate) { m_delegate = delegate; }

    void loadView() override;
    void viewDidLayoutSubviews() override;

    // The bar's buttons.
    void done();
    void save();
    ui::Button *doneButton() const { return m_doneButton.get(); }
    ui::Button *saveButton() const { return m_saveButton.get(); }
    ui::ScrollView *scrollView() const { return m_scrollView.get(); }

    PdfPreviewController(QString path, std::unique_ptr<pdfkit::PdfDocument> document);

private:
    // Places the page views one below the other at the scroll view's width.
    void layoutPages();

    QString m_path;
    std::shared_ptr<pdfkit::PdfDocument> m_document;
    PdfPreviewControllerDelegate *m_delegate = nullptr;
    std::shared_ptr<ui::Button> m_doneButton, m_saveButton;
    std::shared_ptr<ui::ScrollView> m_scrollView;
    QList<std::shared_ptr<ui::View>> m_pageViews;
};
