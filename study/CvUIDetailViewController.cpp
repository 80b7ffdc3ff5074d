#include "study/CvUIDetailViewController.h"

#include "base/CallTrace.h"
#include "base/InterfaceTheme.h"
#include "base/views/FlatUIKit.h"
#include "notes/NoteLineViewController.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/uikit/NavigationBar.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/View.h"
#include "platform/uikit/Window.h"
#include "reader/ActiveReader.h"
#include "reader/BookViewController.h"
#include "reader/PDFDocumentCropViewController.h"
#include "study/CvUIView.h"

CvUIDetailViewController::CvUIDetailViewController()
    : fNoteLineController(std::make_shared<NoteLineViewController>())
    , m_queue(std::make_unique<fnd::OperationQueue>(QStringLiteral("reader pane")))
    , m_searchQueue(std::make_shared<fnd::OperationQueue>(QStringLiteral("reader pane search")))
    , m_skUIView(std::make_shared<CvUIView>())
{
    m_queue->setMaxConcurrentOperationCount(1);
    m_searchQueue->setMaxConcurrentOperationCount(1);
    CallTrace::record(QStringLiteral("CvUIDetailViewController::init"));
}

void CvUIDetailViewController::setBookViewController(std::shared_ptr<BookViewController> reader)
{
    m_bookViewController = std::move(reader);
    ActiveReader::setReader(m_bookViewController);
    if (!m_bookViewController)
        return;
    m_bookViewController->setSearchQueue(m_searchQueue);
    // The pane may be made outside a shared pointer (then the reader simply has no pane).
    const auto self = std::static_pointer_cast<CvUIDetailViewController>(weak_from_this().lock());
    m_bookViewController->setReaderPane(std::static_pointer_cast<ReaderPane>(self));
}

void CvUIDetailViewController::setApplePencilMode(bool on)
{
    if (on == m_applePencilMode)
        return;
    m_applePencilMode = on;
    CallTrace::record(
        QStringLiteral("CvUIDetailViewController::setApplePencilMode:"), { { QStringLiteral("on"), on } });
}

void CvUIDetailViewController::cancelPalette()
{
    CallTrace::record(QStringLiteral("CvUIDetailViewController::cancelPalette"));
}

BookViewController *CvUIDetailViewController::bookViewControllerWithView(ui::View *view) const
{
    if (!m_bookViewController || !view || !m_bookViewController->isViewLoaded())
        return nullptr;
    return view->isDescendantOfView(m_bookViewController->view()) ? m_bookViewController.get() : nullptr;
}

// The queues' destructors cancel what is pending and wait for the running operation; a search's
// steps still queued to the main thread hold their operation, not the pane.
CvUIDetailViewController::~CvUIDetailViewController()
{
    m_searchQueue->cancelAllOperations();
}

bool CvUIDetailViewController::goToItem(const QString &bookmd5, const QString &topicid, const QString &noteid)
{
    CallTrace::record(QStringLiteral("CvUIDetailViewController::goToItem:topicid:noteid:"),
        { { QStringLiteral("bookmd5"), bookmd5 }, { QStringLiteral("topicid"), topicid },
            { QStringLiteral("noteid"), noteid } });
    return true;
}

void CvUIDetailViewController::saveBookViewStatus()
{
    CallTrace::record(QStringLiteral("CvUIDetailViewController::saveBookViewStatus"));
}

void CvUIDetailViewController::willRotateToInterfaceOrientation(int orientation, double duration)
{
    CallTrace::record(QStringLiteral("CvUIDetailViewController::willRotateToInterfaceOrientation"),
        { { QStringLiteral("orientation"), orientation }, { QStringLiteral("duration"), duration } });
}

void CvUIDetailViewController::willAnimateRotationToInterfaceOrientation(int orientation, double duration)
{
    CallTrace::record(QStringLiteral("CvUIDetailViewController::willAnimateRotationToInterfaceOrientation"),
        { { QStringLiteral("orientation"), orientation }, { QStringLiteral("duration"), duration } });
}

void CvUIDetailViewController::cropPdf()
{
    ui::Window *window = isViewLoaded() ? view()->window() : nullptr;
    ui::ViewController *root = window ? window->rootViewController() : nullptr;
    if (!m_bookViewController || !root)
        return;
    auto crop = std::make_shared<PDFDocumentCropViewController>(m_bookViewController);
    auto navigation = std::make_shared<ui::NavigationController>(crop);
    ui::NavigationBar *bar = navigation->navigationBar();
    ui::NavigationBarStyle style = bar->style();
    style.background = FlatUIKit::toQColor(InterfaceTheme::defaultBookHeaderColor());
    bar->setStyle(style);
    bar->setTintColor(FlatUIKit::toQColor(InterfaceTheme::defaultTintColorForDarkBackground()));
    crop->setPreferredContentSize(root->view()->bounds().size());
    navigation->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
    root->presentViewController(navigation, true);
}
