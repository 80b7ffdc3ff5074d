// The hot-word label: what it shows for plain, attributed and label-mode texts, and the parts of
// its interface that callers rely on (no tap reports, copy, sizing).
#include "base/views/STTweetLabel.h"
#include "platform/pasteboard/Pasteboard.h"

#include <gtest/gtest.h>

using namespace ui;

// The label shows rich text when it found hot words or was given a rich source. Label mode turns
// the search off, so there only the source decides.
TEST(STTweetLabel, WhatItShows)
{
    struct Case
    {
        const char *why;
        bool labelMode;
        bool attributedSource;
        QString text;
        // What is expected after the text is set: whether the label holds attributed text, and how
        // many hot words it lists.
        bool showsAttributed;
        int hotWords;
    };
    const Case cases[] = {
        { "hot words make the shown text rich", false, false, "see #tag and @me", true, 2 },
        { "no hot words and no rich source: plain text", false, false, "plain words", false, 0 },
        { "a rich source is shown rich even without hot words", false, true, "plain words", true, 0 },
        { "label mode finds nothing and shows plain text", true, false, "see #tag", false, 0 },
        { "label mode keeps a rich source's own look", true, true, "see #tag", true, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        auto label = std::make_shared<STTweetLabel>(QRectF(0, 0, 300, 100), c.labelMode);
        TextAttributes own;
        own.foregroundColor = QColor(Qt::darkGreen);
        if (c.attributedSource)
            label->setAttributedText(AttributedString(c.text, own));
        else
            label->setText(c.text);
        EXPECT_EQ(label->hotWordsList().size(), c.hotWords);
        EXPECT_EQ(label->hasAttributedText(), c.showsAttributed);
        // The characters stay unchanged whichever way the text was set and however it is shown.
        EXPECT_EQ(label->text(), c.text);
        // Index 4 is the # of "see #tag", which would take the hashtag colour if hot words were
        // searched for. In label mode it must keep the source's green.
        if (c.attributedSource && c.labelMode) {
            EXPECT_EQ(label->attributedText().attributesAt(4).foregroundColor, QColor(Qt::darkGreen));
        }
    }
}

// The indexes fall inside the words: 3 is the t of #tag, 8 the m of @me, and 0 the plain a. A
// handle is red by default, and plain text takes the label's text colour.
TEST(STTweetLabel, HotWordsTakeTheirKindsColours)
{
    auto label = std::make_shared<STTweetLabel>(QRectF(0, 0, 300, 100));
    label->setText("a #tag @me http://x.com/p");
    const AttributedString shown = label->attributedText();
    EXPECT_EQ(
        shown.attributesAt(3).foregroundColor, label->attributesForHotWord(HotWordHashtag)->foregroundColor);
    EXPECT_EQ(shown.attributesAt(8).foregroundColor, QColor(Qt::red));
    EXPECT_EQ(shown.attributesAt(0).foregroundColor, label->textColor());
    // A number that names no kind of hot word gives an empty optional, so callers must check
    // before dereferencing.
    EXPECT_FALSE(label->attributesForHotWord(5).has_value());
}

// Setting the colour does not rebuild the text already shown. The new colour appears once
// something else rebuilds it, here a change of the valid protocols.
TEST(STTweetLabel, TextColourWaitsForTheNextChange)
{
    auto label = std::make_shared<STTweetLabel>(QRectF(0, 0, 300, 100));
    label->setText("x #tag");
    const QColor before = *label->attributedText().attributesAt(0).foregroundColor;
    label->setTextColor(Qt::blue);
    EXPECT_EQ(label->attributedText().attributesAt(0).foregroundColor, before);
    label->setValidProtocols({ "http" });
    EXPECT_EQ(label->attributedText().attributesAt(0).foregroundColor, QColor(Qt::blue));
}

TEST(STTweetLabel, TapsAreNeverReportedAndCopyIsEmpty)
{
    auto label = std::make_shared<STTweetLabel>(QRectF(0, 0, 300, 100));
    label->setText("#tag http://x.com/p");
    int calls = 0;
    label->setDetectionBlock([&](int, const QString &, const QString &, int, int) { ++calls; });
    // Interaction follows the detection block: setting one turns it on and setting null turns it
    // off, even though the block is never called.
    EXPECT_TRUE(label->isUserInteractionEnabled());
    // The points cover the start of the text, a spot near it and the far corner of the frame.
    for (QPointF p : { QPointF(1, 1), QPointF(20, 10), QPointF(299, 99) })
        EXPECT_FALSE(label->tapAtPoint(p));
    EXPECT_EQ(calls, 0);
    label->setDetectionBlock(nullptr);
    EXPECT_FALSE(label->isUserInteractionEnabled());

    EXPECT_TRUE(label->canPerformAction(actions::kCopy, nullptr));
    EXPECT_FALSE(label->canPerformAction(actions::kPaste, nullptr));
    // Something known is put on the pasteboard first, so that the check can tell copying an empty
    // string from not touching the pasteboard at all. A null and an empty QString compare equal
    // here.
    Pasteboard::generalPasteboard()->setString("before");
    label->copy(nullptr);
    EXPECT_EQ(Pasteboard::generalPasteboard()->string(), QString());
}

TEST(STTweetLabel, SuggestedSize)
{
    auto label = std::make_shared<STTweetLabel>(QRectF(0, 0, 300, 100));
    // Without a text the suggested size is zero in both directions, not one empty line high.
    EXPECT_EQ(label->suggestedFrameSizeToFitEntireStringConstraintedToWidth(200), QSizeF(0, 0));
    label->setText("one two three four five six seven eight nine ten eleven twelve");
    const QSizeF narrow = label->suggestedFrameSizeToFitEntireStringConstraintedToWidth(80);
    // At 2000 points the twelve words have ample room, which gives a height to compare the wrapped
    // text with. Comparing the two heights avoids relying on exact font measures.
    const QSizeF wide = label->suggestedFrameSizeToFitEntireStringConstraintedToWidth(2000);
    EXPECT_LE(narrow.width(), 80);
    EXPECT_GT(narrow.height(), wide.height()) << "a narrow width wraps to more lines";
}
