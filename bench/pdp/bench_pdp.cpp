// Times tivra (RT-11) and hesko (DOS-11), run headless from key scripts, copying a binary file
// of whole 512-byte blocks to tape and back, against cp of the same bytes, and checks that the
// file comes back whole. Usage: bench_pdp [work-directory] [MiB]
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/common/headless_bench.h"

namespace {

namespace fs = std::filesystem;
using zep_bench::make_input;
using zep_bench::same_files;
using zep_bench::timed;
using zep_bench::write_file;

struct Program {
  const char* name;
  const char* path;
  const char* init_keys;  // empty: no initialisation
  const char* to_keys;
  bool upper;  // names come back in upper case
};

struct Result {
  double to_tape = -1, from_tape = -1, cp = -1;
  bool same = false;
};

Result run_one(const std::string& dir, const Program& p, const std::vector<std::string>& env) {
  const std::string name = "data.bin", src = dir + "/src", out = dir + "/out";
  fs::remove_all(src);
  fs::remove_all(out);
  fs::create_directories(src);
  fs::create_directories(out);
  fs::copy_file(dir + "/" + name, src + "/" + name);
  fs::remove(dir + "/tape.tap");
  write_file(dir + "/init.keys", p.init_keys);
  write_file(dir + "/to.keys", p.to_keys);
  write_file(dir + "/from.keys", "key Down\nkey Enter\nkey Tab\nkey Tab\nkey Tab\nkey Enter\nkey Esc\nkey Esc\n");
  const std::vector<std::string> args = {p.path, "0", "6", "6", "6", "0"};
  auto with = [&](const std::string& keys) {
    std::vector<std::string> e(env);
    e.push_back("ZEP_KEYS=" + dir + "/" + keys);
    return e;
  };
  Result r;
  if (*p.init_keys && timed(args, with("init.keys"), dir, 1) < 0) return r;
  r.to_tape = timed(args, with("to.keys"), src, 1);
  r.from_tape = timed(args, with("from.keys"), out, 1);
  std::string back = name;
  if (p.upper)
    for (char& c : back) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  r.same = same_files(src + "/" + name, out + "/" + back);
  r.cp = timed({"cp", src + "/" + name, dir + "/cp.copy"}, {}, dir, 0);
  fs::remove(dir + "/cp.copy");
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  zep_bench::BenchSetup setup;
  if (!zep_bench::bench_setup(argc, argv, "bench_pdp", setup)) return 1;
  const std::string& dir = setup.dir;
  const std::uint64_t mib = setup.mib;
  // Whole blocks, so that the RT-11 copy comes back byte for byte.
  make_input(dir + "/data.bin", mib << 20, false);

  const Program programs[] = {
      {"tivra", TIVRA_PATH, "key Down\nkey Down\nkey Down\nkey Down\nkey Enter\nkey Tab\nkey Enter\nkey Esc\n",
       "key Down\nkey Down\nkey Enter\ntext *\nkey Enter\nkey Tab\nkey Tab\nkey Tab\nkey Enter\nkey Esc\nkey Esc\n",
       true},
      {"hesko", HESKO_PATH, "",
       "key Down\nkey Down\nkey Enter\ntext *\nkey Enter\nkey Tab\nkey Tab\nkey Tab\nkey Enter\nkey Esc\nkey Esc\n",
       false},
  };
  std::printf("tivra and hesko headless, %llu MiB, against cp of the same bytes\n",
              static_cast<unsigned long long>(mib));
  bool ok = true;
  for (const Program& p : programs) {
    const Result r = run_one(dir, p, setup.env);
    const auto ratio = [&r](double t) { return r.cp > 0 ? t / r.cp : 0; };
    std::printf("%-6s cp %7.3f s   to tape %7.3f s (x%.1f)   from tape %7.3f s (x%.1f)   %s\n", p.name, r.cp,
                r.to_tape, ratio(r.to_tape), r.from_tape, ratio(r.from_tape), r.same ? "same bytes" : "DIFFERENT");
    ok = ok && r.same && r.to_tape >= 0 && r.from_tape >= 0 && r.cp >= 0;
  }
  fs::remove_all(dir);
  return ok ? 0 : 1;
}
