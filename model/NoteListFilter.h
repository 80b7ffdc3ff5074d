#pragma once
// The note line's filter text turned into store conditions. Words separated by white space must
// all hold; "|" separates alternatives inside a word. Tokens:
//   "#QA#"          only flashcards (more than one question-and-answer part)
//   "#OnlyDue#"     only notes with a review due by the end of today
//   "#OnlyQueue#"   only notes with any pending review
//   "###BOOK<n>"    alternative: notes on book n of the notebook (0 the main book); only when one
//                   notebook is listed, else searched as text; a book that does not exist matches
//                   nothing
//   "###COLOR<c>"   alternative (exactly nine characters): highlight style ending in c
// Any other alternative is searched, ignoring case and diacritics, in the title, the excerpt, the
// comment text and the recognised text. A double quote is searched as an apostrophe.
//
// Every alternative reaches the store as a bound argument: the format holds only keys, operators
// and %@, so no filter word ("%@", "50%", a trailing backslash, quotes) can change the predicate
// or make it fail.
// Thread contract: values only; the book lookup reads the calling thread's store.
#include <QList>
#include <QString>
#include <QVariant>

class CvTopic;

class NoteListFilter
{
public:
    struct Conditions
    {
        // " and (...)" per filter word, empty without words; `arguments` fill its %@ in order.
        QString format;
        QVariantList arguments;
        bool onlyQA = false;
        bool onlyDue = false;
        bool onlyQueue = false;
    };

    // `topic` is the one notebook listed, null when several are.
    static Conditions parse(const QString &filter, const CvTopic *topic);
};
