/*
 * Checks how a selection is made, kept, repeated and cleared. A request, from one point or from a
 * range over pages, goes to the document's engine, and the model keeps the resulting pieces
 * together with the request. While a request stands, text comes from the engine's current
 * selection, which other users of the same document can move, so reselect has to run before the
 * text is read again. Pieces handed in directly carry no request, and their text is read from the
 * page area they cover. Each test opens its own two-page document and begins with a fresh model.
 */
#include "reader/SelectionModel.h"

#include "pdf/view/PdfObjCAPI.h"
#include "reader/NoteFixture.h"

#include <gtest/gtest.h>

using namespace vltest;

namespace {

// Page 1's first line, "Line 1 of page 1 says hello.", Times-Roman 14 on the baseline y 740 from
// x 72: the word "Line" lies over (80, 744).
const QPointF kOnLine(80, 744);
const QPointF kBare(450, 400);

class SelectionModelTest : public ::testing::Test
{
protected:
    PdfModel *pdf() const { return doc.bridge.handle; }

    OpenDocument doc { notePagesDocument(2) };
    SelectionModel model;
};

} // namespace

TEST_F(SelectionModelTest, APointSelectsTheWordThereElseASquareAroundIt)
{
    struct Case
    {
        const char *why;
        QPointF point;
        bool word;
        bool textMode;
        QString text;
    };
    const Case cases[] = {
        { "over a word, asked for one: the word", kOnLine, true, true, "Line" },
        { "over bare page, asked for a word: the square", kBare, true, false, QString() },
        { "over a word, asked for an area: the square", kOnLine, false, false, QString() },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        ASSERT_TRUE(model.selectAt(pdf(), 1, c.point, c.word, 5));
        ASSERT_TRUE(model.pieces().has_value());
        ASSERT_FALSE(model.pieces()->isEmpty());
        EXPECT_EQ(model.textMode(), c.textMode);
        if (c.textMode) {
            EXPECT_EQ(model.text(pdf(), true).trimmed(), c.text);
            EXPECT_EQ(model.request().kind, SelectionModel::Request::Kind::Word);
            EXPECT_EQ(model.request().wordPos, c.point);
            continue;
        }
        ASSERT_EQ(model.pieces()->size(), 1);
        const SelectionPiece &square = model.pieces()->first();
        EXPECT_EQ(square.pageNo, 1);
        // The 5 passed in is half the side: around (450, 400) the square covers x 445 to 455 and y
        // 395 to 405. It is normalized so that the order of its corners does not matter.
        EXPECT_EQ(square.rect.normalized(), QRectF(c.point - QPointF(5, 5), QSizeF(10, 10)));
        // The fallback is remembered as a range in area mode, even where a word was asked for.
        EXPECT_EQ(model.request().kind, SelectionModel::Request::Kind::Range);
        EXPECT_FALSE(model.request().textMode);
    }
}

// Valid pages are 1 and 2 here, and a range is refused when either of its ends lies outside, even
// if the other is valid. A refusal returns false and changes neither the pieces nor the mode.
TEST_F(SelectionModelTest, RequestsOutsideTheDocumentLeaveTheSelectionAsItIs)
{
    ASSERT_TRUE(model.selectAt(pdf(), 1, kOnLine, true, 5));
    // A copy, so that the later comparison is not between the model's pieces and themselves.
    const SelectionPieces word = *model.pieces();
    _PDF_Selection beyond { 1, kOnLine, 3, QPointF(100, 100) };
    _PDF_Selection before { 0, kOnLine, 1, QPointF(100, 100) };
    EXPECT_FALSE(model.selectAt(pdf(), 3, kOnLine, true, 5)) << "page 3 of 2";
    EXPECT_FALSE(model.selectAt(pdf(), 0, kOnLine, true, 5)) << "page 0";
    EXPECT_FALSE(model.select(pdf(), &beyond, true, true));
    EXPECT_FALSE(model.select(pdf(), &before, true, true));
    EXPECT_FALSE(model.select(nullptr, nullptr, true, true)) << "no document";
    EXPECT_FALSE(model.selectAt(nullptr, 1, kOnLine, true, 5)) << "no document";
    ASSERT_TRUE(model.pieces().has_value());
    EXPECT_EQ(*model.pieces(), word);
    EXPECT_TRUE(model.textMode());

    // A null request together with a document is a valid way to clear, unlike the null document
    // above, which is refused.
    EXPECT_TRUE(model.select(pdf(), nullptr, false, false)) << "no request clears";
    EXPECT_FALSE(model.pieces().has_value());
    EXPECT_TRUE(model.isEmpty());
    EXPECT_EQ(model.request().kind, SelectionModel::Request::Kind::None);
}

TEST_F(SelectionModelTest, ARequestAcrossPagesSelectsFromTheFirstPageToTheLast)
{
    // From page 1's second line to page 2's first: text pieces in reading order.
    _PDF_Selection across { 1, QPointF(72, 726), 2, QPointF(200, 744) };
    ASSERT_TRUE(model.select(pdf(), &across, true, false));
    ASSERT_TRUE(model.pieces().has_value());
    // A piece lies on a single page, so a range over two pages needs at least two.
    ASSERT_GE(model.pieces()->size(), 2);
    EXPECT_EQ(model.pieces()->first().pageNo, 1);
    EXPECT_EQ(model.pieces()->last().pageNo, 2);
    EXPECT_TRUE(model.textMode());
    const QString text = model.text(pdf(), false);
    EXPECT_TRUE(text.startsWith("Line 2 of page 1")) << text.toStdString();
    EXPECT_TRUE(text.contains("Line 1 of page 2")) << text.toStdString();
}

TEST_F(SelectionModelTest, ReselectingMakesTheEngineSelectTheRequestAgain)
{
    ASSERT_TRUE(model.selectAt(pdf(), 1, kOnLine, true, 5));
    // Something else selects in the same document: the engine's selection is its now.
    PdfObjCAPI(pdf()).selectWord(2, 225, kOnLine.y());
    EXPECT_NE(model.text(pdf(), false).trimmed(), "Line") << "the engine's selection moved on";
    model.reselect(pdf());
    EXPECT_EQ(model.text(pdf(), false).trimmed(), "Line");

    // Pieces handed in as they are have no request: reselecting leaves the engine alone, and
    // their text is read from under them.
    SelectionPiece firstLine { 1, QRectF(70, 736, 200, 16), {}, {} };
    model.setPieces({ firstLine }, false);
    EXPECT_EQ(model.request().kind, SelectionModel::Request::Kind::None);
    model.reselect(pdf());
    EXPECT_TRUE(model.text(pdf(), true).startsWith("Line 1 of page 1"))
        << model.text(pdf(), true).toStdString();
}
