/*
 * Turns names from outside into single file names and looks for names still free in a folder.
 * component() runs its steps in a fixed order: it takes the last path part, replaces refused
 * characters, trims the ends, guards device names and cuts the length last. Limits count UTF-8
 * bytes while the loops walk UTF-16 units, so each cut has to watch for surrogate pairs.
 * freeName() only adds a number and does not clean the name it is given.
 */
#include "base/SafeFileName.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace {

// Characters no name of ours keeps: path separators, controls and what FAT and NTFS refuse (books
// travel on sticks and through shares).
bool isRefused(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x20 || u == 0x7f)
        return true;
    switch (u) {
    case u'/':
    case u'\\':
    case u':':
    case u'*':
    case u'?':
    case u'"':
    case u'<':
    case u'>':
    case u'|':
        return true;
    default:
        // Format characters are invisible and can change how a name reads on screen (U+202E
        // reverses the text after it). component() handles surrogate pairs itself, so a surrogate
        // that arrives here has no partner and no valid UTF-8 form.
        return c.category() == QChar::Other_Format || c.category() == QChar::Other_Surrogate;
    }
}

bool isDeviceName(const QString &name)
{
    // Windows refuses these as a name's stem whatever the extension ("con.pdf", "LPT1.txt").
    const QString stem = name.section(QLatin1Char('.'), 0, 0).trimmed().toUpper();
    static const QStringList kDevices = { QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
        QStringLiteral("NUL"), QStringLiteral("CONIN$"), QStringLiteral("CONOUT$") };
    if (kDevices.contains(stem))
        return true;
    // The exact length keeps the test narrow: "COM1" matches, "COM10" and "COMA" do not.
    return stem.size() == 4
        && (stem.startsWith(QLatin1String("COM")) || stem.startsWith(QLatin1String("LPT")))
        && stem.at(3) >= QLatin1Char('0') && stem.at(3) <= QLatin1Char('9');
}

// Cuts `name` to kMaxNameBytes of UTF-8, keeping a short extension and whole characters.
QString shortened(const QString &name)
{
    if (name.toUtf8().size() <= SafeFileName::kMaxNameBytes)
        return name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // At most 16 units, dot included, count as an extension; a longer tail is cut like the rest of
    // the name. With ".pdf" the stem gets 240 - 4 = 236 bytes.
    QString ext = dot > 0 && name.size() - dot <= 16 ? name.mid(dot) : QString();
    const QString stem = name.left(name.size() - ext.size());
    return SafeFileName::cutToUtf8Bytes(stem, SafeFileName::kMaxNameBytes - int(ext.toUtf8().size())) + ext;
}

} // namespace

QString SafeFileName::fittedExportName(const QString &exportName, int suffixBytes)
{
    static const QRegularExpression stamp(QStringLiteral("\\(\\d{4}-\\d{2}-\\d{2}-\\d{2}-\\d{2}-\\d{2}\\)$"));
    constexpr int kStampChars = 21; // "(yyyy-MM-dd-HH-mm-ss)"
    const QString kept = stamp.match(exportName).hasMatch() ? exportName.right(kStampChars) : QString();
    const QString title = exportName.left(exportName.size() - kept.size());
    // With a 4-byte suffix and a stamp, 255 - 4 - 21 = 230 bytes are left for the title. A
    // negative room becomes 0 below, which leaves the stamp alone.
    const int room = kMaxFileNameBytes - suffixBytes - int(kept.toUtf8().size());
    return cutToUtf8Bytes(title, qMax(0, room)) + kept;
}

QString SafeFileName::cutToUtf8Bytes(const QString &text, int bytes)
{
    QString kept = text;
    // Size is measured again after each cut because a character takes one to four bytes: "aé" has
    // 3 bytes, so a limit of 2 leaves "a". Chopping a low surrogate leaves its high half at the
    // end, which has to go too.
    while (!kept.isEmpty() && kept.toUtf8().size() > bytes) {
        kept.chop(1);
        if (!kept.isEmpty() && kept.back().isHighSurrogate())
            kept.chop(1);
    }
    return kept;
}

QString SafeFileName::component(const QString &suggested, const QString &fallback)
{
    // The last part after either separator: "../../x.pdf" and "C:\\a\\x.pdf" both name "x.pdf".
    QString name = suggested;
    const qsizetype cut = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    if (cut >= 0)
        name = name.mid(cut + 1);

    QString kept;
    kept.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        // A pair is judged as one code point, since isRefused() sees single units and would refuse
        // both halves. A format character made of two units becomes one "_".
        if (c.isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate()) {
            const char32_t code = QChar::surrogateToUcs4(c, name.at(i + 1));
            if (QChar::category(code) == QChar::Other_Format) {
                kept.append(QChar(u'_'));
            } else {
                kept.append(c);
                kept.append(name.at(i + 1));
            }
            ++i;
            continue;
        }
        kept.append(isRefused(c) ? QChar(u'_') : c); // a lone surrogate is refused
    }
    kept = kept.trimmed();
    // No hidden names, and none ending in dots or spaces (dropped silently by FAT and Windows).
    while (kept.startsWith(QLatin1Char('.')) || kept.startsWith(QLatin1Char(' ')))
        kept.remove(0, 1);
    while (kept.endsWith(QLatin1Char('.')) || kept.endsWith(QLatin1Char(' ')))
        kept.chop(1);
    if (kept.isEmpty() || kept.count(QLatin1Char('_')) == kept.size())
        return fallback;
    // Done before shortening so that the added "_" counts towards the byte limit: "con.pdf"
    // becomes "_con.pdf".
    if (isDeviceName(kept))
        kept.prepend(QLatin1Char('_'));
    return shortened(kept);
}

QString SafeFileName::freeName(
    const QString &folder, const QString &name, const std::function<bool(const QString &path)> &reusable)
{
    const QDir dir(folder);
    // exists() follows links; a dangling link still holds its name.
    auto taken = [&](const QString &candidate) {
        const QFileInfo info(dir.filePath(candidate));
        if (!info.exists() && !info.isSymLink())
            return false;
        // A link counts as taken without `reusable` being asked.
        return !(reusable && !info.isSymLink() && reusable(info.filePath()));
    };
    if (!taken(name))
        return name;
    // Only the last extension stays behind the number: "x.tar.gz" becomes "x.tar (2).gz".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot > 0 ? name.mid(dot) : QString();
    const QString stem = name.left(name.size() - ext.size());
    for (int n = 2;; ++n) {
        const QString candidate = QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(ext);
        if (!taken(candidate))
            return candidate;
    }
}
