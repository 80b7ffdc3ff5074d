#pragma once
// Names of the notifications on the default centre that the review screens post and that no folder
// below them uses. A name lives in the header of the lowest folder that every folder posting or
// observing it may include (the card editor in notes/ observes these); call sites never spell a name
// out.
#include <QString>

namespace notif {

inline const QString kQuestionSaved = QStringLiteral("QuestionSaved");
// Review data changed (a card's questions, a review, a sync): the due counts are counted again.
inline const QString kRecalcDueCount = QStringLiteral("RecalcDueCount");
// A hashtag suggestion was picked {"text", "userInfo"}: the field that offered it takes it.
inline const QString kInputSuggestion = QStringLiteral("InputSuggestion");
// The hashtag editor's filter changed ({"hashtagString": the filter text}): the study notes list
// filters its notes.
inline const QString kUpdateHashtagSearch = QStringLiteral("UpdateHashtagSearch");

} // namespace notif
