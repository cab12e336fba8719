// The length lines of the image file, apart from the rest of R and W so that they can be tried
// on any bytes alone.
#include "lorvan/lorvan.h"

namespace lorvan {

ImageLine next_image_length(std::FILE* f, unsigned& length) {
  std::size_t n = 0;
  unsigned value = 0;  // at most 5 digits
  for (;;) {
    const int c = getc_unlocked(f);  // one thread reads the file
    if (c == EOF) {
      if (std::ferror(f)) return ImageLine::read_error;
      return n == 0 ? ImageLine::end : ImageLine::bad;
    }
    if (c == '\n') break;
    if (c < '0' || c > '9' || n == 5) return ImageLine::bad;
    value = value * 10 + static_cast<unsigned>(c - '0');
    ++n;
  }
  if (n == 0 || value > kBufferSize) return ImageLine::bad;
  length = value;
  return ImageLine::record;
}

}  // namespace lorvan
