#pragma once
// Reading the note URLs the store writes (CvBookNote::noteUrl, noteCopyUrl, noteCutUrl) back into
// the note ids they name: the drop onto the reader and the paste into a note both read them here.
// Ids are letters, digits and '-' only; a URL must stand as a whole word in the text.
// Thread contract: pure functions, any thread.
#include <QString>

class NoteLinkUrl
{
public:
    // "revuvivudivud://note/<id>", ".../notecopy/<id>" (copy command), ".../notecut/<id>" (cut,
    // drag).
    enum class Form { Note, Copy, Cut };
    // The id the first URL of `form` in `text` names; empty when there is none.
    static QString noteId(Form form, const QString &text);
};
