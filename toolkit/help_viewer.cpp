#include "toolkit/help.h"

// Placeholder until the help viewer exists: F1 shows nothing.
Window* help_window_for(const char*) { return nullptr; }
