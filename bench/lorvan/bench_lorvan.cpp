// Times lorvan R (tape to image) and W (image to tape) of a 64 MiB tape against cp of the same
// bytes, and prints the ratios. Usage: bench_lorvan [work-directory] [MiB]
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/common/headless_bench.h"

namespace {

namespace fs = std::filesystem;

// Serves as the data length, both length words and the step of the loop in make_tape, which have
// to agree.
constexpr std::uint32_t kRecord = 8192;

// Puts the low byte first whatever the byte order of the host: 8192 (0x2000) is written as 00 20
// 00 00.
void put32(std::ofstream& out, std::uint32_t v) {
  const char b[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                     static_cast<char>(v >> 24)};
  out.write(b, 4);
}

// Each record stands between two copies of its length, 8200 bytes in the image for 8192 of data. A
// 64 MiB tape has 8192 records and takes 67174408 bytes with the closing words.
void make_tape(const std::string& path, std::uint64_t bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::vector<char> data(kRecord);
  std::uint32_t x = 1;
  for (std::uint64_t done = 0; done < bytes; done += kRecord) {
    for (char& c : data) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 16);
    put32(out, kRecord);
    out.write(data.data(), kRecord);
    put32(out, kRecord);
  }
  // A length of zero is a tape mark in this image layout; two in a row close the tape.
  put32(out, 0);
  put32(out, 0);
}

// The shortest time is the one least disturbed by other load. One failed run makes the whole
// result -1, which `best` also holds until the first time is in.
double best_of(int runs, const std::vector<std::string>& args,
               const std::vector<std::string>& env, const std::string& dir) {
  double best = -1;
  for (int i = 0; i < runs; ++i) {
    const double t = zep_bench::timed(args, env, dir, 0);
    if (t < 0) return -1;
    best = best < 0 ? t : std::min(best, t);
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  zep_bench::BenchSetup setup;
  if (!zep_bench::bench_setup(argc, argv, "bench_lorvan", setup)) return 1;
  const std::string& dir = setup.dir;
  const std::uint64_t mib = setup.mib;
  const std::string tape = dir + "/tape.tap";
  make_tape(tape, mib << 20);
  const std::string capacity = zep_bench::tape_capacity(mib);
  const int runs = 3;

  const double cp_tape = best_of(runs, {"cp", "tape.tap", "copy.tap"}, {}, dir);
  // R has to come before the next two measurements, because it makes the image.mt that they read.
  const double read = best_of(runs, {LORVAN_PATH, "R", "image.mt"},
                              {"ZEP_TAPE=" + tape, capacity}, dir);
  const double cp_image = best_of(runs, {"cp", "image.mt", "copy.mt"}, {}, dir);
  // W gets a tape image of its own, so tape.tap stays as it was made.
  const double write = best_of(runs, {LORVAN_PATH, "W", "image.mt"},
                               {"ZEP_TAPE=" + dir + "/written.tap", capacity}, dir);
  const auto size = [&](const char* name) {
    std::error_code ec;
    return static_cast<double>(fs::file_size(dir + "/" + name, ec)) / (1 << 20);
  };
  std::printf("tape %.1f MiB in %u-byte records, best of %d runs\n", size("tape.tap"), kRecord,
              runs);
  std::printf("cp tape        %8.3f s\n", cp_tape);
  std::printf("lorvan R       %8.3f s   ratio %.2f\n", read, cp_tape > 0 ? read / cp_tape : 0);
  std::printf("cp image       %8.3f s\n", cp_image);
  std::printf("lorvan W       %8.3f s   ratio %.2f\n", write, cp_image > 0 ? write / cp_image : 0);
  fs::remove_all(dir);
  // Any failed measurement gives exit code 1, after the table has been printed.
  return read < 0 || write < 0 || cp_tape < 0 || cp_image < 0 ? 1 : 0;
}
