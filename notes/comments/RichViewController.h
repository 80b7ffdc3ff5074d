#pragma once
// The controller that shows a rich note's page (the sliding viewer) or renders it into a picture
// (off screen, for outlines, mind maps and exports). A stand-in until note rendering is built:
// its view shows nothing; setStartInfo: is recorded (CallTrace) and a render answers at once
// without a picture.
//
// Start information: {"html": the built page, "respath": its resource folder}; a render also
// carries "lock" (std::shared_ptr<fnd::ConditionLock>), "outputSize", "retImageDic".
// Render contract: the poster blocks on "lock", so every render controller signals it exactly
// once, with or without a picture; one that is dropped before it answered signals on its way out.
// Thread contract: main thread only (the lock may be waited on from any thread).
#include "platform/foundation/ConditionLock.h"
#include "platform/uikit/ViewController.h"

#include <QVariantMap>
#include <memory>

class RichViewController : public ui::ViewController
{
public:
    RichViewController();
    ~RichViewController() override;

    // Viewer: loads the page. Render (the dictionary holds "lock"): answers the poster, then
    // removes its view from the superview.
    void setStartInfo(const QVariantMap &info);
    QVariantMap startInfo() const { return m_startInfo; }
    // Whether the start information asks for a picture (it names an output size or a lock).
    static bool isRender(const QVariantMap &info);
    // The size the page lays out at now: its web view's. The stand-in has none and answers its
    // view's size.
    QSizeF webViewSize() { return view()->bounds().size(); }

private:
    void answerRender();

    QVariantMap m_startInfo;
    std::shared_ptr<fnd::ConditionLock> m_lock; // a render's poster, until answered
};
