#pragma once
// The document reader of one open book. A stand-in until the reader is built: it records the
// calls the shell makes (CallTrace) and shows nothing; its selection is what a test gives it.
// Thread contract: main thread only.
#include "platform/uikit/ViewController.h"

#include <QVariantMap>

class BookViewController : public ui::ViewController
{
public:
    BookViewController();

    // The current selection as {"selectionText": string, "selectionImage": QImage}; a key is
    // absent when that form of the selection does not exist.
    QVariantMap selectionData() const;
    // Stand-in state: the selection the reader would have.
    void setSelectionData(const QVariantMap &data) { m_selectionData = data; }

private:
    QVariantMap m_selectionData;
};
