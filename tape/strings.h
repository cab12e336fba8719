// Helpers for the blank-padded name fields of tape labels and directories, and the wildcard
// match of names against the users' templates. Byte strings, NUL-terminated.
#pragma once

#include <string_view>

// Writes a NUL at the first blank within the first `width` characters, or at `width` when
// neither a blank nor the end of the text comes first.
void str_cut_at_blank(char* text, int width);

// True when the text is empty or holds only blanks (a field left unfilled).
bool str_is_blank(const char* text);

// Copies at most `width` characters of `src`, pads with blanks to `width` and ends with a NUL:
// `dest` holds width + 1 bytes.
void str_pad_copy(char* dest, const char* src, int width);

// 0 when the name matches the template, 1 when not. '*' matches any run of characters (also
// none), '?' exactly one; ASCII letters compare without regard to case, every other byte
// (Cyrillic included) must be equal. Time is at most proportional to the product of the
// lengths, whatever the template.
int wildcard_mismatch(std::string_view name, std::string_view tmpl);
inline int wildcard_mismatch(const char* name, const char* tmpl) {
  return wildcard_mismatch(std::string_view(name ? name : ""), std::string_view(tmpl ? tmpl : ""));
}
