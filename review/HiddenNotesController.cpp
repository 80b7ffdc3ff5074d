#include "review/HiddenNotesController.h"

HiddenNotesController::HiddenNotesController() = default;
