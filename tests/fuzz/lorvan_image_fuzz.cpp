// lorvan's image file form on any bytes: length lines and the bytes they promise, read as W
// reads them, never past the transfer area.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "lorvan/lorvan.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::FILE* f = ::fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
  if (!f) return 0;
  std::vector<std::uint8_t> buffer(lorvan::kBufferSize);
  for (;;) {
    unsigned length = 0;
    const lorvan::ImageLine line = lorvan::next_image_length(f, length);
    if (line != lorvan::ImageLine::record) break;
    if (length > lorvan::kBufferSize) std::abort();
    if (std::fread(buffer.data(), 1, length, f) != length) break;
  }
  std::fclose(f);
  return 0;
}
