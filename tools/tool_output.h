// Output of the command-line tools: their texts are CP866 in memory and go to the terminal as
// UTF-8; names from the directory or the command line are shown without any control byte.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// Writes CP866 text to `out` as UTF-8 (cp866::to_utf8_text): line ends and tabs pass as they
// are; every other byte, 0x00-0x1F included, becomes its glyph.
void put_text(std::FILE* out, std::string_view cp866_text);

// A Linux name (UTF-8 or any bytes) as CP866 text that is safe to show: characters CP866
// cannot hold, broken UTF-8 and control characters become '?'. One byte is one screen cell.
std::string shown_name(std::string_view linux_name);

// printf into a std::string (CP866 formats and arguments, one byte per cell).
std::string format_text(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The tools' error exit: writes the message and a line end to standard output, closes all
// streams and ends the program with exit code 1.
[[noreturn]] void kirbet_fail(std::string_view cp866_message);
// The same for a failure of the host: the message, then "PATH: the system's message" on
// standard error.
[[noreturn]] void tool_fail(std::string_view cp866_message, const std::string& path, int error);

// open(2) that never waits: a FIFO without a writer or reader does not block it (the flag is
// cleared again once it is open). -1 with errno on failure.
int open_no_wait(const std::string& path, int flags, unsigned mode = 0);
