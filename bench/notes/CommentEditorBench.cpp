// Opening the card editor's comment editor on a 20 KB rich comment until its page reports the
// content, against a bare web view loading the same page and setting the same content with one
// script, in one run. Goal: within 1.3 times the bare view (ratio at most 1.3); the program prints
// the ratio and whether it holds. Its own main: the web set-up runs before the QApplication exists.
#include "bench/AgainstReference.h"
#include "bench/WebBenchRun.h"
#include "notes/NoteEditViewController.h"
#include "platform/web/WebView.h"
#include "platform/web/WebViewDelegate.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QStandardPaths>
#include <cstdio>

namespace {

constexpr double kGoal = 1.3;
double g_ratio = 0;

// About 20 KB of paragraphs with bold, italic and list markup.
QString richComment()
{
    QString html;
    for (int i = 0; html.size() < 20 * 1024; ++i) {
        html += QStringLiteral(
            "<p>Paragraph %1 with <b>bold</b>, <i>italic</i> and plain words of a comment.</p>")
                    .arg(i);
        if (i % 10 == 9)
            html += QStringLiteral("<ul><li>one</li><li>two</li></ul>");
    }
    return html;
}

bool reported(ui::WebView *view)
{
    return view && view->mirrorValue(QStringLiteral("editorData")).isString();
}

struct Loaded : ui::WebViewDelegate
{
    ui::WebView *view = nullptr;
    QString content;
    void webViewDidFinishLoad(ui::WebView *) override
    {
        view->call(QStringLiteral("vlEditor.load"),
            { content, 300, QStringLiteral("#ffffff"), QStringLiteral("#000000") });
    }
};

void BM_OpenCommentEditor(benchmark::State &state)
{
    const QString comment = richComment();
    QFile page(NoteEditViewController::kPageResource);
    page.open(QIODevice::ReadOnly);
    const QString html = QString::fromUtf8(page.readAll());
    const QString base = QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
                             .filePath(QStringLiteral("CKEditor/editor.html"));
    vlbench::againstReference(
        state,
        [&] {
            auto editor = std::make_shared<NoteEditViewController>();
            editor->setEditText(comment);
            editor->view()->setFrame(QRectF(0, 0, 650, 400));
            vlbench::waitForPage([&] { return reported(editor->webEditor()); });
        },
        [&] {
            ui::WebView view(QRectF(0, 0, 650, 400));
            Loaded loaded;
            loaded.view = &view;
            loaded.content = comment;
            view.setDelegate(&loaded);
            view.loadHtmlString(html, base);
            vlbench::waitForPage([&] { return reported(&view); });
            view.setDelegate(nullptr);
        },
        "bare_view_ms");
    g_ratio = state.counters["ratio"];
}

BENCHMARK(BM_OpenCommentEditor)->UseManualTime()->Iterations(6)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    vlbench::runWebBenchmarks(argc, argv);
    const bool held = g_ratio > 0 && g_ratio <= kGoal;
    std::printf("OpenCommentEditor: %.2f times the bare view (goal %.1f): %s\n", g_ratio, kGoal,
        held ? "held" : "MISSED");
    return held ? 0 : 1;
}
