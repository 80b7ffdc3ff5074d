/*
 * Keeps one flag per open transaction on a shared stack, where the innermost decides.
 */
#include "platform/uikit/Transaction.h"

namespace ui {

std::vector<bool> &Transaction::stack()
{
    static std::vector<bool> open;
    return open;
}

void Transaction::begin()
{
    // Pushes a copy, so commit brings back the outer value whatever the inner one set.
    stack().push_back(disableActions());
}

void Transaction::commit()
{
    if (!stack().empty())
        stack().pop_back();
}

void Transaction::setDisableActions(bool disable)
{
    if (!stack().empty())
        stack().back() = disable;
}

bool Transaction::disableActions()
{
    return !stack().empty() && stack().back();
}

} // namespace ui
