#pragma once
// The forms of our own URLs that the application dispatches when it is asked to open one (from
// another program through the instance channel, or from a link in the outline):
//   "revuvivudivud://note/<noteid>"          focus a note
//   "revuvivudivud://notebook/<topicid>"     switch to a notebook
//   "revuvivudivudmigrate://migrate_database/<anything>"  hand the database to the successor
// The scheme prefix and the first component are compared without regard to case; the id is kept
// exactly as given (it is only ever a lookup key, bound as a value, never part of a query text).
// Further components (an index after a note id) are ignored. Everything else, including a form
// with fewer than two components or an empty id, is Kind::None and is ignored without a message.
// Thread contract: none (plain values).
#include <QString>

class AppUrl
{
public:
    enum class Kind { None, Note, Notebook, MigrateDatabase };

    static const QString kScheme; // "revuvivudivud"
    static const QString kMigrateScheme; // "revuvivudivudmigrate"

    // `absoluteString` as the URL was given (not decoded or normalised).
    static AppUrl parse(const QString &absoluteString);
    // Whether `text` names one of our two schemes ("revuvivudivud:" or "revuvivudivudmigrate:",
    // without regard to case): what the instance channel hands to the dispatch.
    static bool isOurScheme(const QString &text);

    Kind kind() const { return m_kind; }
    // The note or notebook id of a Note or Notebook form, as given.
    QString id() const { return m_id; }

private:
    Kind m_kind = Kind::None;
    QString m_id;
};
