// The video view over a real movie: a two-second VP8/WebM made here with GStreamer's own tools
// plays, shows its frames in the view, pauses, ends once and plays again after a seek back.
#include "platform/media/VideoView.h"
#include "platform/media/MediaSetup.h"
#include "platform/uikit/ViewRenderer.h"
#include "support/TestHome.h"
#include "support/WaitUntil.h"

#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

constexpr int kWaitMs = 20000;

// Two seconds of a red picture, 160 x 120 at 25 frames a second.
QString makeMovie()
{
    const QString tool = QStandardPaths::findExecutable("gst-launch-1.0");
    // An empty path tells the caller that there is no movie, here for a missing tool and below for
    // a run that failed.
    if (tool.isEmpty())
        return {};
    const QString path = QString::fromStdString(vltest::makeTempDir("video")) + "/red.webm";
    // execute() waits for the tool to exit, so the file is complete when its path is returned. 50
    // buffers at 25 a second make 50 / 25 = 2 s, the length the duration check expects.
    const int rc = QProcess::execute(tool,
        { "-q", "videotestsrc", "num-buffers=50", "pattern=red", "!",
            "video/x-raw,width=160,height=120,framerate=25/1", "!", "vp8enc", "!", "webmmux", "!", "filesink",
            "location=" + path });
    return rc == 0 ? path : QString();
}

class VideoViewTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { media::MediaSetup::prepareProcess(); }
};

} // namespace

TEST_F(VideoViewTest, AMoviePlaysPausesEndsOnceAndReplaysAfterASeek)
{
    const QString movie = makeMovie();
    ASSERT_FALSE(movie.isEmpty()) << "gst-launch-1.0 (gstreamer1.0-tools) makes the movie";
    ui::VideoView view(QRectF(0, 0, 320, 180));
    int ends = 0;
    view.setEndHandler([&ends] { ++ends; });
    view.setSource(QUrl::fromLocalFile(movie));
    view.play();
    ASSERT_TRUE(vltest::waitUntil([&] { return !view.currentFrame().isNull(); }, kWaitMs)) << "no frame came";
    ASSERT_TRUE(vltest::waitUntil([&] { return view.position() > 0.3; }, kWaitMs)) << "it does not play";
    EXPECT_NEAR(view.duration(), 2, 0.1);

    const QImage shown = ui::ViewRenderer().renderToImage(view);
    // The 4:3 picture fitted to a height of 180 is 240 wide, which leaves (320 - 240) / 2 = 40
    // pixels on each side. So x = 160 lies in the picture and x = 10 in the left bar. The colour
    // limits are loose because VP8 is lossy and does not return pure red.
    const QColor middle = shown.pixelColor(160, 90);
    EXPECT_GT(middle.red(), 200) << "the red picture fills the middle: " << middle.name().toStdString();
    EXPECT_LT(middle.green(), 60);
    EXPECT_EQ(shown.pixelColor(10, 90), QColor(Qt::black)) << "fitted 4:3 in 16:9: black bars at the sides";

    view.pause();
    ASSERT_TRUE(vltest::waitUntil([&] { return !view.isPlaying(); }, kWaitMs));
    // Shows that the pause came in time; a movie already at its end would make the check for no
    // end event meaningless.
    EXPECT_LT(view.position(), 1.9) << "paused before the end";
    EXPECT_EQ(ends, 0);

    view.play();
    ASSERT_TRUE(vltest::waitUntil([&] { return ends > 0; }, kWaitMs)) << "it reaches its end";
    EXPECT_FALSE(view.isPlaying());

    view.seek(0);
    view.play();
    // A position below 1.5 while playing proves that the seek took effect, as the first run
    // stopped near 2. The count is read at this point, before the second run can add its own end.
    ASSERT_TRUE(vltest::waitUntil([&] { return view.isPlaying() && view.position() < 1.5; }, kWaitMs));
    EXPECT_EQ(ends, 1) << "the end was told once";
    ASSERT_TRUE(vltest::waitUntil([&] { return ends > 1; }, kWaitMs)) << "played again to its end";
    EXPECT_EQ(ends, 2);
}
