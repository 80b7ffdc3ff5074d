#pragma once
// The Anki export's option screen: export the search result only, centred questions, the
// picture of a note's children, voice comments, the question repeated on the answer side. The
// first opening stores all five on; a stored dictionary without "IncludeQuestion" gains it on.
// Any switch stores all five under "corvane_exportankisetting", which the export reads.
// Thread contract: main thread only.
#include "exchange/ExportOptionsScreen.h"

class ExportAnkiViewController : public ExportOptionsScreen
{
public:
    static const QString kSettingKey; // "corvane_exportankisetting"
    ExportAnkiViewController();

protected:
    void loadOptions() override;
    void optionSwitch(ui::Switch &sender) override;
};
