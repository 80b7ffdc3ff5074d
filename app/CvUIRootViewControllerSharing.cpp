// The root view controller's device sharing: the hand-off's entry points and the host of the
// receive (its questions, its progress display, the peer and the book import).
#include "app/CvUIRootViewController.h"

#include "app/CvUIWebView.h"
#include "app/RootLibraryPage.h"
#include "app/RootSharing.h"
#include "app/SharingReceive.h"
#include "base/CallTrace.h"
#include "base/Localized.h"
#include "exchange/BookImport.h"
#include "exchange/SampleNotebookImport.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/ProgressHud.h"
#include "platform/uikit/View.h"

void CvUIRootViewController::startWebServer()
{
    m_sharing->connection().startWebServer();
}

// The web view is the one place the peer's address is kept, and peerAddress() reads it back from
// there. Without a web view the address is dropped.
void CvUIRootViewController::setPeerAddress(const QString &ipAddress)
{
    if (CvUIWebView *web = m_page->webView())
        web->setFriendsIP(ipAddress);
}

void CvUIRootViewController::processShareNotebook(const QString &messageBody)
{
    CallTrace::record(QStringLiteral("CvUIRootViewController::processShareNotebook:"),
        { { QStringLiteral("messageBody"), messageBody } });
    m_receive->processShareNotebook(messageBody);
}

void CvUIRootViewController::delayWebSiteClick()
{
    CallTrace::record(QStringLiteral("CvUIRootViewController::delayWebSiteClick"));
}

// The choice comes back through `answer` as an index into `buttons`, so callers must put the
// declining button last. With two buttons and no window, `answer(1)` runs before ask() returns;
// otherwise it runs later, when a button is chosen.
void CvUIRootViewController::ask(const QString &title, const QString &message, const QStringList &buttons,
    std::function<void(int index)> answer)
{
    if (!isViewLoaded() || !view()->window()) {
        // No one to ask: the last button, the one that takes nothing.
        answer(int(buttons.size()) - 1);
        return;
    }
    auto alert = ui::AlertController::alertControllerWithTitle(title, message);
    for (int i = 0; i < buttons.size(); ++i) {
        // A lone button keeps the default style: with one entry, i is 0 and equals size - 1, but
        // size > 1 fails. Of two or more, the last becomes Cancel.
        const bool last = i == buttons.size() - 1 && buttons.size() > 1;
        alert->addAction({ buttons[i],
            last ? ui::AlertController::ActionStyle::Cancel : ui::AlertController::ActionStyle::Default,
            [answer, i] { answer(i); } });
    }
    alert->showInWindow(view()->window());
}

void CvUIRootViewController::tell(const QString &title, const QString &message)
{
    // Unlike ask(), nothing waits for a reply here, so without a window the message is simply
    // dropped.
    if (!isViewLoaded() || !view()->window())
        return;
    auto alert = ui::AlertController::alertControllerWithTitle(title, message);
    alert->addAction({ localized("OKButton"), ui::AlertController::ActionStyle::Cancel, {} });
    alert->showInWindow(view()->window());
}

void CvUIRootViewController::showProgress(const QString &label, qint64 received, qint64 expected)
{
    if (!isViewLoaded())
        return;
    // One display serves the whole receive: the first call builds it and later calls only update
    // the label, mode and value, until hideProgress() drops it.
    if (!m_receiveHud) {
        m_receiveHud = ui::ProgressHud::showHUDAddedTo(view(), false);
        // The display covers the lower half of the view: with bounds 400 by 600 at the origin it
        // starts at y 300 and is 300 high.
        const QRectF bounds = view()->bounds();
        m_receiveHud->setFrame(
            QRectF(bounds.x(), bounds.y() + bounds.height() / 2, bounds.width(), bounds.height() / 2));
        m_receiveHud->setUserInteractionEnabled(false);
    }
    m_receiveHud->setLabelText(label);
    // A total of zero or less means the size is unknown, and the check also keeps the division
    // from seeing zero. 250 of 1000 bytes gives 0.25.
    if (expected > 0) {
        m_receiveHud->setMode(ui::ProgressHud::Mode::Determinate);
        m_receiveHud->setProgress(qreal(received) / qreal(expected));
    } else {
        m_receiveHud->setMode(ui::ProgressHud::Mode::Indeterminate);
    }
}

void CvUIRootViewController::hideProgress()
{
    if (m_receiveHud) {
        // The hide is not animated because the view is removed right after it. The reset makes the
        // next showProgress() build a new display.
        m_receiveHud->hide(false);
        m_receiveHud->removeFromSuperview();
        m_receiveHud.reset();
    }
}

QHostAddress CvUIRootViewController::peerAddress() const
{
    const CvUIWebView *web = m_page->webView();
    // The result is a null address when there is no web view or when the stored text is not an IP
    // literal, so callers have to test for null.
    const QHostAddress address(web ? web->friendsIP() : QString());
    return address;
}

void CvUIRootViewController::sendUserMsg(const QString &name)
{
    m_sharing->connection().sendUserMsg(name, {});
}

QString CvUIRootViewController::importBook(const QString &path, const QString &topicId)
{
    return BookImport::importBook(path, topicId, { {}, SampleNotebookImport::sampleBookIdentities() });
}
