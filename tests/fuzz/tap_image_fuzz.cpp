// The tape image reader on any bytes: scanned, read forward and spaced back over, then written
// at a position the input chooses (behind a damaged stretch too) and read again, which must give
// back what was written as the last objects of the tape.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_file.h"
#include "platform/machine/tap_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::ScratchFile file("tap");
  if (!file.write(data, size)) return 0;
  pc::TapImage image;
  if (image.open(file.path()) != pc::TapeStatus::ok) return 0;
  std::vector<std::uint8_t> record;
  std::size_t objects = 0;
  while (image.read_forward(&record).status != pc::TapeStatus::eom) ++objects;
  while (image.space_reverse().status != pc::TapeStatus::bot) {
  }
  const std::size_t at = size ? data[0] % (objects + 1) : 0;
  for (std::size_t i = 0; i < at; ++i) image.space_forward();
  const std::vector<std::uint8_t> written(size > 1 ? 1u + data[1] : 3u, 0x5A);
  if (image.write_record(written) != pc::TapeStatus::ok || image.write_mark() != pc::TapeStatus::ok) std::abort();
  image.close();
  // Reopened, the image reads on to what was written (whatever lay in front, a damaged stretch
  // included), and ends behind it.
  if (image.open(file.path()) != pc::TapeStatus::ok) std::abort();
  std::vector<pc::TapeStatus> seen;
  std::vector<std::uint8_t> last;
  for (pc::TapeMotion m; (m = image.read_forward(&record)).status != pc::TapeStatus::eom;) {
    seen.push_back(m.status);
    if (m.status == pc::TapeStatus::ok) last = record;
  }
  if (seen.size() < 2 || seen.back() != pc::TapeStatus::tape_mark || seen[seen.size() - 2] != pc::TapeStatus::ok ||
      last != written)
    std::abort();
  return 0;
}
