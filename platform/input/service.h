// Input service for code that runs long without waiting for input.
#pragma once

namespace input {

// Takes what the terminal has sent so far, without waiting, so that a key filter
// (bios::set_key_filter) sees keys while the program is busy. Headless: hands over an async
// script item. Cheap enough to call from a busy-wait loop.
void service();

}  // namespace input
