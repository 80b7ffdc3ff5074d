/*
 * Checks that RTF bytes become the expected text, formats and paragraphs of a QTextDocument, and
 * that a document written as RTF reads back the same. Reader tests feed in literal RTF, often from
 * a table of cases, and inspect the result through two helpers, one for the whole text and one for
 * the format of a single character. Writer tests build a document with a cursor, write it, check
 * the bytes and read them into a second document for comparison. Positions count characters of the
 * plain text, so some tests check that text before looking at formats.
 */
#include "platform/rtf/RtfReader.h"
#include "platform/rtf/RtfWriter.h"
#include "support/QtPrinters.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>
#include <random>

using rtf::RtfReader;
using rtf::RtfWriter;

namespace {

// A refused input is reported here but does not stop the caller, which still gets whatever text
// the document then holds.
QString plain(const QByteArray &rtfData)
{
    QTextDocument doc;
    EXPECT_TRUE(RtfReader::read(rtfData, &doc));
    return doc.toPlainText();
}

// Takes a zero-based character position.
QTextCharFormat formatAt(const QTextDocument &doc, int position)
{
    // The cursor constructor wants a non-const document; the cast is harmless because the cursor
    // is used to look, not to edit.
    QTextCursor c(const_cast<QTextDocument *>(&doc));
    // QTextCursor::charFormat() describes the character before the cursor, so the cursor goes one
    // past the wanted one: position 0 needs the cursor at 1. A position past the end would leave
    // the cursor where it was, at the start.
    c.setPosition(position + 1);
    return c.charFormat();
}

} // namespace

TEST(RtfReader, ReadsTextOfTheSupportedSubset)
{
    struct Case
    {
        const char *rtf;
        QString text;
        // Shown with a failure through SCOPED_TRACE, as the RTF itself is hard to tell apart in a
        // log.
        const char *why;
    } const kCases[] = {
        { "{\\rtf1 Hello}", "Hello", "plain text" },
        { "  \n{\\rtf1 x}", "x", "leading white space before the group" },
        { "{\\rtf1 a\\par b}", "a\nb", "paragraphs" },
        { "{\\rtf1 a\\line b\\tab c}", "a\nb\tc", "line and tab" },
        { "{\\rtf1 \\{x\\}\\\\}", "{x}\\", "escaped braces and backslash" },
        { "{\\rtf1 caf\\'e9}", QString::fromUtf8("caf\xC3\xA9"), "default Windows-1252 byte" },
        { "{\\rtf1\\ansi\\ansicpg936 \\'d6\\'d0}", QString::fromUtf8("\xE4\xB8\xAD"),
            "GBK pair decoded together" },
        { "{\\rtf1{\\fonttbl{\\f1\\fcharset134 SimSun;}}\\f1 \\'d6\\'d0}", QString::fromUtf8("\xE4\xB8\xAD"),
            "code page from the font's character set" },
        { "{\\rtf1 \\u20013?x}", QString::fromUtf8("\xE4\xB8\xAD") + "x",
            "unicode escape skips one fallback" },
        { "{\\rtf1\\uc2 \\u-3913\\'3f\\'3fy}", QString(QChar(char16_t(61623))) + "y",
            "negative unicode value, two fallback bytes" },
        { "{\\rtf1 \\u55357?\\u56832?}", QString::fromUtf8("\xF0\x9F\x98\x80"), "surrogate pair" },
        { "{\\rtf1 \\u55357?x}", QString(QChar(QChar::ReplacementCharacter)) + "x",
            "lone surrogate replaced" },
        { "{\\rtf1{\\*\\generator Writer;}{\\info{\\title T}}{\\pict 0a0b}shown}", "shown",
            "ignorable and skipped destinations" },
        { "{\\rtf1 a}}}b{", "ab", "unbalanced braces" },
        { "{\\rtf1 x\\fs99999999999999999999 y}", "xy", "huge parameter" },
        { "{\\rtf1 \\'zz\\'4", "zz4", "broken hex escapes read as text" },
        { "{\\rtf1 a\x01\x1f\\u7?b}", "ab", "control characters dropped" },
        { "{\\rtf1\\ldblquote q\\rdblquote}", QString::fromUtf8("\xE2\x80\x9Cq\xE2\x80\x9D"),
            "typographic quotes" },
        { "{\\rtf1 a\\par}", "a", "a final paragraph mark ends its paragraph and opens none" },
        { "{\\rtf1 a\\par }\r\n", "a", "the same with white space after the mark" },
        { "{\\rtf1 a\\par\\pard\\qc}", "a", "paragraph properties after the last mark open nothing" },
        { "{\\rtf1 a\\par\\par}", "a\n", "two marks end two paragraphs, the second empty" },
        { "{\\rtf1 \\par}", "", "one empty paragraph" },
        { "{\\rtf1 {a\\par}b\\par}", "a\nb", "a mark inside a group" },
        { "{\\rtf1 a\\\n}", "a", "an escaped line end is a paragraph mark too" },
        { "{\\rtf1{\\*\\foo{\\colortbl;\\red1;}x}y}", "y", "a table word inside a skipped group" },
    };
    // Rows are independent and checked with EXPECT, so one failing row does not hide the rest.
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(plain(c.rtf), c.text);
    }
}

