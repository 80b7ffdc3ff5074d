/*
 * Builds the views of the contents pane and keeps them resizing with it, leaving their data and
 * behaviour to callbacks set from outside. loadView stacks the table, the result grid, the search
 * bar, the progress bar and the skim button in one summary view. Each layout pass then reloads the
 * grid and, if the pane sits in a panel, picks the icon of its expand button.
 */
#include "study/CvUISummaryController.h"

#include "platform/uikit/Autoresizing.h"
#include "platform/uikit/BarButtonItem.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/CollectionView.h"
#include "platform/uikit/Image.h"
#include "platform/uikit/NavigationItem.h"
#include "platform/uikit/ProgressView.h"
#include "platform/uikit/SearchBar.h"
#include "platform/uikit/TableView.h"

CvUISummaryController::CvUISummaryController() = default;

CvUISummaryController::~CvUISummaryController() = default;

void CvUISummaryController::loadView()
{
    auto root = std::make_shared<ui::View>(QRectF(QPointF(0, 0), kStartSize));
    root->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    setView(root);
    // Sizes come from the start size of 400 x 800, so both lists begin as 400 x 756 below the
    // 44-point search bar.
    const qreal w = root->bounds().width();
    const qreal h = root->bounds().height();
    const unsigned fill = ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight;
    const unsigned alongTop = ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleBottomMargin;

    m_summaryView = std::make_shared<CvUISummaryView>(root->bounds());
    m_summaryView->setAutoresizingMask(fill);
    root->addSubview(m_summaryView);

    m_summaryTableView = std::make_shared<ui::TableView>(QRectF(0, 44, w, h - 44));
    m_summaryTableView->setAutoresizingMask(fill);
    m_summaryTableView->setBackgroundColor(Qt::transparent); // on the pane's background
    m_summaryView->addSubview(m_summaryTableView);
    m_searchTableView = std::make_shared<ui::CollectionView>(QRectF(0, 44, w, h - 44));
    m_searchTableView->setAutoresizingMask(fill);
    m_searchTableView->setBackgroundColor(Qt::transparent);
    m_summaryView->addSubview(m_searchTableView);

    m_searchBar = std::make_shared<ui::SearchBar>(QRectF(0, 0, w, 44));
    m_searchBar->setAutoresizingMask(alongTop);
    m_summaryView->addSubview(m_searchBar);

    // Overlaps the last 2 points of the search bar, so it must be added after it to show on top.
    m_progress = std::make_shared<ui::ProgressView>(QRectF(0, 42, w, 2));
    m_progress->setAutoresizingMask(alongTop);
    m_progress->setHidden(true);
    m_summaryView->addSubview(m_progress);

    m_skimButton = ui::Button::buttonWithType(ui::Button::ButtonType::Custom);
    m_skimButton->setFrame(QRectF(w - 44, 0, 44, 44));
    m_skimButton->setAutoresizingMask(
        ui::AutoresizingFlexibleLeftMargin | ui::AutoresizingFlexibleBottomMargin);
    m_skimButton->setImage(ui::Image::imageNamed(QStringLiteral("skim50")), ui::ControlStateNormal);
    m_skimButton->setHidden(true);
    // The action is read at the tap, so it may be set or replaced after the view has loaded.
    m_skimButton->addTarget(
        [this](ui::Control &, ui::Event *) {
            if (m_skimAction)
                m_skimAction();
        },
        ui::ControlEventTouchUpInside);
    m_summaryView->addSubview(m_skimButton);
}

void CvUISummaryController::viewWillLayoutSubviews()
{
    if (m_gridReload)
        m_gridReload();
    // No answer differs from false: without one the bar buttons stay as they are, while false sets
    // "expand50".
    const std::optional<bool> covers = m_coversWorkspace ? m_coversWorkspace() : std::nullopt;
    if (!covers)
        return;
    const QList<ui::BarButtonItemPtr> &right = navigationItem()->rightBarButtonItems();
    if (!right.isEmpty())
        right.first()->setImage(
            ui::Image::imageNamed(*covers ? QStringLiteral("collapse50") : QStringLiteral("expand50")));
}
