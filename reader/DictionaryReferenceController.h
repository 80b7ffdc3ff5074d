#pragma once
// DictionaryReferenceController: the content of the reader's dictionary popover. It looks a text
// up in the dictionary server of this machine (DictClient, DICT over loopback) and shows the
// definitions, or says that none were found, that no dictionary is installed (the Debian packages
// `dictd` and `dict-gcide`; the application never starts a server) or what went wrong.
//
// The look-up runs on the global thread pool (it blocks on the socket); its answer comes back to
// the main thread through a weak guard, so a popover closed meanwhile drops it, and a newer
// look-up supersedes an older one still running.
// Thread contract: main thread only.
#include "base/DictClient.h"
#include "platform/uikit/ViewController.h"

#include <memory>

namespace ui {
class TextView;
}

class DictionaryReferenceController : public ui::ViewController
{
public:
    explicit DictionaryReferenceController(int port = DictClient::kDefaultPort);
    ~DictionaryReferenceController() override;

    void loadView() override;

    // Starts looking `text` up; the view says so until the answer is shown.
    void lookUp(const QString &text);
    // The word looked up last, and whether its answer is still awaited.
    QString word() const { return m_word; }
    bool isLookingUp() const { return m_busy; }
    // What the view shows now.
    QString shownText() const { return m_shown; }

    // The text shown for the answer about `word`.
    static QString textForResult(const QString &word, const DictClient::Result &result);

private:
    void show(const QString &text);

    int m_port;
    QString m_word;
    QString m_shown;
    bool m_busy = false;
    quint64 m_generation = 0;
    std::shared_ptr<ui::TextView> m_textView;
};
