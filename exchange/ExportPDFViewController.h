#pragma once
// The option screen of the PDF with notes: the mind map, the outline, only pages with highlights,
// the whole book, notes in the margin, stored under "corvane_exportpdfsetting" (the reader's PDF
// export reads them). Without a stored dictionary the defaults show unstored; a dictionary
// without "ExportMargin" gains it on. The whole book greys and disables the highlighted-pages
// switch; turning it off again restores that switch's stored value.
// Thread contract: main thread only.
#include "exchange/ExportOptionsScreen.h"

class ExportPDFViewController : public ExportOptionsScreen
{
public:
    static const QString kSettingKey; // "corvane_exportpdfsetting"
    ExportPDFViewController();

protected:
    void loadOptions() override;
    void optionSwitch(ui::Switch &sender) override;
};
