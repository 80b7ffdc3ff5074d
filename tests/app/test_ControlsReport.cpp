// The controls probe the end-to-end tests read: a button under an opaque bar is not listed, even
// where the bar's own drawing (a slider's track) lies over the button's centre, and a bar whose
// ground the drawn window does not show is not in front.
#include "app/ControlsReport.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Image.h"
#include "platform/uikit/View.h"

#include <QJsonObject>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

const QColor kBarGround(246, 246, 246), kTrack(120, 120, 120), kOther(40, 80, 220);

struct Case
{
    const char *name;
    bool barShown;
    QColor drawnGround; // what the window shows where the bar lies
    bool trackOverCentre;
    bool listed;
};

TEST(ControlsReport, AButtonIsListedOnlyWhereNoOpaqueBarIsDrawnOverIt)
{
    const Case cases[] = {
        { "under a bar", true, kBarGround, false, false },
        { "under a bar whose track crosses its centre", true, kBarGround, true, false },
        { "bar hidden", false, kBarGround, false, true },
        { "bar's ground not drawn there", true, kOther, false, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto root = std::make_shared<ui::View>(QRectF(0, 0, 400, 100));
        auto button = ui::Button::buttonWithType(ui::Button::ButtonType::Custom);
        button->setFrame(QRectF(100, 50, 44, 44));
        QImage picture(25, 25, QImage::Format_ARGB32);
        picture.fill(Qt::black);
        button->setImage(ui::Image(picture), ui::ControlStateNormal);
        root->addSubview(button);
        auto bar = std::make_shared<ui::View>(QRectF(0, 50, 400, 50));
        bar->setBackgroundColor(kBarGround);
        bar->setHidden(!c.barShown);
        root->addSubview(bar);

        QImage shown(400, 100, QImage::Format_ARGB32);
        shown.fill(Qt::white);
        QPainter painter(&shown);
        painter.fillRect(QRect(0, 50, 400, 50), c.drawnGround);
        if (c.trackOverCentre)
            painter.fillRect(QRect(0, 70, 400, 4), kTrack);
        painter.end();

        bool listed = false;
        for (const QJsonValue &v : ControlsReport::controlsOf(root.get(), shown))
            listed = listed || v.toObject().value("kind").toString() == "button";
        EXPECT_EQ(listed, c.listed);
    }
}

} // namespace
