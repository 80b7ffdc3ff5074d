/*
 * Gives the abstract presenter's virtual destructor its one out-of-line definition.
 */
#include "platform/services/ReminderPresenter.h"

namespace services {

ReminderPresenter::~ReminderPresenter() = default;

} // namespace services
