// Times orsel, run headless from key scripts, writing a text file and a binary file to a save
// set and reading them back, against cp and tar of the same bytes, and checks that the files
// come back whole. Usage: bench_orsel [work-directory] [MiB]
#include <cstdio>
#include <filesystem>

#include "bench/common/headless_bench.h"

int main(int argc, char** argv) {
  zep_bench::BenchSetup setup;
  if (!zep_bench::bench_setup(argc, argv, "bench_orsel", setup)) return 1;
  const zep_bench::KeyScripts keys = {
      "key Down\nkey Down\nkey Down\nkey Down\nkey Enter\nkey Tab\nkey Enter\nkey Esc\n",
      "key Down\nkey Down\nkey Down\nkey Enter\ntext BENCH\nkey Tab\nkey Tab\nkey Tab\nkey Enter\nkey Esc\nkey Esc\n",
      "key Down\nkey Down\nkey Enter\nkey Tab\nkey Tab\nkey Tab\nkey Enter\nkey Esc\nkey Esc\n",
  };
  std::printf("orsel headless, %llu MiB each, against cp and tar of the same bytes\n",
              static_cast<unsigned long long>(setup.mib));
  // Names in a save set carry a version.
  const bool ok = zep_bench::text_and_binary(setup, ORSEL_PATH, keys, {"TEXT1.TXT", "DATA1.BIN"}, true);
  std::filesystem::remove_all(setup.dir);
  return ok ? 0 : 1;
}
