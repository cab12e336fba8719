// The EBCDIC code of the Ладор tapes, Cyrillic included, and its conversion to and from CP866.
//
// The table is the one source: every EBCDIC byte has one CP866 character (0xAD, the letter н,
// for the codes without an equivalent). The reverse table is built from it once, on first
// use, taking for a character that occurs more than once its lowest code, except н, whose own
// code 0x9D is taken and not the first of the codes without an equivalent. A character that
// occurs nowhere in the table (a comma, '_', '~', the box-drawing block, ...) has no code.
//
// Only names, sequence numbers and header digits are converted; file data never is.
#pragma once

#include <array>
#include <cstdint>

inline constexpr std::uint8_t kEbcdicBlank = 0x40;
// The result of pc_to_ebcdic_char for a character without a code.
inline constexpr int kNoEbcdic = -1;

extern const std::array<std::uint8_t, 256> EBCDIC_TO_PC;

std::uint8_t ebcdic_to_pc_char(std::uint8_t code);
// The EBCDIC code of a CP866 character, or kNoEbcdic.
int pc_to_ebcdic_char(std::uint8_t c);

// Converts exactly n bytes of `src` (NUL bytes included) and writes a NUL after them: `dest`
// holds n + 1 bytes.
void ebcdic_to_pc_n(char* dest, const std::uint8_t* src, int n);
// Converts characters of `src` until n are done or its NUL is reached; no terminator is
// written, the bytes of `dest` after the text stay as they were. False (and `dest` untouched)
// when a character has no code.
bool pc_to_ebcdic_n(std::uint8_t* dest, const char* src, int n);
