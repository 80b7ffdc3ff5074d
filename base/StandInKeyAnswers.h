#pragma once
// What a stand-in pane answers when the shell offers it a key command: the commands it accepts,
// each with the check mark it reports for a menu item, and a record (CallTrace) of every command
// it is sent, under the pane's name. The panes replace it with their own command handling.
// Thread contract: main thread only.
#include <QHash>
#include <QString>

class StandInKeyAnswers
{
public:
    // `owner` names the pane in the call trace ("CvUIRidovezuzeController").
    explicit StandInKeyAnswers(QString owner, QHash<QString, bool> accepted = {});

    // True when `command` is accepted (whatever the flags); sets `*checked` to its check mark when
    // `checked` is given.
    bool canProcess(const QString &command, unsigned flags, bool *checked) const;
    // Records "<owner>::keyDown:modifierFlags:" with the command and the flags.
    void keyDown(const QString &command, unsigned flags) const;

    // Stand-in state: command -> check mark.
    void setAccepted(QHash<QString, bool> accepted) { m_accepted = std::move(accepted); }

private:
    QString m_owner;
    QHash<QString, bool> m_accepted;
};
