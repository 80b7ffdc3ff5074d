#pragma once
// A study workspace in a window of its own for the workspace's tests: its reader pane inside, the
// notebook pane 450 wide.
#include "platform/uikit/Window.h"
#include "reader/ActiveReader.h"
#include "reader/BookViewController.h"
#include "study/CvUIDetailViewController.h"
#include "study/CvUIRidovezuzeController.h"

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
    // The readers' books closed and the workspace let go.
    void closeBoard()
    {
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
};

} // namespace studytest
