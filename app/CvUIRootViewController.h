#pragma once
// The root view controller: the library home page under the study workspace, and the place the
// panes ask to open books, rescan the library or find drop targets. Only what the launch and the
// delegates call exists so far; each call is recorded (CallTrace) and the library shows nothing.
//
// The book-opening mark (corvane_bookopening) is set while a book is being opened; the next
// launch's crash guard reads it.
// Thread contract: main thread only.
#include "base/views/CvUIDragProcess.h"
#include "platform/uikit/ViewController.h"

#include <QVariantMap>
#include <memory>

class CvBookTagViewController;
class CvUIBookShelfViewController;
class CvUIDetailViewController;
class CvUIEvernoteSettingController;
class CvUIFileImportViewController;
class CvUIRidovezuzeController;

class CvUIRootViewController : public ui::ViewController, public CvUIDragProcess
{
public:
    CvUIRootViewController();
    ~CvUIRootViewController() override;

    // Rescans the documents folder into the library.
    void populate();
    // The populate that launch and folder changes schedule (after a delay, cancellable).
    void delayPopulate();
    // Opens a book from an open-book dictionary {"bookmd5", "topicid", "noteid", "page", ...}.
    void delayOpenBook(const QVariantMap &info);
    void startLauncher();
    void refreshWebView();
    // Saves the store.
    void savedb();
    // Opens the preferences window.
    void setting(const void *sender);

    QString getBookOpening() const;
    // An empty identity clears the mark. The defaults are written at once (the mark must survive
    // a crash that follows).
    void setBookOpening(const QString &bookmd5);

    // The status bar over the library (its background follows the theme's book header colour).
    ui::View *statusView() const { return m_statusView.get(); }

    // ---- CvUIDragProcess (the library takes no drops yet) -------------------------------------
    CvUIDragProcess *checkDragging(const QVariantMap &info) override;
    void exitDragging(const QVariantMap &info) override;
    bool performDragOperation(const QVariantMap &info) override;

    // The panes, set by the touch delegate's launch.
    std::shared_ptr<CvUIBookShelfViewController> fShelfController;
    std::shared_ptr<CvUIEvernoteSettingController> fEvernoteSetting;
    std::shared_ptr<CvBookTagViewController> fTagsController;
    std::shared_ptr<CvUIFileImportViewController> fFileImport;
    std::shared_ptr<CvUIRidovezuzeController> fRidovezuzeController;
    std::shared_ptr<CvUIDetailViewController> fDetailController;

protected:
    void loadView() override;

private:
    std::shared_ptr<ui::View> m_statusView;
};
