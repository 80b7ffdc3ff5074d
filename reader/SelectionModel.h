#pragma once
// SelectionModel: the reader's own selection on the pages of its open PDF: the pieces the engine
// made (from the first page and line to the last), whether they follow text or cover an area,
// whether a press is still making them (provisional), and the request that made them, so the
// engine's text selection can be made to match it again before its text is read.
//
// States: no selection (pieces() is nullopt); a selection (pieces() holds a list, which may be
// empty when the engine found nothing: a selection that found nothing is still a selection, and
// the commands that read it say so). Only made pieces carry a request; pieces handed in as they
// are (setPieces) have none.
//
// The reader lends its open document to each call that asks the engine (`pdf`, not kept); without
// one nothing is selected and every request leaves the selection as it is. A request naming a page
// the document lacks is no selection either: what is selected stays.
// Thread contract: main thread only (the engine's text selection is not locked).
#include "base/SelectionPiece.h"
#include "pdf/view/_PDF_Selection.h"

#include <QPointF>
#include <QString>

#include <optional>

class PdfModel;

class SelectionModel
{
public:
    // What made the current pieces: the word at a point, or the pieces between two points.
    struct Request
    {
        enum class Kind {
            None, // pieces handed in as they are, or no selection
            Word, // the word at `wordPos` of page `startPage`
            Range, // between (startPage, startPos) and (endPage, endPos)
        };
        Kind kind = Kind::None;
        bool textMode = false;
        bool wholeWord = false;
        int startPage = 0;
        int endPage = 0;
        QPointF startPos;
        QPointF endPos;
        QPointF wordPos;
    };

    const std::optional<SelectionPieces> &pieces() const { return m_pieces; }
    // No selection, or one that found nothing.
    bool isEmpty() const { return !m_pieces || m_pieces->isEmpty(); }
    bool textMode() const { return m_textMode; }
    bool provisional() const { return m_provisional; }
    void setProvisional(bool provisional) { m_provisional = provisional; }
    const Request &request() const { return m_request; }

    // A new selection at a point of a page (page coordinates): the word there when `word` (text
    // mode), else, or when the engine finds no word, the square of 2 x `squareHalf` page units
    // centred on the point (area mode). False when the page is not the document's (nothing
    // changed).
    bool selectAt(PdfModel *pdf, int page, const QPointF &point, bool word, double squareHalf);
    // The pieces between the request's points (text or area); null clears the selection. False
    // when the request names a page the document lacks or there is no document (nothing changed).
    bool select(PdfModel *pdf, const _PDF_Selection *selection, bool textMode, bool wholeWord);
    // Makes `pieces` the selection as they are, with no request behind them.
    void setPieces(const SelectionPieces &pieces, bool textMode);
    void clear();

    // Makes the engine's text selection match the request again (nothing without one).
    void reselect(PdfModel *pdf) const;
    // The selection's text: the engine's current text selection's when it has one, else (or with
    // `fromPieces`) the text under the pieces. Null without pieces.
    QString text(PdfModel *pdf, bool fromPieces) const;

private:
    static bool isPageOfDocument(PdfModel *pdf, int page);

    std::optional<SelectionPieces> m_pieces;
    bool m_textMode = false;
    bool m_provisional = false;
    Request m_request;
};
