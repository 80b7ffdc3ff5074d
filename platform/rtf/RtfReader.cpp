/*
 * Parses RTF in one pass into a QTextDocument. RtfReader::read clears the document, checks the
 * signature and runs a Parser, whose run() splits the bytes into braces, control words, control
 * symbols and text. A stack of GroupState gives each brace level its own destination and character
 * format. Text gathers in m_pendingText and coded bytes in m_pendingBytes; both have to be flushed
 * before a format, group or paragraph changes, because font, code page and format are looked up
 * only at the flush. The font and colour tables fill members that later runs refer to by index.
 */
#include "platform/rtf/RtfReader.h"

#include "platform/rtf/RtfCodePage.h"

#include <QColor>
#include <QHash>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QVector>

namespace rtf {

namespace {

enum class Dest {
    Text, // visible text
    FontTable, // {\fonttbl ...}
    ColorTable,
    Skip, // destinations whose text is not shown
};

// Character properties in force at one brace level. A font of -1 defers to the document's default
// font, 24 half-points are 12 points, and colour index 0 sets no colour.
struct CharState
{
    int font = -1;
    int halfPoints = 24;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int fg = 0;
    int bg = 0;
};

// The state of one brace level. It starts as a copy of the enclosing level and is dropped at the
// closing brace, which is how formatting set inside a group ends there.
struct GroupState
{
    Dest dest = Dest::Text;
    CharState chr;
    int unicodeSkip = 1;
};

struct FontEntry
{
    QString name;
    // 0 means the entry named no usable character set, and the document's default code page
    // applies.
    int codePage = 0;
};

class Parser
{
public:
    Parser(const QByteArray &data, qsizetype start, QTextDocument *doc)
        : m_data(data)
        , m_pos(start)
        , m_cursor(doc)
    {
    }

    void run();

private:
    // Tokens
    void controlWord(const QByteArray &word, bool hasParam, int param);
    void controlSymbol(char c);
    void text(char c);
    void openGroup();
    void closeGroup();

    void appendText(const QString &s);
    void flushBytes();
    void flushText();
    void newParagraph();
    void startPendingParagraph();
    void setAlignment(Qt::Alignment a);
    QTextCharFormat currentFormat() const;
    int currentCodePage() const;

    // Font table entries are built from the text of each entry up to ';'.
    void fontTableText(char c);
    void colorTableWord(const QByteArray &word, int param);

