#pragma once
// One fragment text map built off the main thread: the request queues the parse of its file on the
// queue its owner hands in (the reader pane's serial link queue) and returns at once; the finished
// map comes back to the main thread, is kept, and the owner is told (it refreshes its note line so
// foot-note entries pick the text up).
//
// The parse holds the request only weakly: a request released before its parse ends gets nothing,
// neither the map nor the call, and a request already released when its turn comes is not parsed.
// Thread contract: made, read and released on the main thread; the parse touches only its own map.
#include <QString>
#include <functional>
#include <memory>

class EpubXML;
namespace fnd {
class OperationQueue;
}

class EpubXMLRequest : public std::enable_shared_from_this<EpubXMLRequest>
{
public:
    // `ready` runs on the main thread once xml() is set; it may be empty.
    static std::shared_ptr<EpubXMLRequest> initWithFile(
        const QString &xmlFile, fnd::OperationQueue &queue, std::function<void()> ready);

    const QString &xmlFile() const { return m_xmlFile; }
    // The finished map; null until the parse has ended.
    const std::shared_ptr<const EpubXML> &xml() const { return m_xml; }

    // Main thread: keeps the map and tells the owner.
    void setXml(std::shared_ptr<const EpubXML> xml);

private:
    EpubXMLRequest(const QString &xmlFile, std::function<void()> ready);

    QString m_xmlFile;
    std::function<void()> m_ready;
    std::shared_ptr<const EpubXML> m_xml;
};
