/*
 * Walks each mask part once from the left, without backtracking; both parts must match.
 */
#include "tools/dos_mask.h"

namespace {
char fold(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

struct Parts {
  std::string_view base, ext;
};

Parts split(std::string_view s) {
  const auto dot = s.rfind('.');
  if (dot == std::string_view::npos) return {s, {}};
  return {s.substr(0, dot), s.substr(dot + 1)};
}

bool match_part(std::string_view mask, std::string_view name) {
  std::size_t at = 0;
  for (char m : mask) {
    // Mask characters after the star are not looked at: A*B matches AXC.
    if (m == '*') return true;
    if (m == '?') {
      if (at < name.size()) ++at;
      continue;
    }
    if (at >= name.size() || fold(m) != fold(name[at])) return false;
    ++at;
  }
  return at == name.size();
}
}  // namespace

bool dos_mask_match(std::string_view mask, std::string_view name) {
  const Parts m = split(mask), n = split(name);
  return match_part(m.base, n.base) && match_part(m.ext, n.ext);
}
