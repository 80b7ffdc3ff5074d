/*
 * Answers key-command queries from a table of accepted commands and traces the commands it is
 * sent, whether or not the table holds them.
 */
#include "base/StandInKeyAnswers.h"

#include "base/CallTrace.h"

StandInKeyAnswers::StandInKeyAnswers(QString owner, QHash<QString, bool> accepted)
    : m_owner(std::move(owner))
    , m_accepted(std::move(accepted))
{
}

// `*checked` stays untouched when the command is not accepted.
bool StandInKeyAnswers::canProcess(const QString &command, unsigned, bool *checked) const
{
    const auto it = m_accepted.constFind(command);
    if (it == m_accepted.constEnd())
        return false;
    if (checked)
        *checked = it.value();
    return true;
}

void StandInKeyAnswers::keyDown(const QString &command, unsigned flags) const
{
    CallTrace::record(m_owner + QStringLiteral("::keyDown:modifierFlags:"),
        { { QStringLiteral("command"), command }, { QStringLiteral("flags"), flags } });
}
