// The program's error routine, which the tape modules report their failures through: a message
// box with the text (CP866, centred with blanks). The operation name is passed along for the
// program's own use; the standard routine does not show it.
//
// A program installs its routine at start-up; until then (and in tests that install none) the
// standard one shows a message box with help topic "Окно сообщения".
#pragma once

#include <functional>

using ErrorRoutine = std::function<void(const char* operation, const char* text)>;

// Installs the routine; an empty function puts the standard one back.
void set_error_routine(ErrorRoutine routine);
// Reports one failure; returns when the box is closed.
void error_box(const char* operation, const char* text);
