#pragma once
// The reader's dictionary look-up: one popover at a time, over the reader's view, showing the
// local dictionary's definitions of a text (DictionaryReferenceController). A tap beside it closes
// it; so does a new look-up or a blank text. The popover's dismiss handler holds the part weakly,
// so a popover that outlives its reader changes nothing.
// Thread contract: main thread only.
#include "base/DictClient.h"

#include <QRectF>
#include <QString>

#include <functional>
#include <memory>

class DictionaryReferenceController;
namespace ui {
class Popover;
class View;
} // namespace ui

class DictionaryLookUp : public std::enable_shared_from_this<DictionaryLookUp>
{
public:
    // `view` gives the view the popover points into (the reader's, loaded when asked).
    explicit DictionaryLookUp(std::function<ui::View *()> view);
    ~DictionaryLookUp();
    DictionaryLookUp(const DictionaryLookUp &) = delete;
    DictionaryLookUp &operator=(const DictionaryLookUp &) = delete;

    // Shows in a popover, at `rect` of the reader's view, the local dictionary's definitions of
    // `text` (or that no dictionary is installed); text that is only white space closes the
    // look-up instead. Nothing shows while the reader's view is in no window.
    void presentReference(const QString &text, const QRectF &rect);
    // Closes the dictionary popover; nothing when none is open.
    void dismissReference();
    // The popover went away by itself: the look-up forgets it.
    void popoverDismissed();
    // The dictionary popover's content while it is open (null otherwise).
    const std::shared_ptr<DictionaryReferenceController> &referenceController() const { return m_reference; }
    // The port of the local dictionary server (DictClient::kDefaultPort; tests use a fake's).
    void setDictionaryPort(int port) { m_dictionaryPort = port; }

private:
    std::function<ui::View *()> m_view;
    std::shared_ptr<DictionaryReferenceController> m_reference;
    std::shared_ptr<ui::Popover> m_popover;
    int m_dictionaryPort = DictClient::kDefaultPort;
};
