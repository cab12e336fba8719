// The windows F1 opens (help_for_focus, help_for_view in window_stack.h push them).
#pragma once

class Window;

// A new help window for the topic, or the keys window (the list of every topic) when `topic` is
// null; nullptr when there is nothing to show (no help file). The window stack that it is pushed
// on owns and deletes it.
Window* help_window_for(const char* topic);
