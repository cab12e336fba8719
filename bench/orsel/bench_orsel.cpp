// Times orsel, run headless from key scripts, writing a text file and a binary file to a save
// set and reading them back, against cp and tar of the same bytes, and checks that the files
// come back whole. Usage: bench_orsel [work-directory] [MiB]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

struct Result {
  double to_tape = -1, from_tape = -1, cp = -1, tar = -1;
  bool same = false;
};

// One file through the program: initialise, a save set from src/, read back into out/.
Result run_one(const std::string& dir, const std::string& name, const std::string& back_name,
               const std::vector<std::string>& env) {
  const std::string src = dir + "/src", out = dir + "/out";
  fs::remove_all(src);
  fs::remove_all(out);
  fs::create_directories(src);
  fs::create_directories(out);
  fs::rename(dir + "/" + name, src + "/" + name);
  write_file(dir + "/init.keys", "key Down\nkey Down\nkey Down\nkey Down\nkey Enter\nkey Tab\nkey Enter\nkey Esc\n");
  write_file(dir + "/to.keys",
             "key Down\nkey Down\nkey Down\nkey Enter\ntext BENCH\nkey Tab\nkey Tab\nkey Tab\nkey Enter\n"
             "key Esc\nkey Esc\n");
  write_file(dir + "/from.keys",
             "key Down\nkey Down\nkey Enter\nkey Tab\nkey Tab\nkey Tab\nkey Enter\nkey Esc\nkey Esc\n");
  const std::vector<std::string> orsel = {ORSEL_PATH, "0", "6", "6", "6", "0"};
  auto with = [&](const std::string& keys) {
    std::vector<std::string> e(env);
    e.push_back("ZEP_KEYS=" + dir + "/" + keys);
    return e;
  };
  Result r;
  if (timed(orsel, with("init.keys"), dir, 1) < 0) return r;
  r.to_tape = timed(orsel, with("to.keys"), src, 1);
  r.from_tape = timed(orsel, with("from.keys"), out, 1);
  r.same = same_files(src + "/" + name, out + "/" + back_name);
  r.cp = timed({"cp", src + "/" + name, dir + "/cp.copy"}, {}, dir, 0);
  fs::remove(dir + "/cp.copy");
  r.tar = timed({"tar", "cf", dir + "/copy.tar", name}, {}, src, 0);
  fs::remove(dir + "/copy.tar");
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  zep_bench::BenchSetup setup;
  if (!zep_bench::bench_setup(argc, argv, "bench_orsel", setup)) return 1;
  const std::string& dir = setup.dir;
  const std::uint64_t mib = setup.mib;
  const std::vector<std::string>& env = setup.env;

  std::printf("orsel headless, %llu MiB each, against cp and tar of the same bytes\n",
              static_cast<unsigned long long>(mib));
  bool ok = true;
  for (const bool text : {true, false}) {
    const std::string name = text ? "text.txt" : "data.bin";
    make_input(dir + "/" + name, mib << 20, text);
    const Result r = run_one(dir, name, text ? "TEXT1.TXT" : "DATA1.BIN", env);
    const auto ratio = [&r](double t) { return r.cp > 0 ? t / r.cp : 0; };
    std::printf("%-9s cp %7.3f s   tar %7.3f s   to tape %7.3f s (x%.1f)   from tape %7.3f s (x%.1f)   %s\n",
                name.c_str(), r.cp, r.tar, r.to_tape, ratio(r.to_tape), r.from_tape, ratio(r.from_tape),
                r.same ? "same bytes" : "DIFFERENT");
    ok = ok && r.same && r.to_tape >= 0 && r.from_tape >= 0 && r.cp >= 0;
  }
  fs::remove_all(dir);
  return ok ? 0 : 1;
}
