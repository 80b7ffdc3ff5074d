/*
 * Evaluates the text operators once for both callers: match serves C++ code, and sqlText wraps the
 * same matchFolded for SQL queries. Both sides are folded with the same options first and compared
 * afterwards, so the operators themselves know nothing of case or diacritics. In SQL the folded
 * right-hand side is cached with the statement, which saves folding it again for each row.
 */
#include "platform/store/TextMatch.h"

#include "platform/store/AttributeValues.h"

#include <sqlite3.h>

namespace store::textmatch {

namespace {

bool isAscii(const QString &s)
{
    for (QChar c : s) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

// '*' matches any run, '?' one character; every other character itself. Iterative with one
// back-tracking point, so hostile patterns cannot make it exponential.
bool wildcardMatch(QStringView text, QStringView pattern)
{
    qsizetype t = 0, p = 0, starP = -1, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == QLatin1Char('?') || pattern[p] == text[t])) {
            ++t;
            ++p;
        } else if (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
            starP = p++;
            starT = t;
        } else if (starP >= 0) {
            // On a mismatch the last '*' swallows one more character and matching resumes behind
            // it. With text "abcbd" and pattern "a*bd", the 'b' at 1 fits but 'c' is not 'd', so t
            // returns to 2, then moves to 3, where "bd" fits.
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    // The text is used up, so what remains of the pattern may only be stars, each matching
    // nothing.
    while (p < pattern.size() && pattern[p] == QLatin1Char('*'))
        ++p;
    return p == pattern.size();
}

struct FoldedNeedle
{
    QString text;
};

void destroyNeedle(void *p)
{
    delete static_cast<FoldedNeedle *>(p);
}

QString columnText(sqlite3_value *v)
{
    // The text call comes first, since it may convert the value to UTF-16; the byte count then
    // belongs to that form, two bytes per QChar.
    const void *text = sqlite3_value_text16(v);
    const int bytes = sqlite3_value_bytes16(v);
    return QString(reinterpret_cast<const QChar *>(text), bytes / 2);
}

// vl_text(op, options, lhs, rhs): 1 or 0, never NULL. A NULL lhs or rhs answers 0 (the caller
// builds nil tests separately), so NOT vl_text(...) is the exact complement in memory and in SQL.
void sqlText(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (argc != 4) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    if (sqlite3_value_type(argv[2]) == SQLITE_NULL || sqlite3_value_type(argv[3]) == SQLITE_NULL) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    const int op = sqlite3_value_int(argv[0]);
    const int options = sqlite3_value_int(argv[1]);
    // SQLite keeps auxiliary data between rows while argument 3 is constant. The cached text was
    // folded with the options of the call that made it, so options must stay the same throughout a
    // statement.
    auto *needle = static_cast<FoldedNeedle *>(sqlite3_get_auxdata(ctx, 3));
    if (!needle) {
        needle = new FoldedNeedle { fold(columnText(argv[3]), options) };
        sqlite3_set_auxdata(ctx, 3, needle, destroyNeedle);
        // set_auxdata may have freed it already when it cannot keep it.
        needle = static_cast<FoldedNeedle *>(sqlite3_get_auxdata(ctx, 3));
        if (!needle) {
            sqlite3_result_int(ctx, match(op, options, columnText(argv[2]), columnText(argv[3])) ? 1 : 0);
            return;
        }
    }
    const QString hay = fold(columnText(argv[2]), options);
    sqlite3_result_int(ctx, matchFolded(op, hay, needle->text) ? 1 : 0);
}

} // namespace

// Diacritics go before case: "É" decomposes to 'E' plus a combining accent, the accent is dropped,
// and 'E' folds to 'e'.
QString fold(const QString &text, int options)
{
    if (options == 0)
        return text;
    // ASCII has no combining marks, and lowering is the same as case folding there, so the costly
    // normalisation can be skipped.
    if (isAscii(text))
        return (options & CaseInsensitive) ? text.toLower() : text;
    QString s = text;
    if (options & DiacriticInsensitive) {
        const QString decomposed = s.normalized(QString::NormalizationForm_D);
        QString stripped;
        stripped.reserve(decomposed.size());
        for (QChar c : decomposed) {
            const auto cat = c.category();
            if (cat == QChar::Mark_NonSpacing || cat == QChar::Mark_SpacingCombining
                || cat == QChar::Mark_Enclosing)
                continue;
            stripped.append(c);
        }
        // Composing again restores what the decomposition split without involving marks, such as
        // Hangul syllables.
        s = stripped.normalized(QString::NormalizationForm_C);
    }
    if (options & CaseInsensitive)
        s = s.toCaseFolded();
    return s;
}

// An unknown op answers false. Equality compares the UTF-16 units directly, while the orderings go
// through compareCodePoints.
bool matchFolded(int op, QStringView lhs, QStringView rhs)
{
    switch (op) {
    case Equal:
        return lhs == rhs;
    case NotEqual:
        return lhs != rhs;
    case Less:
        return attributevalues::compareCodePoints(lhs, rhs) < 0;
    case LessEqual:
        return attributevalues::compareCodePoints(lhs, rhs) <= 0;
    case Greater:
        return attributevalues::compareCodePoints(lhs, rhs) > 0;
    case GreaterEqual:
        return attributevalues::compareCodePoints(lhs, rhs) >= 0;
    case Contains:
        return lhs.contains(rhs);
    case BeginsWith:
        return lhs.startsWith(rhs);
    case EndsWith:
        return lhs.endsWith(rhs);
    case Like:
        return wildcardMatch(lhs, rhs);
    default:
        return false;
    }
}

bool match(int op, int options, const QString &lhs, const QString &rhs)
{
    return matchFolded(op, fold(lhs, options), fold(rhs, options));
}

int registerSqlFunction(sqlite3 *db)
{
    // SQLITE_DETERMINISTIC promises equal results for equal arguments, so matchFolded and fold
    // must not come to depend on outside state such as the locale.
    return sqlite3_create_function_v2(
        db, "vl_text", 4, SQLITE_UTF16 | SQLITE_DETERMINISTIC, nullptr, sqlText, nullptr, nullptr, nullptr);
}

} // namespace store::textmatch
