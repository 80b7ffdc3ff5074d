#include "reader/AnchorHistory.h"

void AnchorHistory::recordJump(const std::optional<QVariantMap> &here)
{
    m_forward.clear();
    keep(Direction::Back, here);
}

void AnchorHistory::keep(Direction direction, const std::optional<QVariantMap> &here)
{
    if (here)
        list(direction).append(*here);
}

std::optional<QVariantMap> AnchorHistory::newest(Direction direction) const
{
    const QVariantList &records = this->records(direction);
    if (records.isEmpty())
        return std::nullopt;
    return records.last().toMap();
}

// Defensive: a turn that posted the record may have let a listener clear the history meanwhile.
void AnchorHistory::dropNewest(Direction direction)
{
    QVariantList &records = list(direction);
    if (!records.isEmpty())
        records.removeLast();
}

void AnchorHistory::clear()
{
    m_back.clear();
    m_forward.clear();
}
