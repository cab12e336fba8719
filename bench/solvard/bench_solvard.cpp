// Times solvard, run headless from key scripts, copying a text file and a binary file to a
// Files-11 tape and back, against cp of the same bytes, and checks that the files come back
// whole. Usage: bench_solvard [work-directory] [MiB]
#include <cstdio>
#include <filesystem>

#include "bench/common/headless_bench.h"

int main(int argc, char** argv) {
  zep_bench::BenchSetup setup;
  if (!zep_bench::bench_setup(argc, argv, "bench_solvard", setup)) return 1;
  const zep_bench::KeyScripts keys = {
      "key Down\nkey Down\nkey Down\nkey Enter\nkey Tab\nkey Enter\nkey Esc\n",
      "key Down\nkey Down\nkey Enter\ntext *\nkey Enter\nkey Tab\nkey Tab\nkey Enter\nkey Esc\nkey Esc\n",
      "key Down\nkey Enter\nkey Tab\nkey Tab\nkey Tab\nkey Enter\nkey Esc\nkey Esc\n",
  };
  std::printf("solvard headless, %llu MiB each, against cp of the same bytes\n",
              static_cast<unsigned long long>(setup.mib));
  // Tape names are upper case.
  const bool ok = zep_bench::text_and_binary(setup, SOLVARD_PATH, keys, {"TEXT.TXT", "DATA.BIN"}, false);
  std::filesystem::remove_all(setup.dir);
  return ok ? 0 : 1;
}
