// The length lines of the image file, apart from the rest of R and W so that they can be tried
// on any bytes alone.
#include <cstdlib>

#include "lorvan/lorvan.h"

namespace lorvan {

ImageLine next_image_length(std::FILE* f, unsigned& length) {
  char digits[6];
  std::size_t n = 0;
  for (;;) {
    const int c = std::getc(f);
    if (c == EOF) {
      if (std::ferror(f)) return ImageLine::read_error;
      return n == 0 ? ImageLine::end : ImageLine::bad;
    }
    if (c == '\n') break;
    if (c < '0' || c > '9' || n == 5) return ImageLine::bad;
    digits[n++] = static_cast<char>(c);
  }
  if (n == 0) return ImageLine::bad;
  digits[n] = '\0';
  const unsigned long value = std::strtoul(digits, nullptr, 10);
  if (value > kBufferSize) return ImageLine::bad;
  length = static_cast<unsigned>(value);
  return ImageLine::record;
}

}  // namespace lorvan
