#include "tape/strings.h"

#include <cstddef>

#include "platform/dos/directory.h"

void str_cut_at_blank(char* text, int width) {
  int i = 0;
  while (i < width && text[i] != '\0' && text[i] != ' ') ++i;
  text[i] = '\0';
}

bool str_is_blank(const char* text) {
  for (; *text != '\0'; ++text)
    if (*text != ' ') return false;
  return true;
}

void str_pad_copy(char* dest, const char* src, int width) {
  int i = 0;
  for (; i < width && src[i] != '\0'; ++i) dest[i] = src[i];
  for (; i < width; ++i) dest[i] = ' ';
  dest[width < 0 ? 0 : width] = '\0';
}

int wildcard_mismatch(std::string_view name, std::string_view tmpl) {
  return dos::wildcard_match(tmpl, name) ? 0 : 1;
}
