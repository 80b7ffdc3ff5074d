// A rich note's page rendered off screen through the web views' pool, as the page is shown:
// the formula is typeset by the bundled script alone, and nothing of the note reaches the network.
#include "RootTestSupport.h"

#include "notes/comments/RichNotePage.h"
#include "platform/web/WebRenderPool.h"
#include "support/WaitUntil.h"

#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

using roottest::RootFixture;

class RichNoteRenderTest : public RootFixture
{
};

TEST_F(RichNoteRenderTest, AFormulaNoteShowsItsFormulaAndALoopbackServerSeesNoRequest)
{
    ASSERT_TRUE(QFileInfo::exists("/usr/share/javascript/mathjax/MathJax.js"))
        << "libjs-mathjax is installed";
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    int requests = 0;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        while (QTcpSocket *s = server.nextPendingConnection()) {
            ++requests;
            s->close();
        }
    });
    const QString remote = QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort());
    const QString respath = QString::fromStdString(vltest::makeTempDir("richrender"));
    // The formula, and every way outside HTML could call out: a script, a handler, pictures.
    const QString note
        = QStringLiteral("<p style='font-size:40px'><span class=\"math-tex\">\\(x^2+y^2\\)</span></p>"
                         "<script>new Image().src='%1script';</script>"
                         "<img src='%1picture.png' onerror=\"new Image().src='%1handler'\">"
                         "<p style='background:url(%1style.png)'>text</p>")
              .arg(remote);
    const QString page = RichNotePage::build(note, {}, respath, QSizeF(300, 120));
    ASSERT_TRUE(page.contains(RichNotePage::formulaScriptTag()));
    ui::WebRenderRequest request = RichNotePage::renderRequest(page, respath, QSizeF(300, 120));
    // No fallback within the test's patience: the picture comes only once the page signalled the
    // end of its typesetting ("MathJax/End").
    request.formulaMs = 600000;
    request.capMs = 600000;

    ui::WebRenderPool pool;
    auto render = [&](const ui::WebRenderRequest &r) {
        QImage picture;
        bool answered = false;
        pool.renderPicture(r, [&](const QImage &image) {
            picture = image;
            answered = true;
        });
        EXPECT_TRUE(vltest::waitUntil([&] { return answered; }, 90000)) << "the page signalled its end";
        return picture;
    };
    // The box of the dark (text) pixels.
    auto ink = [](const QImage &image) {
        QRect box;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 128)
                    box |= QRect(x, y, 1, 1);
        return box;
    };
    const QImage typeset = render(request);
    ASSERT_FALSE(typeset.isNull());
    // The same page with no script at all shows the TeX source, delimiters and carets included.
    ui::WebRenderRequest source = request;
    source.restriction->scripts = ui::WebRestriction::Scripts::Off;
    source.formulas = false;
    const QImage raw = render(source);
    ASSERT_FALSE(raw.isNull());
    if (qEnvironmentVariableIsSet("VL_RICHNOTE_PNG")) {
        typeset.save(qEnvironmentVariable("VL_RICHNOTE_PNG") + "-typeset.png");
        raw.save(qEnvironmentVariable("VL_RICHNOTE_PNG") + "-source.png");
    }
    const QRect typesetBox = ink(typeset);
    const QRect rawBox = ink(raw);
    ASSERT_FALSE(rawBox.isEmpty());
    ASSERT_FALSE(typesetBox.isEmpty()) << "the formula is drawn";
    EXPECT_LT(typesetBox.width(), rawBox.width()) << "typeset, not the source \\(x^2+y^2\\)";
    vltest::waitUntil([&] { return requests > 0; }, 500); // late requests would show by now
    EXPECT_EQ(requests, 0) << "nothing of the note reached the network";
}

} // namespace
