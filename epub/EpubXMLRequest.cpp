/*
 * Queues the parse of one file and hands the finished map back on the main thread, where setXml()
 * stores it before calling m_ready.
 */
#include "epub/EpubXMLRequest.h"

#include "epub/EpubXML.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/OperationQueue.h"

EpubXMLRequest::EpubXMLRequest(const QString &xmlFile, std::function<void()> ready)
    : m_xmlFile(xmlFile)
    , m_ready(std::move(ready))
{
}

std::shared_ptr<EpubXMLRequest> EpubXMLRequest::initWithFile(
    const QString &xmlFile, fnd::OperationQueue &queue, std::function<void()> ready)
{
    std::shared_ptr<EpubXMLRequest> request(new EpubXMLRequest(xmlFile, std::move(ready)));
    std::weak_ptr<EpubXMLRequest> weak = request;
    queue.addOperation([weak, xmlFile] {
        if (weak.expired())
            return; // released before its turn: nobody reads the map
        std::shared_ptr<const EpubXML> xml = EpubXML::initWithFile(xmlFile);
        fnd::MainThread::async([weak, xml = std::move(xml)] {
            // Locked again because the request may have been released during the parse; the strong
            // pointer also keeps it alive while m_ready runs.
            if (const auto self = weak.lock())
                self->setXml(xml);
        });
    });
    return request;
}

void EpubXMLRequest::setXml(std::shared_ptr<const EpubXML> xml)
{
    m_xml = std::move(xml);
    if (m_ready)
        m_ready();
}