// The inputs cover nothing at all, plain text, a group whose first word is close to \rtf, and
// another markup language.
TEST(RtfReader, RefusesDataThatIsNotRtf)
{
    for (const char *data : { "", "hello", "{\\rtx1}", "<html>" }) {
        SCOPED_TRACE(data);
        QTextDocument doc;
        // Old content makes the emptiness check below mean something: a refused read must clear
        // the document, not leave it as it was.
        doc.setPlainText("old");
        QString error;
        EXPECT_FALSE(RtfReader::read(data, &doc, &error));
        EXPECT_TRUE(doc.isEmpty());
        EXPECT_FALSE(error.isEmpty());
    }
}

// The text nXnBN puts the styled group at position 1 and the \b ... \b0 pair at 3 and 4, so both
// ways of ending a format are covered: closing the group and switching the property off.
TEST(RtfReader, AppliesCharacterFormatsScopedToGroups)
{
    QTextDocument doc;
    ASSERT_TRUE(RtfReader::read("{\\rtf1{\\fonttbl{\\f0 Times;}{\\f1 Courier;}}"
                                "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
                                "n{\\b\\i\\ul\\strike\\f1\\fs40\\cf1\\cb2 X}n\\b B\\b0 N}",
        &doc));
    // Fatal, because the positions used below point at the wrong characters if the text differs.
    ASSERT_EQ(doc.toPlainText(), "nXnBN");
    const QTextCharFormat n = formatAt(doc, 0);
    EXPECT_NE(n.fontWeight(), QFont::Bold);
    // No \f word precedes this character, so it shows that font 0 applies without being selected.
    EXPECT_EQ(n.fontFamilies().toStringList().value(0), "Times");
    const QTextCharFormat x = formatAt(doc, 1);
    EXPECT_EQ(x.fontWeight(), QFont::Bold);
    EXPECT_TRUE(x.fontItalic());
    EXPECT_TRUE(x.fontUnderline());
    EXPECT_TRUE(x.fontStrikeOut());
    // \fs counts half points: 40 / 2 = 20.
    EXPECT_EQ(x.fontPointSize(), 20.0);
    EXPECT_EQ(x.fontFamilies().toStringList().value(0), "Courier");
    // The lone semicolon opening the colour table is entry 0, which makes red entry 1 and blue
    // entry 2.
    EXPECT_EQ(x.foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(x.background().color(), QColor(0, 0, 255));
    EXPECT_FALSE(formatAt(doc, 2).fontItalic()) << "group end restores the outer state";
    EXPECT_EQ(formatAt(doc, 3).fontWeight(), QFont::Bold);
    EXPECT_NE(formatAt(doc, 4).fontWeight(), QFont::Bold);
}

// \pard resets the paragraph before each new alignment word. The last paragraph has no \par and
// still has to come out as a block of its own.
TEST(RtfReader, ReadsParagraphAlignment)
{
    QTextDocument doc;
    ASSERT_TRUE(RtfReader::read("{\\rtf1\\pard\\qc mid\\par\\pard\\qr right\\par\\pard left}", &doc));
    QTextBlock b = doc.begin();
    // Alignment is a set of flags, so the wanted bit is tested instead of comparing the whole
    // value.
    EXPECT_TRUE(b.blockFormat().alignment() & Qt::AlignHCenter);
    b = b.next();
    EXPECT_TRUE(b.blockFormat().alignment() & Qt::AlignRight);
    b = b.next();
    EXPECT_TRUE(b.blockFormat().alignment() & Qt::AlignLeft);
}

TEST(RtfWriter, RoundTripsTextAndFormats)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    bold.setFontFamilies({ "Courier" });
    bold.setFontPointSize(18);
    bold.setForeground(QColor(10, 20, 30));
    // Braces and a backslash need escaping, the accented letter and the Chinese character lie
    // outside ASCII, and the last character needs a surrogate pair in UTF-16.
    c.insertText(QString::fromUtf8("{a\\b} caf\xC3\xA9 \xE4\xB8\xAD\xF0\x9F\x98\x80"), bold);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    c.insertBlock(centred);
    QTextCharFormat italic;
    italic.setFontItalic(true);
    italic.setFontStrikeOut(true);
    c.insertText("tab\there", italic);

    const QByteArray data = RtfWriter::write(doc);
    // The cast matters where char is signed: a byte such as 0xE9 would be negative there and pass
    // the comparison.
    for (char ch : data)
        ASSERT_LT(static_cast<unsigned char>(ch), 0x80) << "output is 7-bit";

    QTextDocument back;
    ASSERT_TRUE(RtfReader::read(data, &back));
    EXPECT_EQ(back.toPlainText(), doc.toPlainText());
    const QTextCharFormat f = formatAt(back, 0);
    EXPECT_EQ(f.fontWeight(), QFont::Bold);
    EXPECT_EQ(f.fontFamilies().toStringList().value(0), "Courier");
    EXPECT_EQ(f.fontPointSize(), 18.0);
    EXPECT_EQ(f.foreground().color(), QColor(10, 20, 30));
    EXPECT_TRUE(back.begin().next().blockFormat().alignment() & Qt::AlignHCenter);
    // A block's position is the document position of its first character, which is what formatAt
    // expects.
    const int second = back.begin().next().position();
    EXPECT_TRUE(formatAt(back, second).fontItalic());
    EXPECT_TRUE(formatAt(back, second).fontStrikeOut());
}

