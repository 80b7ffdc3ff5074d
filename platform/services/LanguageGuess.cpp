/*
 * Guesses the language of a text in two stages. The sample is cut to a fixed length, its letters
 * are counted by script, and a mostly East Asian sample is answered from those counts alone. Other
 * samples go to one process-wide classifier, which is built on first use from the fingerprint
 * folders and also answers the availability and error queries. An empty guess means undecided,
 * which languageOf() turns into the preferred language.
 */
#include "platform/services/LanguageGuess.h"

#include "platform/foundation/PreferredLanguages.h"
#include "platform/services/TextCatClassifier.h"

#include <QStandardPaths>

namespace services {

namespace {

// Characters written one way in Simplified and another in Traditional Chinese, position by
// position; none of them occurs in the other form's everyday text.
const QString kSimplifiedOnly = QStringLiteral("这们来个说时国会对学为过还么发经现门问见开关长书车东无马鸟语"
                                               "话读写电运动进边让认给应头实体样从爱气欢觉谢请间亲"
                                               "听买卖钱银难题");
const QString kTraditionalOnly = QStringLiteral("這們來個說時國會對學為過還麼發經現門問見開關長書車東無馬鳥語"
                                                "話讀寫電運動進邊讓認給應頭實體樣從愛氣歡覺謝請間親"
                                                "聽買賣錢銀難題");

// The process's classifier, loaded on first use; a missing folder is said once in the log.
const TextCatClassifier &classifier()
{
    static const TextCatClassifier c(LanguageGuess::fingerprintFolders());
    // A function-local static is initialised once, so running the check as its initialiser limits
    // the warning to the first call.
    static const bool told = [] {
        if (!c.isLoaded())
            qWarning("LanguageGuess: %s", qPrintable(c.errorString()));
        return true;
    }();
    Q_UNUSED(told);
    return c;
}

struct ScriptCounts
{
    int letters = 0;
    int han = 0;
    int kana = 0;
    int hangul = 0;
    int simplified = 0;
    int traditional = 0;
};

ScriptCounts countScripts(const QString &sample)
{
    ScriptCounts n;
    for (const char32_t u : sample.toUcs4()) {
        // Digits, spaces and punctuation are left out of the total, so they cannot dilute the
        // share of a script.
        if (!QChar::isLetter(u))
            continue;
        ++n.letters;
        if ((u >= 0x3040 && u <= 0x30FF) || (u >= 0x31F0 && u <= 0x31FF) || (u >= 0xFF66 && u <= 0xFF9D))
            ++n.kana;
        else if ((u >= 0xAC00 && u <= 0xD7AF) || (u >= 0x1100 && u <= 0x11FF) || (u >= 0x3130 && u <= 0x318F))
            ++n.hangul;
        else if ((u >= 0x4E00 && u <= 0x9FFF) || (u >= 0x3400 && u <= 0x4DBF)
            || (u >= 0x20000 && u <= 0x3134F) || (u >= 0xF900 && u <= 0xFAFF)) {
            ++n.han;
            // A QChar holds one UTF-16 unit, so ideographs above U+FFFF count as Han but cannot be
            // looked up in the two tables.
            if (u <= 0xFFFF) {
                const QChar c { char16_t(u) };
                n.simplified += kSimplifiedOnly.contains(c);
                n.traditional += kTraditionalOnly.contains(c);
            }
        }
    }
    return n;
}

QString byScript(const ScriptCounts &n)
{
    const int eastAsian = n.han + n.kana + n.hangul;
    // East Asian letters must be a strict majority: 4 Han, 3 kana and 5 Latin letters give 14 > 12
    // and go on, while 5 of 10 is undecided. The zero test also covers a sample without letters.
    if (eastAsian == 0 || eastAsian * 2 <= n.letters)
        return {};
    // Kana and Hangul are tested before Han because Japanese and Korean texts may contain Han too:
    // 20 Han with 3 kana is still "ja".
    if (n.kana > 0 && n.kana >= n.hangul)
        return QStringLiteral("ja");
    if (n.hangul > 0)
        return QStringLiteral("ko");
    return n.traditional > n.simplified ? QStringLiteral("zh-Hant") : QStringLiteral("zh-Hans");
}

} // namespace

QString LanguageGuess::bestLanguage(const QString &text)
{
    QString sample = text.left(kSampleLength);
    // The cut can fall inside a surrogate pair; the lone first half is dropped so that the sample
    // stays valid UTF-16.
    if (!sample.isEmpty() && sample.back().isHighSurrogate())
        sample.chop(1);
    const ScriptCounts counts = countScripts(sample);
    const QString script = byScript(counts);
    if (!script.isEmpty())
        return script;
    // The fingerprints answer something for any input, digits included; below a few words their
    // answer is noise.
    if (counts.letters < kFewestLetters)
        return {};
    return classifier().classify(sample);
}

QString LanguageGuess::languageOf(const QString &text)
{
    const QString best = bestLanguage(text);
    return best.isEmpty() ? preferredLanguage() : best;
}

QString LanguageGuess::preferredLanguage()
{
    const QStringList languages = fnd::PreferredLanguages::list();
    return languages.isEmpty() ? QStringLiteral("en") : languages.first();
}

bool LanguageGuess::isAvailable()
{
    return classifier().isLoaded();
}

QString LanguageGuess::errorString()
{
    return classifier().errorString();
}

QString LanguageGuess::fingerprintFolder()
{
    return classifier().folder();
}

QStringList LanguageGuess::fingerprintFolders()
{
    QStringList folders = QStandardPaths::locateAll(QStandardPaths::GenericDataLocation,
        QStringLiteral("libexttextcat"), QStandardPaths::LocateDirectory);
#ifdef VL_TEXTCAT_DATADIR
    folders.append(QStringLiteral(VL_TEXTCAT_DATADIR));
#endif
    // The first occurrence is kept, so a build-time folder that was also located at run time keeps
    // its earlier place.
    folders.removeDuplicates();
    return folders;
}

} // namespace services
