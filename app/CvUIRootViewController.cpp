#include "app/CvUIRootViewController.h"

#include "base/CallTrace.h"
#include "model/CvModelTool.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/View.h"

namespace {
const QString kBookOpeningKey = QStringLiteral("corvane_bookopening");
constexpr qreal kStatusHeight = 20;
} // namespace

CvUIRootViewController::CvUIRootViewController()
{
    CallTrace::record(QStringLiteral("CvUIRootViewController::init"));
}

CvUIRootViewController::~CvUIRootViewController() = default;

void CvUIRootViewController::loadView()
{
    auto view = std::make_shared<ui::View>();
    view->setBackgroundColor(Qt::white);
    m_statusView = std::make_shared<ui::View>(QRectF(0, 0, 0, kStatusHeight));
    m_statusView->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
    m_statusView->setHidden(true); // the library page that shows it is not built yet
    view->addSubview(m_statusView);
    setView(view);
}

void CvUIRootViewController::populate()
{
    CallTrace::record(QStringLiteral("CvUIRootViewController::populate"));
}

void CvUIRootViewController::delayPopulate()
{
    CallTrace::record(QStringLiteral("CvUIRootViewController::delayPopulate"));
    populate();
}

void CvUIRootViewController::delayOpenBook(const QVariantMap &info)
{
    CallTrace::record(QStringLiteral("CvUIRootViewController::delayOpenBook"), info);
}

void CvUIRootViewController::startLauncher()
{
    CallTrace::record(QStringLiteral("CvUIRootViewController::startLauncher"));
}

void CvUIRootViewController::refreshWebView()
{
    CallTrace::record(QStringLiteral("CvUIRootViewController::refreshWebView"));
}

void CvUIRootViewController::savedb()
{
    CallTrace::record(QStringLiteral("CvUIRootViewController::savedb"));
    CvModelTool::sharedInstance()->savedb();
}

void CvUIRootViewController::setting(const void *)
{
    CallTrace::record(QStringLiteral("CvUIRootViewController::setting"));
}

QString CvUIRootViewController::getBookOpening() const
{
    return fnd::UserDefaults::standardUserDefaults().stringForKey(kBookOpeningKey);
}

void CvUIRootViewController::setBookOpening(const QString &bookmd5)
{
    fnd::UserDefaults &defaults = fnd::UserDefaults::standardUserDefaults();
    if (bookmd5.isEmpty())
        defaults.removeObjectForKey(kBookOpeningKey);
    else
        defaults.setObject(bookmd5, kBookOpeningKey);
    defaults.synchronize();
}

CvUIDragProcess *CvUIRootViewController::checkDragging(const QVariantMap &)
{
    CallTrace::record(QStringLiteral("CvUIRootViewController::checkDragging"));
    return nullptr;
}

void CvUIRootViewController::exitDragging(const QVariantMap &) { }

bool CvUIRootViewController::performDragOperation(const QVariantMap &)
{
    return false;
}
