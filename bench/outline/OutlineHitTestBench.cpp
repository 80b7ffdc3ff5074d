// The outline row's character hit test against a bare text layout, in the same run:
//   HitTest:   DigestTableViewCell::checkTapCharIndex at 10,000 points spread over three labels of
//              a row (a plain title, an excerpt with an emphasised word, a three-line excerpt in
//              a narrow label), each call measuring and laying out the label's text again, as a
//              click does.
//   Reference: per call, a QTextLayout of the same text, font, bold span and width laid out line
//              by line and asked for the cursor position under the same point.
// Goal: within 1.5x of the reference (counter "ratio").
#include "bench/AgainstReference.h"
#include "model/AppStoreServices.h"
#include "outline/DigestTableView.h"
#include "outline/DigestTableViewCell.h"
#include "platform/uikit/AttributedString.h"
#include "platform/uikit/Label.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QTemporaryDir>
#include <QTextLayout>

#include <memory>
#include <vector>

namespace {

constexpr int kPoints = 10000;

struct Sample
{
    std::shared_ptr<ui::Label> label;
    QString text;
    QFont font;
    int boldStart = -1;
    int boldLength = 0;
};

Sample sample(
    const QString &text, const QFont &font, qreal width, qreal height, int boldStart = -1, int boldLength = 0)
{
    Sample s { std::make_shared<ui::Label>(QRectF(0, 0, width, height)), text, font, boldStart, boldLength };
    s.label->setNumberOfLines(0);
    s.label->setFont(font);
    if (boldStart < 0) {
        s.label->setText(text);
    } else {
        ui::AttributedString rich(text, ui::TextAttributes { .font = font });
        QFont bold = font;
        bold.setBold(true);
        rich.setAttributes(ui::TextAttributes { .font = bold }, boldStart, boldLength);
        s.label->setAttributedText(rich);
    }
    return s;
}

// The reference: a bare layout of the text at the label's width, hit-tested at `at`.
int layoutHit(const Sample &s, const QPointF &at)
{
    QTextLayout layout(s.text, s.font);
    if (s.boldStart >= 0) {
        QTextLayout::FormatRange range;
        range.start = s.boldStart;
        range.length = s.boldLength;
        range.format.setFontWeight(QFont::Bold);
        layout.setFormats({ range });
    }
    const qreal width = s.label->bounds().width();
    layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        if (at.y() < line.y() + line.height() || i == layout.lineCount() - 1)
            return line.xToCursor(at.x());
    }
    return 0;
}

void BM_HitTest(benchmark::State &state)
{
    // An empty store: the outline the row belongs to shows no notes.
    QTemporaryDir dir;
    AppStoreServices services(dir.path());
    AppStoreServices::setCurrent(&services);
    struct Uninstall
    {
        ~Uninstall() { AppStoreServices::setCurrent(nullptr); }
    } uninstall; // after the outline and its row are gone
    auto table = std::make_shared<DigestTableView>(QRectF(0, 0, 500, 800));
    table->initTemplate();
    const auto cell = table->newCell();
    cell->initCell(table.get());
    const QFont title(QStringLiteral("Helvetica"), 18);
    const QFont excerpt = DigestTableViewCell::highlightFont();
    const QString emphasised = QStringLiteral("Vellum quinces judge the foxes under the lamp at night");
    const std::vector<Sample> samples {
        sample(QStringLiteral("A student keeps notes of what matters most"), title, 420, 30),
        sample(emphasised, excerpt, 420, 30, emphasised.indexOf(QStringLiteral("foxes")), 5),
        sample(QStringLiteral("Page 2 starts with a quiet sentence about reading, and the third line closes "
                              "this short passage that runs over three lines"),
            excerpt, 200, 90),
    };
    // The points: across each label's width and height, every label as often.
    std::vector<std::pair<const Sample *, QPointF>> points;
    points.reserve(kPoints);
    for (int i = 0; i < kPoints; ++i) {
        const Sample &s = samples[size_t(i % 3)];
        const QRectF r = s.label->bounds();
        points.emplace_back(
            &s, QPointF(r.width() * ((i * 37) % 100) / 100.0, r.height() * ((i * 53) % 100) / 100.0));
    }
    long sum = 0;
    const auto ours = [&] {
        for (const auto &[s, at] : points)
            sum += cell->checkTapCharIndex(at, *s->label);
    };
    const auto reference = [&] {
        for (const auto &[s, at] : points)
            sum += layoutHit(*s, at);
    };
    vlbench::againstReference(state, ours, reference, "layout_ms");
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_HitTest)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
