/*
 * Checks that the language of a text is guessed from its script where that decides, and from
 * fingerprints otherwise. bestLanguage() gives an empty string when the text tells too little, and
 * languageOf() then falls back to the preferred language, which follows the default locale. Only a
 * sample from the start of the text counts. The last test builds the fingerprint classifier on an
 * empty folder to see how it reports missing data.
 */
#include "platform/services/LanguageGuess.h"
#include "platform/services/TextCatClassifier.h"

#include "support/TestHome.h"

#include <QLocale>
#include <gtest/gtest.h>

using services::LanguageGuess;
using services::TextCatClassifier;

TEST(LanguageGuess, ShortSentencesNameTheirLanguage)
{
    // Stops here with the loader's own message when the fingerprint data is missing, instead of
    // failing row by row with wrong languages.
    ASSERT_TRUE(LanguageGuess::isAvailable()) << qPrintable(LanguageGuess::errorString());
    struct Case
    {
        const char *text;
        const char *language;
        const char *why;
    };
    // The two Chinese rows are the same sentence in both scripts, so only the character forms,
    // such as 气 against 氣, can tell them apart. The Japanese row contains Han characters too, and
    // its kana must outweigh them.
    const Case cases[] = {
        { "The weather is lovely today and we are going to the beach.", "en", "English" },
        { "Heute ist das Wetter schön und wir gehen an den Strand.", "de", "German" },
        { "Aujourd'hui il fait beau et nous allons à la plage.", "fr", "French" },
        { "Hoy hace buen tiempo y vamos a ir a la playa con los niños.", "es", "Spanish" },
        { "Oggi il tempo è bello e andiamo alla spiaggia con gli amici.", "it", "Italian" },
        { "Сегодня хорошая погода, и мы идём на пляж с друзьями.", "ru", "Russian, by fingerprint" },
        { "今日はいい天気なので、友達と海に行きます。", "ja", "kana make it Japanese" },
        { "오늘은 날씨가 좋아서 친구들과 바다에 갑니다.", "ko", "Hangul makes it Korean" },
        { "今天天气很好，我们和朋友们一起去海边。", "zh-Hans", "Simplified-only characters" },
        { "今天天氣很好，我們和朋友們一起去海邊。", "zh-Hant", "Traditional-only characters" },
        { "山水", "zh-Hans", "Han alone without a form of its own is Chinese, Simplified on a tie" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(LanguageGuess::languageOf(QString::fromUtf8(c.text)), c.language);
    }
}

TEST(LanguageGuess, TextThatTellsNothingGivesThePreferredLanguage)
{
    // A default-constructed QLocale copies the current default. That default is shared by the
    // whole process, so it is put back at the end; the checks in between are EXPECTs, which do not
    // leave the function early.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    struct Case
    {
        const char *text;
        const char *why;
    };
    const Case cases[] = {
        { "1234567890 2024 3.14159 42 1000000 7 8 9", "digits alone" },
        { "", "nothing" },
        { "ok", "too short for the fingerprints" },
        { "Strand", "one word is too little to tell" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // Both calls are checked because languageOf() alone could not show whether German was
        // guessed or merely fallen back to, least of all for "Strand".
        EXPECT_EQ(LanguageGuess::bestLanguage(QString::fromUtf8(c.text)), QString());
        EXPECT_EQ(LanguageGuess::languageOf(QString::fromUtf8(c.text)), LanguageGuess::preferredLanguage());
    }
    EXPECT_TRUE(LanguageGuess::preferredLanguage().startsWith("de"));
    QLocale::setDefault(saved);
}

TEST(LanguageGuess, OnlyTheFirstThousandCharactersAreRead)
{
    const QString english = QStringLiteral("The weather is lovely today and we are going to the beach. ");
    const QString japanese = QStringLiteral("今日はいい天気なので、友達と海に行きます。");
    QString head;
    // Whole sentences are added until the sample length is reached or passed, then the text is cut
    // to exactly that length. The Japanese appended below therefore starts at the first character
    // that must not count.
    while (head.size() < LanguageGuess::kSampleLength)
        head += english;
    head.truncate(LanguageGuess::kSampleLength);
    EXPECT_EQ(LanguageGuess::languageOf(head + japanese.repeated(100)), "en")
        << "what follows the first 1000 characters does not count";
    // With only 100 English characters in front, the rest of the sample is Japanese, which shows
    // that the same tail does count once it lies within the bound.
    EXPECT_EQ(LanguageGuess::languageOf(head.left(100) + japanese.repeated(100)), "ja");
}

TEST(TextCatClassifier, AFolderWithoutFingerprintsAnswersNothingAndSaysWhere)
{
    const QString empty = QString::fromStdString(vltest::makeTempDir("nofingerprints"));
    const TextCatClassifier classifier({ empty });
    EXPECT_FALSE(classifier.isLoaded());
    EXPECT_TRUE(classifier.errorString().contains(empty)) << qPrintable(classifier.errorString());
    // The message also names the package that provides the data, so a user can tell what to
    // install.
    EXPECT_TRUE(classifier.errorString().contains("libexttextcat-data"));
    // Asking an unloaded classifier is allowed and gives an empty answer, even for a sentence long
    // enough to be recognised otherwise.
    EXPECT_EQ(classifier.classify("The weather is lovely today and we are going to the beach."), QString());
}
