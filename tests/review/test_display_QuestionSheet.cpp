// The question settings on the X display as a user sees them: two parts of a note ticked and two
// masks over their picture. The rows show the parts' texts with their ticks, the mask editor
// beside them shows the picture with both masks outlined in the tint and covered inside. The shot
// is kept beside the test binary (shots/question-sheet.png) for a look.
#include "model/ModelTestSupport.h"
#include "review/MaskEditController.h"
#include "review/MaskSelView.h"
#include "review/MaskShape.h"
#include "review/QuestionIndexViewController.h"
#include "support/HostWidgetShot.h"
#include "support/ShotChecks.h"

#include "base/InterfaceTheme.h"
#include "model/CvBookNote.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/HostWidget.h"
#include "platform/uikit/TableView.h"
#include "platform/uikit/Window.h"

#include <QDir>

class QuestionSheetDisplayTest : public modeltest::StoreTest
{
protected:
    void SetUp() override
    {
        modeltest::StoreTest::SetUp();
        fnd::UserDefaults::standardUserDefaults().setObject(
            QStringLiteral("Default"), InterfaceTheme::kThemeKey);
        ui::View::setAnimationsEnabled(false);
    }
    void TearDown() override
    {
        ui::View::setAnimationsEnabled(true);
        modeltest::StoreTest::TearDown();
    }
};

TEST_F(QuestionSheetDisplayTest, TwoTickedPartsAndTwoMasksShow)
{
    insert("Topic", { { "topicid", "T1" }, { "title", "Deck" } });
    const QVariantList comments { QVariantMap { { "type", "TextNote" }, { "text", "Quinces ripen late" } } };
    auto note = std::dynamic_pointer_cast<CvBookNote>(insert("BookNote",
        { { "noteid", "n1" }, { "topicid", "T1" }, { "notetitle", "Orchard" },
            { "highlight_text", "Vellum quinces keep all winter" }, { "notes", comments } }));
    ASSERT_TRUE(tool()->savedb());

    ui::HostWidget host;
    host.resize(768, 550);
    auto screen = std::make_shared<QuestionIndexViewController>();
    screen->setNote(note);
    screen->view()->setFrame(QRectF(0, 0, 768, 550));
    host.window()->addSubview(screen->sharedView());
    host.show();
    screen->viewWillLayoutSubviews();
    screen->tableView()->selectRowAtIndexPath(
        ui::IndexPath::forRow(2, 0), false, ui::TableView::ScrollPosition::None);
    ASSERT_EQ(screen->selectedRows(), (QList<int> { 0, 2 }));
    const QList<QRectF> masks { { 20, 20, 160, 50 }, { 60, 130, 220, 60 } };
    screen->maskController()->setMasks(
        { MaskShape { masks[0], {} }.toRecord(), MaskShape { masks[1], {} }.toRecord() });
    screen->updateQuestionImage();
    host.window()->layoutIfNeeded();

    const QImage shot = vltest::shootHost(host);
    QDir().mkpath(QStringLiteral("shots"));
    shot.save(QStringLiteral("shots/question-sheet.png"));

    // The rows: the ticked title and comment, and the passage, in dark text on the left.
    const QRectF table = screen->tableView()->convertRectTo(screen->tableView()->bounds(), nullptr);
    EXPECT_GT(vltest::darkPixels(shot, table.toAlignedRect(), 160), 200) << "the parts' texts";
    // The picture beside them, and each mask outlined in the tint with the page colour inside.
    MaskSelView *surface = screen->maskController()->selView();
    const QRectF picture = surface->convertRectTo(surface->bounds(), nullptr);
    EXPECT_GE(picture.left(), table.right() - 1) << "the editor stands beside the rows";
    for (const QRectF &m : masks) {
        const QRect onScreen = surface->convertRectTo(m, nullptr).toAlignedRect();
        const QRect inside = onScreen.adjusted(4, 4, -4, -4);
        const QRect outline = onScreen.adjusted(-3, -3, 3, 3);
        EXPECT_GT(
            vltest::tintedPixels(shot, outline) - vltest::tintedPixels(shot, onScreen.adjusted(3, 3, -3, -3)),
            20)
            << "the dashed outline";
        EXPECT_EQ(vltest::darkPixels(shot, inside, 120), 0) << "no text shows through the mask";
    }
}
