#pragma once
// A study workspace in a window of its own for the workspace's tests: its reader pane inside, the
// notebook pane 450 wide.
#include "platform/foundation/Notification.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/Window.h"
#include "reader/ActiveReader.h"
#include "reader/BookViewController.h"
#include "study/CvUIDetailViewController.h"
#include "study/CvUIRidovezuzeController.h"
#include "study/CvUISummaryController.h"
#include "study/StudyNotifications.h"

#include <memory>

namespace studytest {

class StudyBoardInWindow
{
protected:
    // A workspace `width` x 800, laid out.
    void makeBoard(qreal width)
    {
        window = std::make_shared<ui::Window>(QRectF(0, 0, width, 800));
        pane = std::make_shared<CvUIDetailViewController>();
        board = std::make_shared<CvUIRidovezuzeController>();
        board->setDetailController(pane);
        board->setBoardPanelWidth(450);
        board->view()->setFrame(QRectF(0, 0, width, 800));
        window->addSubview(board->sharedView());
        board->viewWillLayoutSubviews();
    }
    // Stands in for the root: the contents the reader pane hands over (BookSummary) show over the
    // workspace until StopBookSummary.
    void hostBookSummary()
    {
        auto &center = fnd::NotificationCenter::defaultCenter();
        m_summaryIds << center.addHandler(notif::kBookSummary, nullptr, [this](const fnd::Notification &n) {
            m_summary = std::dynamic_pointer_cast<ui::NavigationController>(
                n.value(QStringLiteral("summaryController")).value<std::shared_ptr<ui::ViewController>>());
            if (m_summary && window) {
                m_summary->view()->setFrame(board->view()->frame());
                window->addSubview(m_summary->sharedView());
            }
        });
        m_summaryIds << center.addHandler(
            notif::kStopBookSummary, nullptr, [this](const fnd::Notification &) {
                if (const auto summary = std::exchange(m_summary, nullptr))
                    summary->view()->removeFromSuperview();
            });
    }
    // The readers' books closed and the workspace let go.
    void closeBoard()
    {
        for (auto id : std::exchange(m_summaryIds, {}))
            fnd::NotificationCenter::defaultCenter().removeObserverById(id);
        if (const auto summary = std::exchange(m_summary, nullptr))
            summary->view()->removeFromSuperview();
        if (pane)
            for (const auto &reader : pane->bookViewControllers())
                reader->closeBook();
        board.reset();
        pane.reset();
        window.reset();
        ActiveReader::setReader(nullptr);
    }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<CvUIDetailViewController> pane;
    std::shared_ptr<CvUIRidovezuzeController> board;

private:
    std::shared_ptr<ui::NavigationController> m_summary;
    QList<fnd::NotificationCenter::ObserverId> m_summaryIds;
};

} // namespace studytest
