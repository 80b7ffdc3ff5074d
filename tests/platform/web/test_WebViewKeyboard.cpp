// While an editable element of a web view's page has the focus, the keyboard notices are posted as
// for a native editor: shown once when typing starts, hidden once when it stops.
#include "WebTestSupport.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/HostWidget.h"
#include "platform/uikit/Keyboard.h"
#include "platform/uikit/Window.h"
#include "platform/web/WebView.h"

#include <QApplication>
#include <QWebEngineView>
#include <gtest/gtest.h>

using namespace webtest;

namespace {

// One element for each kind of focus the steps need: two inputs and an editable div that take
// typing, a read-only text area and a button that do not.
const char kForm[] = R"HTML(<html><body>
<input id="a"><input id="b"><textarea id="r" readonly></textarea>
<div id="e" contenteditable="true">edit me</div><button id="k">press</button>
</body></html>)HTML";

} // namespace

TEST(WebViewKeyboard, EditableFocusPostsTheKeyboardNotices)
{
    QTemporaryDir dir;
    ui::HostWidget host;
    host.resize(400, 300);
    host.show();
    auto view = std::make_shared<ui::WebView>(QRectF(0, 0, 300, 200));
    host.window()->addSubview(view);
    host.syncNow();
    RecordingDelegate d;
    view->setDelegate(&d);
    ASSERT_TRUE(loadAndWait(
        *view, d, [&] { view->loadHtmlString(QString::fromUtf8(kForm), dir.filePath("f.html")); }));
    // Counts the marker messages that came back. The message is declared with an empty type list
    // because it is posted without arguments.
    int markers = 0;
    view->declareMessage("marker", {}, [&](const QJsonArray &) { ++markers; });
    QApplication::setActiveWindow(&host);
    view->engineView()->setFocus();

    QStringList heard;
    auto &center = fnd::NotificationCenter::defaultCenter();
    // All four notices go into one list, so their order is recorded along with their names. The
    // address of heard serves as the observer's identity, which removeObserver takes at the end.
    for (const QString &name : { ui::Keyboard::kWillShowName, ui::Keyboard::kDidShowName,
             ui::Keyboard::kWillHideName, ui::Keyboard::kDidHideName })
        center.addObserver(
            &heard, name, nullptr, [&heard](const fnd::Notification &n) { heard << n.name(); });

    const QStringList show { ui::Keyboard::kWillShowName, ui::Keyboard::kDidShowName };
    const QStringList hide { ui::Keyboard::kWillHideName, ui::Keyboard::kDidHideName };
    struct Step
    {
        const char *why;
        const char *script;
        // Notices of this step alone, since the list is cleared before the script runs. An empty
        // list means that the change of focus must post nothing.
        QStringList heard;
    };
    // The steps build on each other: what a step expects depends on whether the one before it left
    // the keyboard up. Field a shows it at first, b and e post nothing because it is already up,
    // and k hides it.
    const Step steps[] = {
        { "a text field takes the focus: the keyboard shows", "document.getElementById('a').focus()", show },
        { "on to another field: it stays up", "document.getElementById('b').focus()", {} },
        { "on to editable text: it stays up", "document.getElementById('e').focus()", {} },
        { "a button takes the focus: it hides", "document.getElementById('k').focus()", hide },
        { "a read-only text area is not typed into", "document.getElementById('r').focus()", {} },
        { "back to a field", "document.getElementById('a').focus()", show },
        { "the field gives the focus up", "document.activeElement.blur()", hide },
        { "again, for the view leaving its window", "document.getElementById('b').focus()", show },
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.why);
        heard.clear();
        // The marker travels behind the focus change on the same channel: once it is here, so is
        // whatever the change posted.
        const int before = markers;
        evaluate(*view, QString::fromLatin1(s.script) + QStringLiteral("; vellorance.post('marker');"));
        ASSERT_TRUE(waitUntil([&] { return markers > before; }));
        // The whole list is compared, so a missing notice, a second one or did before will would
        // fail.
        EXPECT_EQ(heard, s.heard);
    }
    heard.clear();
    // The last step left field b focused and the keyboard up, so there is something to hide here.
    // The notices are expected by the time the call returns, without a wait.
    view->removeFromSuperview();
    EXPECT_EQ(heard, hide) << "out of its window nothing is typed into it";
    EXPECT_FALSE(ui::Keyboard::shared().isShowing());
    // The default center outlives this test while the callbacks write into the local list, so they
    // must be gone before heard is destroyed.
    center.removeObserver(&heard);
    view->setDelegate(nullptr);
}
