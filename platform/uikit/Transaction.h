#pragma once
// Groups changes to layers and views. The only setting is disableActions: while a transaction
// that set it is open, changes are applied plainly even inside a view animation block (the
// touch interface's "no implicit actions"); free-standing layers never animate by themselves here.
// Transactions nest; an inner one starts with its outer one's setting. Outside an open
// transaction the setting is ignored; a commit without a begin does nothing.
// Thread contract: main thread only.
#include <vector>

namespace ui {

class Transaction
{
public:
    static void begin();
    static void commit();
    static void setDisableActions(bool disable);
    static bool disableActions();

private:
    static std::vector<bool> &stack();
};

} // namespace ui
