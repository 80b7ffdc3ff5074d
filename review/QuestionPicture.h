#pragma once
// The picture of a note's chosen question parts, as the question settings show and store it: a
// note made for the picture alone holds copies of those parts (the title, the excerpt, comment
// items in row order) and is drawn as a map node kWidth points wide at zoom kZoom. That note lives
// in a scratch context over the store for the length of the call and is never saved.
// Thread contract: main thread (it reads the main store context's coordinator).
#include <QImage>
#include <QList>

class CvBookNote;

class QuestionPicture
{
public:
    static constexpr qreal kWidth = 700;
    static constexpr qreal kZoom = 0.5;

    // `rows` are question rows (row r shows part r + 1), ascending; a comment row that is the
    // picture question's own item adds nothing. Null without an open store.
    static QImage render(const CvBookNote &note, const QList<int> &rows);
};
