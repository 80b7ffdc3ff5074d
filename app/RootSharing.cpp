#include "app/RootSharing.h"

#include "exchange/BonjourPicker.h"
#include "exchange/BonjourServer.h"

#include <QIODevice>

const QString RootSharing::kDomain = QStringLiteral("local.");
const QString RootSharing::kServiceType = QStringLiteral("_dezizidar._tcp.");

RootSharing::RootSharing() = default;
RootSharing::~RootSharing() = default;

void RootSharing::start(const void *delegate)
{
    m_connection.data.clear();
    m_server = std::make_shared<BonjourServer>(kDomain, kServiceType, QString(), 0);
    m_server->setDelegate(delegate);
    m_server->start();
    setupForNewGame();
}

void RootSharing::setupForNewGame()
{
    m_connection.inputStream.reset();
    m_connection.outputStream.reset();
    m_connection.openCount = 0;
}

void RootSharing::startPicker()
{
    m_picker = std::make_shared<BonjourPicker>(
        kDomain, kServiceType, m_server ? m_server->registeredName() : QString());
}

void RootSharing::didEnterBackground()
{
    if (m_connection.inputStream)
        setupForNewGame();
    if (m_server)
        m_server->stop();
    if (m_picker)
        m_picker->stop();
}

void RootSharing::willEnterForeground()
{
    if (!m_server)
        return;
    m_server->start();
    if (!m_server->registeredName().isEmpty())
        startPicker();
}
