/*
 * Rewrites a content stream in one pass into pieces divided at the marker fills. The scanner
 * yields tokens; split() gathers operands until an operator arrives, sorts it by kind, copies its
 * text to the current piece and records what a later piece must repeat. That record is a stack of
 * save levels, which a marker uses twice: to close the current piece and to open the next one in
 * the recorded state. Whatever can't be followed ends the whole split with nullopt, so no partial
 * list comes out.
 */
#include "platform/pdfkit/PdfContentSplitter.h"

#include <cmath>
#include <string_view>

namespace pdfkit {
namespace {

enum class Kind {
    Save, // q
    Restore, // Q
    State, // general graphics state, colour and text state: kept in the level's state
    Path, // path construction
    Clip, // W, W*: the path ends as a clip
    EndPath, // n: ends the path without painting
    PaintPath, // fills and strokes
    Paint, // XObjects and shadings
    BeginText,
    EndText,
    TextPosition,
    TextShow,
    Ignored, // marked points: no state, nothing drawn
    Unknown,
};

// Names are compared exactly, case included, since "w" and "W" are different operators. A name
// outside the table, such as "BI" or "BDC", comes back as Unknown, which makes split() give up.
Kind kindOf(std::string_view op)
{
    struct Entry
    {
        std::string_view op;
        Kind kind;
    };
    static constexpr Entry kTable[] = {
        { "q", Kind::Save },
        { "Q", Kind::Restore },
        { "cm", Kind::State },
        { "w", Kind::State },
        { "J", Kind::State },
        { "j", Kind::State },
        { "M", Kind::State },
        { "d", Kind::State },
        { "ri", Kind::State },
        { "i", Kind::State },
        { "gs", Kind::State },
        { "CS", Kind::State },
        { "cs", Kind::State },
        { "SC", Kind::State },
        { "SCN", Kind::State },
        { "sc", Kind::State },
        { "scn", Kind::State },
        { "G", Kind::State },
        { "g", Kind::State },
        { "RG", Kind::State },
        { "rg", Kind::State },
        { "K", Kind::State },
        { "k", Kind::State },
        { "Tc", Kind::State },
        { "Tw", Kind::State },
        { "Tz", Kind::State },
        { "TL", Kind::State },
        { "Tf", Kind::State },
        { "Tr", Kind::State },
        { "Ts", Kind::State },
        { "m", Kind::Path },
        { "l", Kind::Path },
        { "c", Kind::Path },
        { "v", Kind::Path },
        { "y", Kind::Path },
        { "h", Kind::Path },
        { "re", Kind::Path },
        { "W", Kind::Clip },
        { "W*", Kind::Clip },
        { "n", Kind::EndPath },
        { "S", Kind::PaintPath },
        { "s", Kind::PaintPath },
        { "f", Kind::PaintPath },
        { "F", Kind::PaintPath },
        { "f*", Kind::PaintPath },
        { "B", Kind::PaintPath },
        { "B*", Kind::PaintPath },
        { "b", Kind::PaintPath },
        { "b*", Kind::PaintPath },
        { "Do", Kind::Paint },
        { "sh", Kind::Paint },
        { "BT", Kind::BeginText },
        { "ET", Kind::EndText },
        { "Td", Kind::TextPosition },
        { "TD", Kind::TextPosition },
        { "Tm", Kind::TextPosition },
        { "T*", Kind::TextPosition },
        { "Tj", Kind::TextShow },
        { "TJ", Kind::TextShow },
        { "'", Kind::TextShow },
        { "\"", Kind::TextShow },
        { "MP", Kind::Ignored },
        { "DP", Kind::Ignored },
    };
    for (const Entry &e : kTable) {
        if (e.op == op)
            return e.kind;
    }
    return Kind::Unknown;
}

bool isSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

bool isDelimiter(char c)
{
    return isSpace(c) || c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{'
        || c == '}' || c == '/' || c == '%';
}

struct Token
{
    enum Type { End, Operand, Operator, Bad } type = End;
    // Offsets into the scanned text, half open: in "1 w" the operator has begin 2 and end 3.
    qsizetype begin = 0;
    qsizetype end = 0;
};

// The content stream's tokens, one at a time: operands (numbers, names, strings, array and
// dictionary brackets) and operators.
class Scanner
{
public:
    explicit Scanner(const QByteArray &text)
        : m_text(text)
    {
    }

    Token next()
    {
        const qsizetype n = m_text.size();
        const char *s = m_text.constData();
        while (m_pos < n) {
            if (isSpace(s[m_pos])) {
                ++m_pos;
            } else if (s[m_pos] == '%') {
                while (m_pos < n && s[m_pos] != '\n' && s[m_pos] != '\r')
                    ++m_pos;
            } else {
                break;
            }
        }
        Token t;
        t.begin = m_pos;
        if (m_pos >= n)
            return t;
        const char c = s[m_pos];
        t.type = Token::Operand;
        if (c == '(') {
            // Parentheses nest, and the token ends where the depth returns to 0: "(a(b)c)" is one
            // token. A backslash skips the character after it, so "\)" closes nothing.
            int depth = 0;
            for (; m_pos < n; ++m_pos) {
                if (s[m_pos] == '\\') {
                    ++m_pos;
                } else if (s[m_pos] == '(') {
                    ++depth;
                } else if (s[m_pos] == ')' && --depth == 0) {
                    break;
                }
            }
            if (m_pos >= n)
                t.type = Token::Bad;
            ++m_pos;
        } else if (c == '<' || c == '>') {
            // "<<" and ">>" are operands of their own, as are array brackets, so "[(A) -20 (B)]
            // TJ" has five operands before its operator. A single "<" starts a hex string that
            // runs to its ">".
            if (m_pos + 1 < n && s[m_pos + 1] == c) {
                m_pos += 2; // a dictionary bracket
            } else if (c == '>') {
                t.type = Token::Bad;
                ++m_pos;
            } else {
                while (m_pos < n && s[m_pos] != '>')
                    ++m_pos;
                if (m_pos >= n)
                    t.type = Token::Bad;
                ++m_pos;
            }
        } else if (c == '[' || c == ']' || c == '{' || c == '}') {
            ++m_pos;
        } else {
            ++m_pos; // a name's slash, or the first character of a number or an operator
            while (m_pos < n && !isDelimiter(s[m_pos]))
                ++m_pos;
            const std::string_view word(s + t.begin, size_t(m_pos - t.begin));
            const bool operand = c == '/' || c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9')
                || word == "true" || word == "false" || word == "null";
            if (!operand)
                t.type = Token::Operator;
        }
        // An unclosed string can push the position beyond the text, for instance when it ends in a
        // backslash; the clamp keeps the token inside.
        t.end = std::min(m_pos, n);
        return t;
    }

private:
    const QByteArray &m_text;
    qsizetype m_pos = 0;
};

} // namespace

PdfContentSplitter::PdfContentSplitter(const QRectF &marker)
    : m_marker(marker)
{
}

std::optional<std::vector<PdfContentSplitter::Piece>> PdfContentSplitter::split(
    const QByteArray &content) const
{
    // Every open save level, outermost first: the state set in it (operators and clips, for the
    // next piece's start), where its "q" stands in the piece being written, and whether anything
    // inside it is kept. A level closed without anything kept is taken out of the piece again:
    // its "q" .. "Q" changes nothing.
    struct Level
    {
        QByteArray state;
        qsizetype saveAt = 0;
        bool kept = false;
    };
    // Level 0 is the stream itself: it has no "q", so it is never closed or cut away, and the
    // closing loops stop at 1.
    std::vector<Level> levels(1);
    QByteArray path; // path construction not yet ended by painting, a clip or "n"
    QByteArray clipOp; // "W" or "W*" when the path ends as a clip
    bool inText = false;
    std::vector<Token> operands; // the current operator's
    bool markerPending = false; // a marker's "re", waiting for its fill

    std::vector<Piece> pieces;
    Piece piece;
    QByteArray &out = piece.content;
    auto keep = [&] { levels.back().kept = true; };
    auto paint = [&] {
        keep();
        piece.paints = true;
    };
    // Must run from the innermost level outwards: a kept level marks its parent kept, so a level
    // that is cut away holds no kept level. For "q 1 w Q" the piece is cut back to where the "q"
    // stood.
    auto closeLevel = [&](size_t i) {
        if (!levels[i].kept) {
            out.truncate(levels[i].saveAt);
            return;
        }
        out += "Q\n";
        levels[i - 1].kept = true;
    };
    // Closes the open levels in the finished piece and opens them again in the next. With marker 0
    // 0 10 10, "q 1 0 0 rg 5 5 20 20 re f 0 0 10 10 re f 30 30 5 5 re f Q" becomes "q 1 0 0 rg 5 5
    // 20 20 re f Q" and "q 1 0 0 rg 30 30 5 5 re f Q", line breaks aside.
    auto closePiece = [&] {
        const std::vector<Level> open = levels;
        for (size_t i = levels.size() - 1; i >= 1; --i)
            closeLevel(i);
        levels = open;
        pieces.push_back(std::move(piece));
        piece = Piece();
        out = levels[0].state;
        for (size_t i = 1; i < levels.size(); ++i) {
            // Offsets from the old piece mean nothing in the new one, and nothing in it is kept
            // yet, so a reopened level that stays unused is cut away again.
            levels[i].saveAt = out.size();
            levels[i].kept = false;
            out += "q\n" + levels[i].state;
        }
    };
    auto isMarker = [&] {
        // The numbers are compared as written, ignoring any "cm" in force, each within 0.01:
        // 99.995 passes for 100. An open path or text object rules a marker out, because a cut
        // there would split it in two.
        const double want[] = { m_marker.x(), m_marker.y(), m_marker.width(), m_marker.height() };
        if (operands.size() != 4 || !path.isEmpty() || !clipOp.isEmpty() || inText)
            return false;
        for (int i = 0; i < 4; ++i) {
            const Token &t = operands[size_t(i)];
            bool ok = false;
            const double value
                = QByteArray::fromRawData(content.constData() + t.begin, t.end - t.begin).toDouble(&ok);
            if (!ok || !(std::abs(value - want[i]) < 0.01))
                return false;
        }
        return true;
    };

    Scanner scanner(content);
    for (Token t = scanner.next(); t.type != Token::End; t = scanner.next()) {
        if (t.type == Token::Bad)
            return std::nullopt;
        if (t.type == Token::Operand) {
            operands.push_back(t);
            continue;
        }
        const qsizetype opBegin = operands.empty() ? t.begin : operands.front().begin;
        const QByteArray opText = content.mid(opBegin, t.end - opBegin) + '\n';
        const std::string_view op(content.constData() + t.begin, size_t(t.end - t.begin));
        const Kind kind = kindOf(op);

        // The marker's "re" was held back from the piece, so only a plain "f" may follow; any
        // other operator would act on a path that is not there.
        if (markerPending) {
            if (op != "f")
                return std::nullopt;
            markerPending = false;
            operands.clear();
            closePiece();
            continue;
        }
        if (kind == Kind::Path && op == "re" && isMarker()) {
            markerPending = true;
            operands.clear();
            continue;
        }

        switch (kind) {
        case Kind::Save:
            levels.push_back(Level { QByteArray(), out.size(), false });
            out += opText;
            break;
        case Kind::Restore:
            if (levels.size() == 1)
                return std::nullopt;
            closeLevel(levels.size() - 1);
            levels.pop_back();
            break;
        case Kind::State:
            // Recorded for later pieces but not marked as kept: a level that only sets state has
            // no effect after its "Q".
            levels.back().state += opText;
            out += opText;
            break;
        case Kind::Path:
            path += opText;
            out += opText;
            break;
        case Kind::Clip:
            clipOp = opText;
            out += opText;
            break;
        case Kind::EndPath:
        case Kind::PaintPath:
            if (kind == Kind::PaintPath)
                paint();
            // The clip joins the state in sequence with any "cm", so it is replayed under the same
            // transform. It ends in "n" even when the path was painted: "0 0 50 50 re W f" is
            // recorded as "0 0 50 50 re W n", and later pieces clip without painting again.
            if (!clipOp.isEmpty())
                levels.back().state += path + clipOp + "n\n";
            path.clear();
            clipOp.clear();
            out += opText;
            break;
        case Kind::Paint:
        case Kind::TextShow:
            if (kind == Kind::TextShow && !inText)
                return std::nullopt;
            paint();
            out += opText;
            break;
        case Kind::BeginText:
        case Kind::EndText:
            if (inText == (kind == Kind::BeginText))
                return std::nullopt;
            inText = kind == Kind::BeginText;
            // Keeps the level although nothing is painted yet, so cutting a level away can't take
            // a "BT" and leave its "ET" behind.
            keep();
            out += opText;
            break;
        case Kind::TextPosition:
            if (!inText)
                return std::nullopt;
            out += opText;
            break;
        case Kind::Ignored:
            keep();
            out += opText;
            break;
        case Kind::Unknown:
            return std::nullopt; // inline images, marked content and anything else
        }
        operands.clear();
    }
    // Levels still open are closed below, but a half-finished operator, path, text object or
    // marker can't be completed.
    if (markerPending || !operands.empty() || !path.isEmpty() || inText)
        return std::nullopt;
    for (size_t i = levels.size() - 1; i >= 1; --i)
        closeLevel(i);
    // What follows the last marker is a piece even when empty, so empty content gives one piece
    // that paints nothing.
    pieces.push_back(std::move(piece));
    return pieces;
}

} // namespace pdfkit
