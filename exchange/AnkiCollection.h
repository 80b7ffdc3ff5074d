#pragma once
// The Anki deck package as this system writes it: the collection database "collection.anki2"
// (five tables, one collection row whose JSON texts fix the deck, the note model and its
// template, one note and one card row per note, the statistics row and seven indexes), the media
// map "media", and the zip archive of the work folder that holds them with the numbered media
// files.
//
// Every value from a note or a title is bound as an SQL parameter and every JSON text is written
// by OrderedJson, so quotes, backslashes and control characters in them change nothing but their
// own text. Apostrophes in the fields stay apostrophes; the deck name has "_" for every quote.
//
// Failures: the first failing open or statement ends the writing; finish() answers false with
// SQLite's code and message in failure(), and no archive is offered.
// Thread contract: one collection is written by one thread.
#include "platform/store/SqliteFileWriter.h"

#include <QString>
#include <QStringList>

#include <memory>

class AnkiCollection
{
public:
    static constexpr qint64 kModelWithQuestion = 20170102214200;
    static constexpr qint64 kModelWithoutQuestion = 20170102214300;

    struct Deck
    {
        QString title; // the export's title
        qint64 nowMs = 0; // the deck id; notes count up from it
        bool includeQuestion = false; // the answer repeats the question
        QString css; // the card style sheet
    };
    struct Note
    {
        QString guid; // the note's noteid
        QStringList tags; // hashtags without their "#"
        QString fields; // Front, Back, Remarks joined by 0x1F, or the body alone
    };

    // Creates the collection in `workFolder` and writes its schema and collection row.
    AnkiCollection(const QString &workFolder, const Deck &deck);
    // Writes the k-th note's row and its card row; `modSeconds` stamps both.
    bool addNote(const Note &note, qint64 modSeconds);
    // Commits, writes the statistics and indexes and closes; false (failure() tells why) when any
    // step of the collection failed.
    bool finish();
    QString failure() const;

    qint64 modelId() const;
    static QString deckName(const QString &title);
    // The five CREATE TABLE statements, in their order.
    static QStringList schema();
    // The collection row's four JSON texts.
    static QByteArray confJson();
    static QByteArray modelsJson(qint64 modelId, qint64 deckId, bool includeQuestion, const QString &css);
    static QByteArray decksJson(qint64 deckId, const QString &deckName);
    static QByteArray dconfJson();
    // The tags column: " a b " from {"a", "b"}, " " alone without tags.
    static QString tagsColumn(const QStringList &tags);

    // Writes the media map (number -> name, in number order) as "media" in `workFolder`.
    static bool writeMediaMap(const QString &workFolder, const QStringList &names);
    // Zips every file of `workFolder` at the archive's root into `archivePath`, replacing it.
    static bool writeArchive(const QString &workFolder, const QString &archivePath);

private:
    Deck m_deck;
    std::unique_ptr<store::SqliteFileWriter> m_db;
    int m_count = 0;
};