TEST(RtfReader, SurvivesHostileInput)
{
    // Deep nesting, long control words and many groups read in linear time without crashing.
    const QByteArray deep = "{\\rtf1 " + QByteArray(200000, '{') + "x" + QByteArray(200000, '}');
    // The read succeeds, yet the x inside 200000 nested groups is dropped: text at that depth is
    // given up while the input is still accepted.
    EXPECT_EQ(plain(deep), "");
    const QByteArray longWord = "{\\rtf1 \\" + QByteArray(100000, 'a') + " y}";
    // The exact text is left open here; what counts is that the read succeeds and returns.
    EXPECT_FALSE(plain(longWord).isNull());

    // Mutations of a realistic document: no crash, and the writer's output reads back the same.
    const QByteArray seed = "{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fcharset134 SimSun;}}"
                            "{\\colortbl;\\red1\\green2\\blue3;}\\f0\\b\\cf1 \\'d6\\'d0\\u20013?{\\*\\x y}"
                            "\\par\\qc z\\line\\tab}";
    // A fixed seed gives the same mutations on each run, so a failure can be repeated.
    std::mt19937 rng(12345);
    for (int i = 0; i < 3000; ++i) {
        QByteArray m = seed;
        const int edits = 1 + int(rng() % 8);
        for (int e = 0; e < edits; ++e) {
            // Needs a non-empty array, since a remainder by zero is undefined; the refill after
            // each edit keeps that true for the next one.
            const int pos = int(rng() % m.size());
            switch (rng() % 3) {
            case 0:
                m[pos] = char(rng() % 256);
                break;
            case 1:
                // Removes one to four bytes; QByteArray stops at the end when fewer are left.
                m.remove(pos, 1 + int(rng() % 4));
                break;
            default:
                m.insert(pos, char(rng() % 256));
                break;
            }
            if (m.isEmpty())
                m = "{";
        }
        QTextDocument doc;
        // Mutations may ruin the header, and a refusal is then a valid outcome. For accepted ones
        // the comparison is between the first reading and its round trip, as the right text of a
        // damaged input is not known.
        if (RtfReader::read(m, &doc)) {
            QTextDocument again;
            ASSERT_TRUE(RtfReader::read(RtfWriter::write(doc), &again));
            ASSERT_EQ(again.toPlainText(), doc.toPlainText()) << m.toStdString();
        }
    }
}