    // Held by reference, so the caller's bytes must outlive the parser.
    const QByteArray &m_data;
    qsizetype m_pos = 0;
    QTextCursor m_cursor;
    // Holds at least one entry at all times, since closeGroup keeps the bottom one; top() and
    // last() rely on that.
    QVector<GroupState> m_stack { GroupState {} };
    int m_skipDepth = 0; // groups opened past kMaxDepth: their content is ignored
    int m_defaultCodePage = 1252;
    int m_defaultFont = 0;
    QHash<int, FontEntry> m_fonts;
    // The font table entry being read, or -1 between entries.
    int m_fontEntryIndex = -1;
    QByteArray m_fontEntryName;
    QVector<QColor> m_colors;
    QColor m_pendingColor { 0, 0, 0 };
    // Tells an explicit black (\red0\green0\blue0) from an entry with no components.
    bool m_colorHasValue = false;
    QByteArray m_pendingBytes; // \'hh bytes, decoded together so multi-byte code pages work
    QString m_pendingText;
    int m_skipChars = 0; // characters still to skip after a \uN
    Qt::Alignment m_alignment = Qt::AlignLeft;
    bool m_blockStarted = false;
    // A paragraph mark ends its paragraph; the next one is opened only when content follows, so a
    // mark at the end of the document adds no empty paragraph.
    bool m_paragraphPending = false;
};

GroupState &top(QVector<GroupState> &s)
{
    return s.last();
}

int clampParam(long long v)
{
    if (v > 1'000'000)
        return 1'000'000;
    if (v < -1'000'000)
        return -1'000'000;
    return int(v);
}

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

void Parser::run()
{
    // Outside an edit block every insertion relayouts and re-indexes the document, which makes
    // reading quadratic in the number of runs; inside one the work is done once at the end.
    m_cursor.beginEditBlock();
    const qsizetype n = m_data.size();
    while (m_pos < n) {
        const char c = m_data[m_pos++];
        if (c == '{') {
            openGroup();
        } else if (c == '}') {
            closeGroup();
        } else if (c == '\\') {
            if (m_pos >= n)
                break;
            const char next = m_data[m_pos];
            if (isLetter(next)) {
                const qsizetype start = m_pos;
                // A word is cut at 32 letters; letters beyond that are read as ordinary text.
                while (m_pos < n && isLetter(m_data[m_pos]) && m_pos - start < 32)
                    ++m_pos;
                const QByteArray word = m_data.mid(start, m_pos - start);
                bool hasParam = false;
                bool negative = false;
                long long value = 0;
                // The minus belongs to the word only when a digit follows it; otherwise it stays
                // in the input as text.
                if (m_pos < n && m_data[m_pos] == '-' && m_pos + 1 < n && m_data[m_pos + 1] >= '0'
                    && m_data[m_pos + 1] <= '9') {
                    negative = true;
                    ++m_pos;
                }
                int digits = 0;
                while (m_pos < n && m_data[m_pos] >= '0' && m_data[m_pos] <= '9') {
                    // Digits past the twelfth are consumed but not added, so value stays below
                    // 10^12 and cannot overflow before clampParam sees it.
                    if (digits < 12)
                        value = value * 10 + (m_data[m_pos] - '0');
                    ++digits;
                    ++m_pos;
                    hasParam = true;
                }
                if (m_pos < n && m_data[m_pos] == ' ')
                    ++m_pos; // the delimiting space belongs to the control word
                controlWord(word, hasParam, clampParam(negative ? -value : value));
            } else if (next == '\'') {
                ++m_pos;
                // For \'e9, hi is 14 and lo is 9, which gives the byte 14 * 16 + 9 = 233. When
                // either digit is missing or wrong, only the \' is consumed and the rest is read
                // as usual.
                const int hi = m_pos < n ? hexValue(m_data[m_pos]) : -1;
                const int lo = m_pos + 1 < n ? hexValue(m_data[m_pos + 1]) : -1;
                if (hi >= 0 && lo >= 0) {
                    m_pos += 2;
                    if (m_skipChars > 0) {
                        --m_skipChars;
                    } else if (m_skipDepth == 0 && top(m_stack).dest == Dest::Text) {
                        flushText();
                        m_pendingBytes.append(char(hi * 16 + lo));
                    } else if (m_skipDepth == 0 && top(m_stack).dest == Dest::FontTable) {
                        // Names are collected as bytes, since they can be decoded only with the
                        // code page of their own entry.
                        fontTableText(char(hi * 16 + lo));
                    }
                }
            } else {
                ++m_pos;
                controlSymbol(next);
            }
        } else if (c == '\r' || c == '\n') {
            // Line ends in RTF source carry no meaning.
        } else {
            text(c);
        }
    }
    // Input may end without its closing braces; what was read up to then still reaches the
    // document.
    flushBytes();
    flushText();
    m_cursor.endEditBlock();
}

// Writes pending content with the outer group's format, then enters the new group. Beyond the
// depth limit only a counter grows: the bottom entry counts too, so 255 nested groups are stored
// and the 256th starts the skipping.
void Parser::openGroup()
{
    flushBytes();
    flushText();
    if (m_stack.size() >= RtfReader::kMaxDepth || m_skipDepth > 0) {
        ++m_skipDepth;
        return;
    }
    // The destination is inherited as well, so a group inside a skipped group is skipped too.
    GroupState g = top(m_stack);
    m_stack.append(g);
}

// Leaves the innermost group. The flush has to come before the pop, while the format and font that
// the pending content was read under are still on top of the stack.
void Parser::closeGroup()
{
    flushBytes();
    flushText();
    if (m_skipDepth > 0) {
        --m_skipDepth;
        return;
    }
    if (m_stack.size() <= 1)
        return; // an unbalanced '}' ends nothing
    const Dest closing = top(m_stack).dest;
    m_stack.removeLast();
    if (closing == Dest::FontTable && top(m_stack).dest != Dest::FontTable && m_fontEntryIndex >= 0) {
        // An entry that was not ended with ';' still names its font.
        fontTableText(';');
    }
    m_skipChars = 0;
}

// Applies one control word to the innermost group. The destination decides first: tables take
// their own words and skipped groups take none. In visible text the word then switches the
// destination, adds characters, or changes the format.
void Parser::controlWord(const QByteArray &word, bool hasParam, int param)
{
    if (m_skipDepth > 0)
        return;
    GroupState &g = top(m_stack);
    if (g.dest == Dest::ColorTable) {
        colorTableWord(word, param);
        return;
    }
    if (g.dest == Dest::FontTable) {
        if (word == "f") {
            // Opens an entry; the text up to ';' becomes its name. A negative number opens none,
            // because fontTableText and \fcharset ignore indices below 0.
            m_fontEntryIndex = param;
            m_fontEntryName.clear();
        } else if (word == "fcharset" && m_fontEntryIndex >= 0) {
            m_fonts[m_fontEntryIndex].codePage = RtfCodePage::codePageForCharset(param);
        }
        return;
    }
    if (g.dest == Dest::Skip)
        return; // nothing inside a skipped group, tables included, reaches the document
    if (word == "fonttbl") {
        g.dest = Dest::FontTable;
        return;
    }
    if (word == "colortbl") {
        g.dest = Dest::ColorTable;
        // A second colour table replaces the first instead of extending its indices.
        m_colors.clear();
        return;
    }
    static const QByteArray kSkipped[] = { "stylesheet", "info", "pict", "object", "header", "footer",
        "headerl", "headerr", "footerl", "footerr", "footnote", "fldinst", "themedata", "colorschememapping",
        "latentstyles", "datastore", "xmlnstbl", "listtable", "listoverridetable", "rsidtbl", "generator",
        "bkmkstart", "bkmkend", "nonshppict" };
    // Marking the current group is enough: its closing brace brings back the parent's destination.
    // Text of an unknown destination that is neither listed here nor marked with \* is shown.
    for (const auto &s : kSkipped) {
        if (word == s) {
            flushBytes();
            flushText();
            g.dest = Dest::Skip;
            return;
        }
    }
    CharState &chr = g.chr;
    // A bare \b switches on, as does \b1; \b0 switches off.
    const bool on = !hasParam || param != 0;
    if (word == "ansicpg") {
        if (param > 0)
            m_defaultCodePage = param;
    } else if (word == "deff") {
        m_defaultFont = param;
    } else if (word == "u") {
        flushBytes();
        // RTF writes code units above 32767 as negative 16-bit numbers: -3913 + 65536 = 61623,
        // which is U+F0B7. A value still out of range, such as -70000 + 65536 = -4464, becomes
        // U+FFFD.
        int unit = param < 0 ? param + 65536 : param;
        if (unit < 0 || unit > 0xFFFF)
            unit = QChar::ReplacementCharacter;
        m_pendingText.append(QChar(char16_t(unit)));
        m_skipChars = g.unicodeSkip;
        return; // the skip count must survive this token
    } else if (word == "uc") {
        g.unicodeSkip = qBound(0, param, 8);
    } else if (word == "par") {
        flushBytes();
        flushText();
        newParagraph();
    } else if (word == "line") {
        // U+2028 breaks the line inside the block, so the paragraph and its alignment go on.
        m_pendingText.append(QChar(QChar::LineSeparator));
    } else if (word == "tab") {
        m_pendingText.append(u'\t');
    } else if (word == "emdash") {
        m_pendingText.append(QChar(0x2014));
    } else if (word == "endash") {
        m_pendingText.append(QChar(0x2013));
    } else if (word == "bullet") {
        m_pendingText.append(QChar(0x2022));
    } else if (word == "lquote") {
        m_pendingText.append(QChar(0x2018));
    } else if (word == "rquote") {
        m_pendingText.append(QChar(0x2019));
    } else if (word == "ldblquote") {
        m_pendingText.append(QChar(0x201C));
    } else if (word == "rdblquote") {
        m_pendingText.append(QChar(0x201D));
    } else {
        // What was read so far belongs to the old format and must be inserted before any change
        // below. Unknown words also come here and change no format.
        flushBytes();
        flushText();
        if (word == "pard" || word == "ql" || word == "qc" || word == "qr" || word == "qj") {
            // Alignment is the one paragraph property tracked, so \pard has only that to reset.
            setAlignment(word == "qc" ? Qt::AlignHCenter
                    : word == "qr"    ? Qt::AlignRight
                    : word == "qj"    ? Qt::AlignJustify
                                      : Qt::AlignLeft);
        } else if (word == "plain") {
            chr = CharState {};
        } else if (word == "b") {
            chr.bold = on;
        } else if (word == "i") {
            chr.italic = on;
        } else if (word == "ul") {
            chr.underline = on;
        } else if (word == "ulnone") {
            chr.underline = false;
        } else if (word == "strike") {
            chr.strike = on;
        } else if (word == "fs") {
            // From 1 to 1638 points; zero and negative sizes end up at 1 point.
            chr.halfPoints = qBound(2, param, 3276);
        } else if (word == "f") {
            chr.font = param;
        } else if (word == "cf") {
            chr.fg = param;
        } else if (word == "chcbpat" || word == "cb" || word == "highlight") {
            chr.bg = param;
        }
    }
    m_skipChars = 0;
}

void Parser::controlSymbol(char c)
{
    if (m_skipDepth > 0)
        return;
    GroupState &g = top(m_stack);
    switch (c) {
    case '*':
        // An ignorable destination: anything we do not know of it is skipped, wherever it stands
        // (inside a font table entry its text would otherwise join the font's name).
        flushBytes();
        flushText();
        g.dest = Dest::Skip;
        return;
    case '\\':
    case '{':
    case '}':
        text(c);
        return;
    case '~':
        if (g.dest == Dest::Text)
            m_pendingText.append(QChar(QChar::Nbsp));
        return;
    case '_':
        if (g.dest == Dest::Text)
            m_pendingText.append(QChar(0x2011));
        return;
    case '-':
        return; // optional hyphen
    // A backslash before a line end works as \par. For "\r\n" the \r makes the paragraph, and
    // run() then drops the \n, so only one is made.
    case '\n':
    case '\r':
        if (g.dest == Dest::Text) {
            flushBytes();
            flushText();
            newParagraph();
        }
        return;
    default:
        return;
    }
}

void Parser::text(char c)
{
    if (m_skipDepth > 0)
        return;
    if (m_skipChars > 0) {
        --m_skipChars;
        return;
    }
    GroupState &g = top(m_stack);
    if (g.dest == Dest::FontTable) {
        fontTableText(c);
    } else if (g.dest == Dest::ColorTable) {
        if (c == ';') {
            // Each ';' closes one entry, even an empty one, so that positions match the indices in
            // \cfN. In "{\colortbl;\red255\green0\blue0;}" entry 0 is an invalid QColor and \cf1
            // is red.
            m_colors.append(m_colorHasValue ? m_pendingColor : QColor());
            m_pendingColor = QColor(0, 0, 0);
            m_colorHasValue = false;
        }
    } else if (g.dest == Dest::Text) {
        // A raw byte above ASCII has meaning only in the current code page, so it is held for
        // decoding like a \'hh byte.
        if (static_cast<unsigned char>(c) >= 0x80) {
            flushText();
            m_pendingBytes.append(c);
        } else {
            flushBytes();
            m_pendingText.append(QLatin1Char(c));
        }
    }
}

// Collects the name of the open entry and stores it at ';'. Setting the index back to -1 makes
// text between entries fall away until the next \f.
void Parser::fontTableText(char c)
{
    if (m_fontEntryIndex < 0)
        return;
    if (c == ';') {
        FontEntry &e = m_fonts[m_fontEntryIndex];
        // Decoding happens here, so \fcharset has to come before the ';' to have an effect on the
        // name.
        e.name = RtfCodePage::decode(m_fontEntryName.trimmed(), e.codePage ? e.codePage : m_defaultCodePage);
        m_fontEntryIndex = -1;
        m_fontEntryName.clear();
    } else if (m_fontEntryName.size() < 256) {
        m_fontEntryName.append(c);
    }
}

void Parser::colorTableWord(const QByteArray &word, int param)
{
    const int v = qBound(0, param, 255);
    if (word == "red") {
        m_pendingColor.setRed(v);
        m_colorHasValue = true;
    } else if (word == "green") {
        m_pendingColor.setGreen(v);
        m_colorHasValue = true;
    } else if (word == "blue") {
        m_pendingColor.setBlue(v);
        m_colorHasValue = true;
    }
}

// The current or default font's own code page wins; a font that is unknown or has none falls back
// to \ansicpg, or to 1252 when that was not given.
int Parser::currentCodePage() const
{
    const int font = m_stack.last().chr.font >= 0 ? m_stack.last().chr.font : m_defaultFont;
    const auto it = m_fonts.constFind(font);
    if (it != m_fonts.constEnd() && it->codePage != 0)
        return it->codePage;
    return m_defaultCodePage;
}

void Parser::flushBytes()
{
    if (m_pendingBytes.isEmpty())
        return;
    const QByteArray bytes = m_pendingBytes;
    m_pendingBytes.clear();
    appendText(RtfCodePage::decode(bytes, currentCodePage()));
}

void Parser::flushText()
{
    if (m_pendingText.isEmpty())
        return;
    const QString s = m_pendingText;
    m_pendingText.clear();
    appendText(s);
}

void Parser::appendText(const QString &text)
{
    // A lone surrogate from \uN would make the document invalid UTF-16; control characters other
    // than the tab carry nothing in rich text.
    QString clean;
    clean.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        // The units D83D DE00 pass together as one character; either of them alone becomes U+FFFD
        // below.
        if (ch.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            clean.append(ch);
            clean.append(text[++i]);
        } else if (ch.isSurrogate()) {
            clean.append(QChar(QChar::ReplacementCharacter));
        } else if (ch.unicode() >= 0x20 || ch == u'\t') {
            clean.append(ch);
        }
    }
    // This must come before a pending paragraph is opened, or a run of bare control characters
    // would leave an empty paragraph behind.
    if (clean.isEmpty())
        return;
    startPendingParagraph();
    // A cleared document already has its first block, so that block gets its format here instead
    // of being inserted.
    if (!m_blockStarted) {
        QTextBlockFormat bf;
        bf.setAlignment(m_alignment);
        m_cursor.setBlockFormat(bf);
        m_blockStarted = true;
    }
    m_cursor.insertText(clean, currentFormat());
}

// Paragraph properties in force when a paragraph ends are the ones it keeps, so a change applies
// to the paragraph being read.
void Parser::setAlignment(Qt::Alignment a)
{
    m_alignment = a;
    if (m_paragraphPending)
        return; // applies to the paragraph that opens next
    QTextBlockFormat bf;
    bf.setAlignment(a);
    m_cursor.mergeBlockFormat(bf);
}

// Ends the current paragraph but only notes that another may follow. For "a\par\par b" the first
// mark sets the flag, the second opens an empty block and sets it again, and "b" opens the third
// block, so blank paragraphs in the middle survive.
void Parser::newParagraph()
{
    startPendingParagraph();
    if (!m_blockStarted) {
        QTextBlockFormat bf;
        bf.setAlignment(m_alignment);
        m_cursor.setBlockFormat(bf);
        m_blockStarted = true;
    }
    m_paragraphPending = true;
}

// Opens the block promised by the last paragraph mark, if there is one. It takes the alignment in
// force now, so a \qc between the mark and the text applies to the new paragraph.
void Parser::startPendingParagraph()
{
    if (!m_paragraphPending)
        return;
    m_paragraphPending = false;
    QTextBlockFormat bf;
    bf.setAlignment(m_alignment);
    m_cursor.insertBlock(bf, currentFormat());
}

// Builds the format from the innermost group and the tables as they stand now. An unknown font
// leaves the family unset.
QTextCharFormat Parser::currentFormat() const
{
    const CharState &c = m_stack.last().chr;
    QTextCharFormat f;
    const int font = c.font >= 0 ? c.font : m_defaultFont;
    const auto it = m_fonts.constFind(font);
    if (it != m_fonts.constEnd() && !it->name.isEmpty())
        f.setFontFamilies({ it->name });
    f.setFontPointSize(c.halfPoints / 2.0);
    f.setFontWeight(c.bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(c.italic);
    f.setFontUnderline(c.underline);
    f.setFontStrikeOut(c.strike);
    // The index comes straight from the input, so it is checked against the table; 0, negative and
    // too large values set no colour.
    if (c.fg > 0 && c.fg < m_colors.size() && m_colors[c.fg].isValid())
        f.setForeground(m_colors[c.fg]);
    if (c.bg > 0 && c.bg < m_colors.size() && m_colors[c.bg].isValid())
        f.setBackground(m_colors[c.bg]);
    return f;
}

} // namespace

bool RtfReader::read(const QByteArray &data, QTextDocument *doc, QString *error)
{
    doc->clear();
    qsizetype start = 0;
    while (start < data.size()
        && (data[start] == ' ' || data[start] == '\n' || data[start] == '\r' || data[start] == '\t'))
        ++start;
    // Only the prefix is checked, and the version number after it is not looked at. Parsing starts
    // at this brace, so the outermost group lies above the parser's bottom stack entry.
    if (!data.mid(start, 5).startsWith("{\\rtf")) {
        if (error)
            *error = QStringLiteral("not RTF data");
        return false;
    }
    // Reading is no edit the user could undo; recording every run for undo would also double the
    // work and the memory of reading.
    const bool undo = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    Parser parser(data, start, doc);
    parser.run();
    doc->setUndoRedoEnabled(undo);
    return true;
}

} // namespace rtf
