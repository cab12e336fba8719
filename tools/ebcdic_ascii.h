// In-place conversion of a PC file between EBCDIC and ASCII (the printable characters
// 0x20-0x7A only; every other byte is left as it is).
#pragma once

#include <array>
#include <string>

// The EBCDIC code of each ASCII character 0x20-0x7A. The apostrophe and the grave accent share
// 0x7D, so from EBCDIC 0x7D is always the apostrophe.
inline constexpr unsigned char EBCDIC[91] = {
    0x40, 0x5A, 0x7F, 0x7B, 0x5B, 0x6C, 0x50, 0x7D, 0x4D, 0x5D, 0x5C, 0x4E, 0x6B, 0x60, 0x4B, 0x61,
    0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0x7A, 0x5E, 0x4C, 0xAF, 0x6E, 0x6F,
    0x7C, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6,
    0xD7, 0xD8, 0xD9, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xAD, 0xED, 0xBD, 0x5F, 0x6D,
    0x7D, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96,
    0x97, 0x98, 0x99, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9,
};

enum class EbcdicDirection { to_ascii, to_ebcdic };

using ByteMap = std::array<unsigned char, 256>;

// What each byte becomes. To ASCII: the first table entry equal to the byte gives its ASCII
// character, any other byte stays. To EBCDIC: 0x20-0x7A take their code, the rest stay.
const ByteMap& ebcdic_byte_map(EbcdicDirection direction);

// Writes "\n\n\t\tError in file structure." and a line end, then, for a failure of the host,
// "PATH: why" (the system's message) on standard error, and ends with exit code 1.
[[noreturn]] void errormsg(const std::string& path = {}, const char* why = nullptr);

// Converts the file in place. The file is opened for writing before anything else, so a file
// that cannot be written (missing, read-only, not a plain file) is refused untouched. The new
// contents replace the file only when all of it is converted; a failure or a break leaves the
// file as it was. Returns 0 (the result of closing the file); failures end in errormsg.
int copyfile(const std::string& src, EbcdicDirection direction);

int ebcdic_tool_main(int argc, char** argv, EbcdicDirection direction);
