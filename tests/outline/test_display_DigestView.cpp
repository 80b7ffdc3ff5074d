// The outline's note card in a real web view on an X display: the note's page loads through our
// scheme under its restriction, shows the note's words, and a link in a note never takes the card
// elsewhere. Run with VL_KEEP_TEST_HOME=1 to keep the shot (its path is printed).
#include "model/ModelTestSupport.h"
#include "support/HostWidgetShot.h"
#include "support/WaitUntil.h"

#include "model/CvBookNote.h"
#include "outline/DigestView.h"
#include "platform/uikit/HostWidget.h"
#include "platform/uikit/Window.h"
#include "platform/web/WebView.h"

#include <QWindow>

#include <iostream>

namespace {
constexpr int kWaitMs = 20000;

// Pixels darker than mid grey in `area`: text.
int darkPixels(const QImage &shot, const QRect &area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += qGray(shot.pixel(x, y)) < 100;
    return n;
}
} // namespace

class DigestViewDisplay : public modeltest::StoreTest
{
};

TEST_F(DigestViewDisplay, TheCardShowsTheNotesPageFromItsOwnFolderAndStaysOnIt)
{
    ASSERT_EQ(qEnvironmentVariable("QT_QPA_PLATFORM"), "xcb")
        << "needs X (ctest runs it under Xvfb with the xvfb label)";
    auto note = store::recordCast<CvBookNote>(insert(QStringLiteral("BookNote"),
        { { "noteid", "n1" }, { "topicid", "T1" }, { "notetitle", "Quiet title" },
            { "highlight_text", "Vellum quinces judge the foxes" },
            { "notes",
                QVariantList { QVariantMap { { "type", CvBookNote::kHtmlNote },
                    { "html",
                        "<p><b>Bold words</b> and <a href=\"https://example.org/\">a "
                        "link</a></p>" } } } } }));

    ui::HostWidget host;
    host.resize(420, 360);
    host.window()->setBackgroundColor(Qt::white);
    auto card = std::make_shared<DigestView>(QRectF(0, 0, 420, 360), true);
    host.window()->addSubview(card);
    host.show();
    ASSERT_TRUE(
        vltest::waitUntil([&] { return host.windowHandle() && host.windowHandle()->isExposed(); }, kWaitMs));
    ASSERT_TRUE(card->webView());
    card->setNotes({ note });
    card->refresh();
    ASSERT_TRUE(vltest::waitUntil(
        [&] { return !card->webView()->isLoading() && !card->webView()->loadToken().isEmpty(); }, kWaitMs));
    EXPECT_EQ(card->webView()->url().scheme(), "corvane") << "served through our scheme, not from a file";

    // The engine paints a turn or more after the load ends.
    QImage shot;
    vltest::waitUntil(
        [&] {
            shot = vltest::shootHost(host);
            return darkPixels(shot, QRect(0, 0, 420, 200)) > 300;
        },
        kWaitMs);
    const QString path = QString::fromStdString(vltest::makeTempDir("card-shot")) + "/digest-card.png";
    ASSERT_TRUE(shot.save(path));
    std::cout << "card shot: " << path.toStdString() << std::endl;
    EXPECT_GT(darkPixels(shot, QRect(0, 0, 420, 200)), 300) << "the note's words show";

    const QUrl page = card->webView()->url();
    EXPECT_FALSE(card->webViewShouldStartLoad(
        card->webView(), QUrl("https://example.org/"), ui::WebNavigationType::LinkClicked))
        << "a link of the note does not take the card away";
    EXPECT_EQ(card->webView()->url(), page);
}
