// The reader's selection correction and the dictionary look-up (see the selection block of
// BookViewController.h).
#include "reader/BookViewControllerParts.h"

#include "pdf/view/PdfObjCAPI.h"
#include "reader/DictionaryLookUp.h"
#include "reader/ReaderPane.h"
#include "reader/SelectionCorrection.h"

_PDF_Selection BookViewController::findCorrectSelection(
    const SelectionPieces &pieces, bool textSelMode, int selType) const
{
    // Without an open PDF or any pieces the answer is an empty selection, and no engine is built.
    if (!pdfHandle() || pieces.isEmpty())
        return {};
    // Declared before the engine that is built on it, so it is also destroyed after it.
    PdfObjCAPI api(pdfHandle());
    const std::unique_ptr<SelectionCorrection::Engine> engine = SelectionCorrection::pdfEngine(api);
    const std::shared_ptr<ReaderPane> pane = readerPane();
    // 1 is the start handle and 2 the end handle; any other value, such as 0, counts as a finished
    // selection.
    const auto type = selType == 1 ? SelectionCorrection::SelType::StartHandle
        : selType == 2             ? SelectionCorrection::SelType::EndHandle
                                   : SelectionCorrection::SelType::Finished;
    // Without a pane, whole-word correction is off.
    return SelectionCorrection::findCorrectSelection(
        pieces, textSelMode, type, pane && pane->wholeWord(), *engine);
}
