#pragma once
// The text rules of the selection menu's commands: what a web look-up sends, what a title keeps and
// how a phrase is emphasised in an excerpt. Kept apart from the reader so that the rules read (and
// are tested) without a document.
// Thread contract: reentrant, no state.
#include <QString>

class SelectionMenuText
{
public:
    // The text trimmed of white space, line breaks and punctuation at both ends.
    static QString trimmedForLookUp(const QString &text);
    // A note title from any text: carriage returns and line feeds dropped, trimmed, at most
    // `maxLength` characters (a character made of two UTF-16 units is never cut in half).
    static QString noteTitle(const QString &text, int maxLength);
    // `phrase` emphasised in `excerpt`: every "**phrase**" goes back to the phrase first, then every
    // phrase becomes "**phrase**", so each occurrence ends up wrapped exactly once. An empty excerpt
    // or phrase comes back unchanged.
    static QString emphasize(const QString &excerpt, const QString &phrase);
    // The language family of a language code: its first two letters ("de-CH" -> "de").
    static QString languageFamily(const QString &code);
    // The shortest look-up text for which the language is guessed from the text around the
    // selection rather than from the text itself.
    static constexpr int kShortLookUp = 49;

private:
    SelectionMenuText() = delete;
};
