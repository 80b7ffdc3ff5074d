#pragma once
// SelectionCorrection: the two points a note keeps of a selection (where it starts and where it
// ends), derived from the selection's pieces so that selecting again from them gives back the same
// text. For a picture selection they are the outer corners of the first and the last piece. For a
// text selection a corner lying exactly on a character's edge is ambiguous, so the corners are
// tried first and, while the engine's re-selection does not reproduce the first and the last
// rectangle, nudged sideways one page unit at a time (1, -1, 2, -2, ... 5, -5): at most 21
// selections (one for the corners, ten for the start, ten for the end). When no trial reproduces
// what is required the unshifted corners are the answer. Pages never change.
//
// Corners are taken in each page's screen-aligned frame (rotation applied, y upwards), so the start
// is the first piece's top-left and the end the last piece's bottom-right as the user sees them.
//
// Thread contract: main thread (the engine's selection state is not locked).
#include "base/SelectionPiece.h"
#include "pdf/view/_PDF_Selection.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QVariant>

#include <memory>

class PdfObjCAPI;

class SelectionCorrection
{
public:
    // Which ends the points must reproduce.
    enum class SelType {
        Finished = 0, // a finished selection: the start and the end
        StartHandle = 1, // the start handle is being dragged: only the end (the start never shifts)
        EndHandle = 2, // the end handle is being dragged: only the start (the end never shifts)
    };

    // What the correction asks of the open document.
    class Engine
    {
    public:
        virtual ~Engine() = default;
        // Selects between the request's points and answers the pieces.
        virtual SelectionPieces selectTextRect(
            const _PDF_Selection &selection, bool textSelMode, bool wholeWord)
            = 0;
        // A page rectangle in the page's screen-aligned frame, and a point of that frame back in
        // page coordinates.
        virtual QRectF transPdfRectRotation(const QRectF &rect, int pageNo) = 0;
        virtual QPointF untransPdfPointRotation(const QPointF &point, int pageNo) = 0;
    };
    // The engine of an open document: selections through `api`, frames through PageCoords over its
    // handle. `api` outlives the answer.
    static std::unique_ptr<Engine> pdfEngine(PdfObjCAPI &api);

    // The corrected request of `pieces` (only the first and the last are read; a null rectangle
    // counts as the zero rectangle). An empty list answers the null request (page 0).
    static _PDF_Selection findCorrectSelection(
        const SelectionPieces &pieces, bool textSelMode, SelType selType, bool wholeWord, Engine &engine);
    // start: compares the corners (x, y + height) of a and b, else (x + width, y); equal when both
    // coordinates differ by at most 0.001.
    static bool checkRect(const QRectF &a, const QRectF &b, bool start);

private:
    SelectionCorrection() = delete;
};