// Groups starting with \* may sit before, after or between the parts of a table entry. Their
// contents must neither join the font name nor end the entry.
TEST(RtfReader, IgnorableGroupsInsideTablesAreSkipped)
{
    struct Case
    {
        const char *fontTable;
        const char *name;
        const char *why;
    } const kCases[] = {
        { "{\\f0 Arial;}", "Arial", "plain entry" },
        { "{\\f0 Arial{\\*\\falt Helvetica};}", "Arial", "alternative name after the name" },
        { "{\\f0\\froman{\\*\\panose 02020603050405020304}Times New Roman;}", "Times New Roman",
            "panose digits before the name" },
        { "{\\f0{\\*\\falt A}{\\*\\panose 00}{\\*\\fname F}Gill Sans;}", "Gill Sans",
            "several in one entry" },
        { "{\\f0 Arial{\\*\\falt {Help}etica}}", "Arial", "nested groups, entry ended by its group" },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        QTextDocument doc;
        // Selecting \f0 ties the character to the entry under test, so its family shows which name
        // was stored.
        ASSERT_TRUE(RtfReader::read(QByteArray("{\\rtf1{\\fonttbl") + c.fontTable + "}\\f0 x}", &doc));
        EXPECT_EQ(doc.toPlainText(), "x");
        EXPECT_EQ(formatAt(doc, 0).fontFamilies().toStringList().value(0), QString::fromUtf8(c.name));
    }

    QTextDocument doc;
    ASSERT_TRUE(
        RtfReader::read("{\\rtf1{\\colortbl;\\red255\\green0\\blue0;{\\*\\x \\red9;}\\red0\\green0\\blue255;}"
                        "\\cf2 x}",
            &doc));
    // Entry 2 is blue when the inner group is skipped. Were its semicolon counted, entry 2 would
    // come from \red9 and blue would move to 3.
    EXPECT_EQ(formatAt(doc, 0).foreground().color(), QColor(0, 0, 255))
        << "an ignorable group in the colour table ends no entry";
}

// Each word takes a colour table index; 2 is the second colour after the empty entry 0, here 40,
// 50, 60.
TEST(RtfReader, ReadsBothBackgroundColourWords)
{
    struct Case
    {
        const char *word;
        const char *why;
    } const kCases[] = {
        { "\\chcbpat2", "shading pattern colour, written by current word processors" },
        { "\\cb2", "the older background word" },
        { "\\highlight2", "highlighting" },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        QTextDocument doc;
        ASSERT_TRUE(
            RtfReader::read(QByteArray("{\\rtf1{\\colortbl;\\red1\\green2\\blue3;\\red40\\green50\\blue60;}"
                                       "a{")
                    + c.word + " b}}",
                &doc));
        // The space after the word is its delimiter and not text, so the b is at position 1.
        EXPECT_EQ(formatAt(doc, 1).background().color(), QColor(40, 50, 60));
        // The character before the group must have no brush at all, not merely another colour.
        EXPECT_EQ(formatAt(doc, 0).background().style(), Qt::NoBrush);
    }
}

