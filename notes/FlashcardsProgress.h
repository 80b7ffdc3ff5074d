#pragma once
// Where flashcard reviews stopped: the user default "corvane_flashcards_progressmap", a keyed
// archive of a map from a review's key {topics: notebook ids, filter: filter text} to the note id
// of the card shown when that review ended. Each key dictionary is stored under its value text
// (fnd::ValueText), so equal keys meet whatever order they were built in. The card editor writes
// it when a review ends; the notebook pane reads it to resume one.
// Failure modes: a missing or damaged archive reads as an empty map.
// Thread contract: main thread only (user defaults).
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

class FlashcardsProgress
{
public:
    static const QString kDefaultsKey; // "corvane_flashcards_progressmap"

    // The stored map (key text -> note id).
    static QVariantMap read();
    // Stores the map and writes the defaults file.
    static void write(const QVariantMap &map);
    // The map key of a review of `topics` (empty: {}), with `filter` when given.
    static QString key(const QStringList &topics, const std::optional<QString> &filter);
};
