#pragma once
// The reader's back and forward positions. Every jump made for the user (a page link, a contents
// entry, a note link, a search hit) first keeps where the user was, so that back and forward can
// return there. A position is a plain record ({"page", "pageoff", "pagepercent", "bookmd5",
// "topicid", and in the vertical layout "scrolloffset" and "scrollzoom"}) that the application can
// also open as a book; a record naming a book that is gone is simply not opened.
//
// Invariants: both lists hold records oldest first; a jump always forgets the way forward. The
// lists have no length limit and are never stored; they live as long as the reader.
// Thread contract: main thread only.
#include <QList>
#include <QVariant>
#include <QVariantMap>

#include <optional>

// The way a step through the history goes.
enum class AnchorDirection { Back, Forward };

class AnchorHistory
{
public:
    using Direction = AnchorDirection;

    const QVariantList &back() const { return m_back; }
    const QVariantList &forward() const { return m_forward; }
    const QVariantList &records(Direction direction) const
    {
        return direction == Direction::Back ? m_back : m_forward;
    }

    // A jump from `here` (nullopt: no book open, nothing kept): the way forward empties and `here`
    // joins the way back.
    void recordJump(const std::optional<QVariantMap> &here);
    // Keeps `here` at the end of one way (a step back keeps it for forward, and the other way round).
    void keep(Direction direction, const std::optional<QVariantMap> &here);
    // The newest record of one way (nullopt: none), and its removal once the reader turned there.
    std::optional<QVariantMap> newest(Direction direction) const;
    void dropNewest(Direction direction);
    void clear();

private:
    QVariantList &list(Direction direction) { return direction == Direction::Back ? m_back : m_forward; }

    QVariantList m_back;
    QVariantList m_forward;
};