TEST(RtfWriter, WritesBackgroundsAsShadingAndParagraphMarksAfterEveryParagraph)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat shaded;
    shaded.setBackground(QColor(200, 100, 50));
    c.insertText("bg", shaded);
    const QByteArray data = RtfWriter::write(doc);
    // Both background words are written with the same index, 1 being the first colour after the
    // default entry.
    EXPECT_TRUE(data.contains("\\chcbpat1\\cb1 ")) << data.toStdString();
    EXPECT_TRUE(data.endsWith("\\par\n}")) << data.toStdString();

    // Documents whose last paragraphs are empty keep them through a round trip.
    for (const QString &text : { QString("a"), QString("a\n"), QString("\n\n"), QString() }) {
        SCOPED_TRACE(text.toStdString());
        QTextDocument plainDoc;
        plainDoc.setPlainText(text);
        QTextDocument back;
        ASSERT_TRUE(RtfReader::read(RtfWriter::write(plainDoc), &back));
        EXPECT_EQ(back.toPlainText(), text);
        // Text alone cannot vouch for the paragraphs, so blocks are counted too: "a\n" has two
        // blocks, is written with two marks and must come back as two, without a third opened by
        // the last mark.
        EXPECT_EQ(back.blockCount(), plainDoc.blockCount());
    }

    QTextDocument back;
    ASSERT_TRUE(RtfReader::read(data, &back));
    EXPECT_EQ(formatAt(back, 0).background().color(), QColor(200, 100, 50));
}

TEST(RtfReader, ManySmallRunsReachTheDocumentInAsManyChangesAsOneRunAndLeaveNoUndoSteps)
{
    // Alternating styled runs over a few paragraphs, the shape that made reading quadratic: every
    // run told the document of its own change, and each change relayouts and re-indexes all that
    // was read so far; every run was also recorded for undo. Read as one change, the document's
    // layout runs as often for two thousand runs as for one (the time reading takes is measured
    // against plain text in bench_rtf).
    const auto runs = [](int paragraphs, int runsPerParagraph) {
        // Each run adds four characters, abcd, with bold on the a and italic on the c.
        QByteArray body;
        for (int p = 0; p < paragraphs; ++p) {
            for (int r = 0; r < runsPerParagraph; ++r)
                body += "\\b a\\b0 b\\i c\\i0 d";
            body += "\\par ";
        }
        return "{\\rtf1 " + body + "}";
    };
    const auto changesOfReading = [](const QByteArray &data, QTextDocument *doc) {
        doc->documentLayout(); // as a view showing the text would have it
        int changes = 0;
        QObject::connect(doc, &QTextDocument::contentsChange, [&changes](int, int, int) { ++changes; });
        EXPECT_TRUE(RtfReader::read(data, doc));
        return changes;
    };
    QTextDocument one;
    // The single run serves as the baseline, so no fixed number of change signals is built into
    // the test.
    const int changesOfOneRun = changesOfReading(runs(1, 1), &one);
    ASSERT_EQ(one.toPlainText(), "abcd");

    constexpr int kParagraphs = 8;
    constexpr int kRunsPerParagraph = 250;
    QTextDocument many;
    const int changesOfManyRuns = changesOfReading(runs(kParagraphs, kRunsPerParagraph), &many);
    EXPECT_EQ(many.blockCount(), kParagraphs);
    // Each paragraph holds 250 * 4 = 1000 characters plus a separator that the last one lacks: 8 *
    // 1001 - 1 = 8007.
    EXPECT_EQ(many.toPlainText().size(), kParagraphs * (kRunsPerParagraph * 4 + 1) - 1);
    EXPECT_TRUE(formatAt(many, 0).font().bold());
    EXPECT_TRUE(formatAt(many, 2).font().italic());
    EXPECT_EQ(changesOfManyRuns, changesOfOneRun)
        << "the layout runs once for the whole reading, not once per run";
    EXPECT_EQ(many.availableUndoSteps(), 0) << "reading is no edit the user could undo";
    // An empty undo stack could also mean that undo was left switched off, so this is checked
    // separately.
    EXPECT_TRUE(many.isUndoRedoEnabled()) << "the document records the user's own edits again";
}
