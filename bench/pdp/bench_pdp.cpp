// Times tivra (RT-11) and hesko (DOS-11), run headless from key scripts, copying a binary file
// of whole 512-byte blocks to tape and back, against cp of the same bytes, and checks that the
// file comes back whole. Usage: bench_pdp [work-directory] [MiB]
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/common/headless_bench.h"

namespace {

struct Program {
  const char* name;
  const char* path;
  const char* back_name;  // the name it comes back under
  zep_bench::KeyScripts keys;
};

constexpr const char* kToTape =
    "key Down\nkey Down\nkey Enter\ntext *\nkey Enter\nkey Tab\nkey Tab\nkey Tab\nkey Enter\nkey Esc\nkey Esc\n";
constexpr const char* kFromTape = "key Down\nkey Enter\nkey Tab\nkey Tab\nkey Tab\nkey Enter\nkey Esc\nkey Esc\n";

}  // namespace

int main(int argc, char** argv) {
  zep_bench::BenchSetup setup;
  if (!zep_bench::bench_setup(argc, argv, "bench_pdp", setup)) return 1;
  const std::string& dir = setup.dir;
  // Whole blocks, so that the RT-11 copy comes back byte for byte.
  zep_bench::make_input(dir + "/data.bin", setup.mib << 20, false);

  const Program programs[] = {
      {"tivra", TIVRA_PATH, "DATA.BIN",
       {"key Down\nkey Down\nkey Down\nkey Down\nkey Enter\nkey Tab\nkey Enter\nkey Esc\n", kToTape, kFromTape}},
      {"hesko", HESKO_PATH, "data.bin", {"", kToTape, kFromTape}},
  };
  std::printf("tivra and hesko headless, %llu MiB, against cp of the same bytes\n",
              static_cast<unsigned long long>(setup.mib));
  bool ok = true;
  for (const Program& p : programs) {
    // Each program starts from a fresh tape.
    std::filesystem::remove(dir + "/tape.tap");
    const zep_bench::RoundTrip r = zep_bench::round_trip(p.path, dir, "data.bin", p.back_name, true, p.keys, setup.env);
    std::printf("%-6s cp %7.3f s   ", p.name, r.cp);
    r.print_tape_columns();
    ok = ok && r.ok();
  }
  std::filesystem::remove_all(dir);
  return ok ? 0 : 1;
}
