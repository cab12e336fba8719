#include "tape/strings.h"

#include <cstddef>

#include "platform/dos/ascii.h"

void str_cut_at_blank(char* text, int width) {
  int i = 0;
  while (i < width && text[i] != '\0' && text[i] != ' ') ++i;
  text[i] = '\0';
}

void str_pad_copy(char* dest, const char* src, int width) {
  int i = 0;
  for (; i < width && src[i] != '\0'; ++i) dest[i] = src[i];
  for (; i < width; ++i) dest[i] = ' ';
  dest[width < 0 ? 0 : width] = '\0';
}

namespace {
// ASCII letters only, on the byte value: the same in every locale.
char fold(char c) { return ascii::upper(c); }
}  // namespace

int wildcard_mismatch(std::string_view name, std::string_view tmpl) {
  // Greedy scan with one back-up point: the last '*' seen and the name position it was tried
  // at. A later '*' makes earlier ones irrelevant, so one back-up point is enough.
  std::size_t n = 0, t = 0;
  std::size_t star = std::string_view::npos, star_n = 0;
  while (n < name.size()) {
    if (t < tmpl.size() && tmpl[t] == '*') {
      star = t++;
      star_n = n;
    } else if (t < tmpl.size() && (tmpl[t] == '?' || fold(tmpl[t]) == fold(name[n]))) {
      ++t;
      ++n;
    } else if (star != std::string_view::npos) {
      t = star + 1;
      n = ++star_n;
    } else {
      return 1;
    }
  }
  while (t < tmpl.size() && tmpl[t] == '*') ++t;
  return t == tmpl.size() ? 0 : 1;
}
