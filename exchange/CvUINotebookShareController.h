#pragma once
// The notebook share screen: sends notebooks to a nearby device. While no peer is connected it
// lists the peers the sharing connection found under a turning radar (one prompt row when there is
// none); a click on a peer connects to it. Once connected it names the peer beside a button that
// breaks the connection, and below it the notebook chooser (the reader pane's, borrowed) in which
// the user ticks the notebooks; the navigation bar's Send button announces them:
//   - to a peer of version 2.1 or later: "share_notebooks" with the notebooks' ids;
//   - to an older peer, one notebook: "share_notebook" for the notebook the screen was opened for,
//     its package prepared in the transfer site's private folder under the share id (never under
//     its title) and offered to that peer only;
//   - to an older peer, several: the "Multiple notebooks transfer" alert, nothing sent.
// Made once at launch and kept by the reader pane; shown by the library's send sheet.
// Thread contract: main thread only.
#include "platform/uikit/ViewController.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <memory>

class NotebookShareHost;
class SharingConnection;
namespace ui {
class Button;
class ImageView;
class Label;
class View;
} // namespace ui

class CvUINotebookShareController : public ui::ViewController
{
public:
    static constexpr qreal kWidth = 500;
    static constexpr qreal kPeerRowHeight = 50;
    static constexpr qreal kPromptRowHeight = 80;
    static constexpr qreal kListTop = 56;
    static constexpr int kLayoutDelayMs = 100;

    CvUINotebookShareController();
    ~CvUINotebookShareController() override;

    // The notebook to send, set before the screen shows.
    QString topicid() const { return m_topicid; }
    void setTopicid(const QString &topicid) { m_topicid = topicid; }
    // Installed by the application delegate (not owned).
    void setSharing(SharingConnection *sharing) { m_sharing = sharing; }
    void setHost(NotebookShareHost *host) { m_host = host; }

    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // Lays the screen out for the connected or the looking state.
    void shareModeChanged();
    // Prepares the chooser: the current notebook first, then every notebook to tick.
    void loadTopics();
    void breakConnection();
    // The Send button.
    void shareNotebook();

    // What the screen shows (for the tests and the probe).
    ui::View *peerList() const { return m_netBrowse.get(); }
    QList<ui::Button *> peerRows() const;
    ui::Label *breakPrompt() const { return m_breakPrompt.get(); }
    ui::Button *breakButton() const { return m_breakBtn.get(); }
    ui::ImageView *radar() const { return m_gifView.get(); }
    const QStringList &selectedTopics() const { return m_selTopics; }
    bool sendEnabled() const;

private:
    void reloadPeers();
    void setSendEnabled(bool enabled);
    void scheduleModeChange();

    QString m_topicid;
    SharingConnection *m_sharing = nullptr;
    NotebookShareHost *m_host = nullptr;
    QStringList m_selTopics;
    QVariantList m_services;
    std::shared_ptr<ui::View> m_netBrowse;
    QList<std::shared_ptr<ui::Button>> m_rows;
    std::shared_ptr<ui::Label> m_breakPrompt;
    std::shared_ptr<ui::Button> m_breakBtn;
    std::shared_ptr<ui::ImageView> m_gifView;
    QList<quint64> m_observers;
    bool m_sendEnabled = false;
};
