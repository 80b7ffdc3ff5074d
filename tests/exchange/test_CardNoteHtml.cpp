// One note as a card: which part is the question, what the body shows and in which order, what
// goes to the remarks, which pictures are written and entered in the media map, for both the
// Anki and the DEVONthink variant; a formula comment whose render never answers is given up.
#include "ExportFixture.h"
#include "support/PngBytes.h"

#include "exchange/CardExportWork.h"
#include "exchange/CardNoteHtml.h"
#include "model/CvBookNote.h"

#include <QCryptographicHash>

namespace {

using namespace exporttest;

const QChar kUnit(0x1F);

class CardHtml : public ExportTest
{
protected:
    struct Built
    {
        QString html;
        QStringList media;
        QString front() const { return html.section(kUnit, 0, 0); }
        QString back() const { return html.section(kUnit, 1, 1); }
        QString remarks() const { return html.section(kUnit, 2, 2); }
    };
    Built build(const QVariantMap &values, int questionIndex = 0,
        CardNoteHtml::Variant variant = CardNoteHtml::Variant::Anki)
    {
        static int made = 0;
        const QString id = uuid(++made);
        addNote(id, values);
        if (questionIndex)
            tool()->getNoteFromId(id)->setQuestionIndex(questionIndex);
        save();
        work = QString::fromStdString(vltest::makeTempDir("card"));
        Built built;
        CardNoteHtml::Options options;
        options.variant = variant;
        CardNoteHtml builder(options, work, built.media);
        builder.setRichRender([](const QVariantMap &item, const QSizeF &size, bool) {
            return CardExportWork::renderRich(item, size, 50);
        });
        built.html = builder.build(tool()->getNoteFromId(id));
        return built;
    }
    QString work;
};

TEST_F(CardHtml, TheQuestionPartShowsOnTheFrontAloneAndTheRestInTheBody)
{
    addTopic(QStringLiteral("Cards"));
    // A note without a question: the body alone, no separator, no remarks.
    Built none = build(
        { { attr::kNotes, QVariantList { QVariantMap { { "type", "AudioNote" }, { "audio", "x" } } } } });
    EXPECT_FALSE(none.html.contains(kUnit)) << none.html.toStdString();
    EXPECT_TRUE(none.html.startsWith("<div class='tarnel-highlightblock'>"));

    // The title as question: only on the front.
    Built titled = build({ { attr::kNotetitle, "Title <b>" }, { attr::kHighlightText, "the passage" } });
    EXPECT_EQ(titled.front(), "<div class='tarnel-question-left'  >Title &lt;b&gt;</div>");
    EXPECT_FALSE(titled.back().contains("Title")) << titled.back().toStdString();
    EXPECT_TRUE(titled.back().contains("<blockquote><div class='tarnel-highlight tarnel-annotation"));

    // An excerpt with emphasis as question: masked on the front, whole in the body.
    Built masked = build({ { attr::kNotetitle, "T" }, { attr::kHighlightText, "a **secret** word" } }, 2);
    EXPECT_EQ(masked.front(),
        "<blockquote><div class='tarnel-question-left'  >a <strong>_____</strong> word</div></blockquote>");
    EXPECT_TRUE(masked.back().contains(">a <strong>secret</strong> word</div>"))
        << masked.back().toStdString();

    // Every comment block follows a note line, the first one too; a tag comment has its class.
    Built comments = build({ { attr::kNotetitle, "T" },
        { attr::kNotes,
            QVariantList { QVariantMap { { "type", "TextNote" }, { "text", "line one\r\nline two" } },
                QVariantMap { { "type", "TextNote" }, { "text", "#tag" } } } } });
    EXPECT_TRUE(comments.back().contains(
        "<div class='tarnel-noteblock'  ><div class='tarnel-noteline'></div>"
        "<div class='tarnel-textnote'  >line one<br/>line two</div>"
        "<div class='tarnel-noteline'></div><div class='tarnel-tagnote'  >#tag</div></div>"))
        << comments.back().toStdString();
}

TEST_F(CardHtml, PicturesAreWrittenOnceEachTimeTheyAreMetAndMaskedPicturesStayOut)
{
    addTopic(QStringLiteral("Cards"));
    const QString picture = addMedia(vltest::solidPng(QSize(20, 10), Qt::blue));
    const QVariantMap values { { attr::kNotetitle, "T" }, { attr::kHighlightText, "the words" },
        { attr::kHighlightPic, QVariantMap { { "paint", picture } } },
        { attr::kNotes,
            QVariantList { QVariantMap { { "type", "PaintNote" }, { "paint", picture },
                               { "multiquestionindices", "1" } },
                QVariantMap { { "type", "PaintNote" }, { "paint", "../../etc/passwd" } } } } };
    // Anki: the excerpt picture in the body, its text in the remarks; the masked picture and the
    // picture named by a path stay out.
    const Built anki = build(values);
    EXPECT_EQ(anki.media, QStringList({ picture + ".jpg" }));
    EXPECT_TRUE(QFile::exists(work + "/0")) << "Anki names the file by its number";
    EXPECT_TRUE(anki.back().contains("<img src='" + picture + ".jpg' />"));
    EXPECT_FALSE(anki.back().contains("the words"));
    EXPECT_EQ(anki.remarks(), "the words");
    EXPECT_FALSE(anki.html.contains("tarnel_paintbrush")) << "the picture with masks is not the question";
    EXPECT_FALSE(anki.html.contains("passwd"));
    // DEVONthink: both in the body, the file named by its name.
    const Built devon = build(values, 0, CardNoteHtml::Variant::Devon);
    EXPECT_TRUE(QFile::exists(work + "/" + picture + ".jpg"));
    EXPECT_TRUE(devon.html.contains("<img src='" + picture + ".jpg' />"));
    EXPECT_TRUE(devon.html.contains("the words"));
    EXPECT_FALSE(devon.html.contains(kUnit));
}

TEST_F(CardHtml, AFormulaCommentIsOnePictureAndARenderThatNeverAnswersIsGivenUp)
{
    addTopic(QStringLiteral("Cards"));
    const QString inner = addMedia(vltest::solidPng(QSize(8, 8), Qt::red));
    const QString html = "<p>x <span class=\"math-tex\">\\(x^2\\)</span> <en-media type=\"image/png\" hash=\""
        + inner + "\"/></p>";
    const Built built = build({ { attr::kNotetitle, "T" },
        { attr::kNotes,
            QVariantList { QVariantMap { { "type", "HtmlNote" }, { "html", html },
                { "medialst",
                    QVariantList { QVariantMap { { "type", "image/png" }, { "hash", inner } } } } } } } });
    const QString name
        = QString::fromLatin1(QCryptographicHash::hash(html.toUtf8(), QCryptographicHash::Md5).toHex())
        + ".jpg";
    EXPECT_TRUE(
        built.back().contains("<div class='tarnel-htmlnote'>\n<div><img src=\"" + name + "\"/></div></div>"))
        << built.back().toStdString();
    EXPECT_EQ(built.media, QStringList({ name, inner + ".jpg" })) << "its media list is entered all the same";
    EXPECT_FALSE(QFile::exists(work + "/0")) << "no picture came: no file";
}

TEST(CardSourceLabel, PlacesGiveThePageOrTheNodePosition)
{
    struct Case
    {
        QString startpos;
        QVariant page;
        QString label;
        const char *why;
    };
    const Case cases[] = {
        { "", 12, "<Book> - 12", "no position: the page" },
        { "10.5,20,30,40", 3, "<Book> - 3", "page coordinates: the page" },
        { "a|b|0.256", 7, "<Book> - 7:25", "a node path: page and position" },
        { "epubcfi(/6/4)", QVariant(), "", "neither: no label" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(CardNoteHtml::sourceLabel("Book", c.startpos, c.page), c.label);
    }
}

} // namespace
