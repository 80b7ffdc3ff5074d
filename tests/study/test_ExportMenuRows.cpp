// The export menu's rows: each sets its words in from the row's left edge, as the other menus do,
// and names itself while the pointer rests on it.
#include "exchange/CvUIFileExportViewController.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/ToolTip.h"
#include "platform/uikit/View.h"

#include <gtest/gtest.h>

TEST(ExportMenuRows, EveryRowSetsItsWordsInFromTheEdgeAndNamesItself)
{
    CvUIFileExportViewController menu;
    menu.view()->setFrame(QRectF(0, 0, 450, 525));
    menu.view()->layoutIfNeeded();
    for (const QString &command : CvUIFileExportViewController::rowCommands()) {
        SCOPED_TRACE(command.toStdString());
        ui::Button *row = menu.rowButton(command);
        ASSERT_NE(row, nullptr);
        row->layoutIfNeeded();
        const QRectF words = row->titleLabel()->frame();
        EXPECT_GE(words.left(), 20) << "the words start " << words.left() << " points in";
        EXPECT_LE(words.right(), row->bounds().width() - 20 + 0.5);
        EXPECT_EQ(ui::ToolTip::of(*row), row->titleForState(ui::ControlStateNormal));
    }
}
