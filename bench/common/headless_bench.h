// What the headless benchmarks share: a program run and timed, input files of text lines or
// random bytes, and the byte-for-byte comparison of what came back.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace zep_bench {

namespace fs = std::filesystem;

// Runs a program in `dir` with extra environment settings; seconds of wall time, or -1 when it
// could not run or ended with another code than `expected`.
inline double timed(const std::vector<std::string>& args, const std::vector<std::string>& env_extra,
             const std::string& dir, int expected) {
  std::vector<std::string> env_s(env_extra);
  for (char** e = environ; *e != nullptr; ++e) env_s.emplace_back(*e);
  std::vector<char*> envp, argv;
  for (auto& e : env_s) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args_s(args);
  for (auto& a : args_s) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const std::string cwd = fs::current_path().string();
  const auto start = std::chrono::steady_clock::now();
  fs::current_path(dir);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  fs::current_path(cwd);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  const auto end = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != expected) return -1;
  return std::chrono::duration<double>(end - start).count();
}

inline void write_file(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

inline bool same_files(const std::string& a, const std::string& b) {
  std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
  std::vector<char> x(1 << 20), y(1 << 20);
  for (;;) {
    fa.read(x.data(), static_cast<std::streamsize>(x.size()));
    fb.read(y.data(), static_cast<std::streamsize>(y.size()));
    if (fa.gcount() != fb.gcount()) return false;
    if (fa.gcount() == 0) return fa.eof() && fb.eof();
    if (!std::equal(x.begin(), x.begin() + fa.gcount(), y.begin())) return false;
  }
}

// Text lines of 20 to 99 characters ended by CR LF (at least `bytes`), or `bytes` random bytes.
inline void make_input(const std::string& path, std::uint64_t bytes, bool text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::vector<char> chunk;
  std::uint32_t x = 7;
  auto next = [&x] { return (x = x * 1103515245u + 12345u) >> 16; };
  std::uint64_t done = 0;
  while (done < bytes) {
    chunk.clear();
    if (text) {
      const std::uint64_t len = 20 + next() % 80;
      for (std::uint64_t i = 0; i < len; ++i) chunk.push_back(static_cast<char>(' ' + next() % 95));
      chunk.push_back('\r');
      chunk.push_back('\n');
    } else {
      chunk.resize(8192);
      for (char& c : chunk) c = static_cast<char>(next());
    }
    // Text ends with a whole line (a cut one would come back ended by CR LF).
    const std::uint64_t n = text ? chunk.size() : std::min<std::uint64_t>(chunk.size(), bytes - done);
    out.write(chunk.data(), static_cast<std::streamsize>(n));
    done += n;
  }
}

// The setting that gives a tape image room for twice `mib` MiB of data.
inline std::string tape_capacity(std::uint64_t mib) {
  return "ZEP_TAPE_CAPACITY=" + std::to_string((mib << 21) + (64u << 20));
}

// The scratch directory and the headless settings of a run: [work-directory] [MiB] from the
// command line (the temporary folder and 64 by default), a tape image in the directory with
// room for twice the data.
struct BenchSetup {
  std::string dir;
  std::uint64_t mib = 64;
  std::vector<std::string> env;
};
inline bool bench_setup(int argc, char** argv, const std::string& prefix, BenchSetup& out) {
  const std::string base = argc > 1 ? argv[1] : fs::temp_directory_path().string();
  out.mib = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 64;
  std::string templ = base + "/" + prefix + ".XXXXXX";
  if (mkdtemp(templ.data()) == nullptr) {
    std::perror("mkdtemp");
    return false;
  }
  out.dir = templ;
  out.env = {"ZEP_SCREEN=headless", "ZEP_TAPE=" + out.dir + "/tape.tap", tape_capacity(out.mib),
             "ZEP_DUMP=/dev/null"};
  return true;
}

// The key scripts of one round trip; no initialisation when `init` is empty.
struct KeyScripts {
  std::string init, to_tape, from_tape;
};

// The times of one round trip (-1: the step failed) and whether the file came back whole.
struct RoundTrip {
  double to_tape = -1, from_tape = -1, cp = -1;
  bool same = false;

  bool ok() const { return same && to_tape >= 0 && from_tape >= 0 && cp >= 0; }
  // The tape columns of a result row: both times with their ratio to cp, and the comparison.
  void print_tape_columns() const {
    const auto ratio = [this](double t) { return cp > 0 ? t / cp : 0; };
    std::printf("to tape %7.3f s (x%.1f)   from tape %7.3f s (x%.1f)   %s\n", to_tape, ratio(to_tape), from_tape,
                ratio(from_tape), same ? "same bytes" : "DIFFERENT");
  }
};

// One file through a headless program: `dir/name` goes into an emptied dir/src (moved, or
// copied when `keep` so that a later round has it again); the tape is initialised, written
// from src/ and read back into an emptied dir/out; src/name is compared with out/back_name;
// and cp of the same file is timed.
inline RoundTrip round_trip(const std::string& program, const std::string& dir, const std::string& name,
                            const std::string& back_name, bool keep, const KeyScripts& keys,
                            const std::vector<std::string>& env) {
  const std::string src = dir + "/src", out = dir + "/out";
  fs::remove_all(src);
  fs::remove_all(out);
  fs::create_directories(src);
  fs::create_directories(out);
  if (keep)
    fs::copy_file(dir + "/" + name, src + "/" + name);
  else
    fs::rename(dir + "/" + name, src + "/" + name);
  write_file(dir + "/init.keys", keys.init);
  write_file(dir + "/to.keys", keys.to_tape);
  write_file(dir + "/from.keys", keys.from_tape);
  const std::vector<std::string> args = {program, "0", "6", "6", "6", "0"};
  auto with = [&](const std::string& script) {
    std::vector<std::string> e(env);
    e.push_back("ZEP_KEYS=" + dir + "/" + script);
    return e;
  };
  RoundTrip r;
  if (!keys.init.empty() && timed(args, with("init.keys"), dir, 1) < 0) return r;
  r.to_tape = timed(args, with("to.keys"), src, 1);
  r.from_tape = timed(args, with("from.keys"), out, 1);
  r.same = same_files(src + "/" + name, out + "/" + back_name);
  r.cp = timed({"cp", src + "/" + name, dir + "/cp.copy"}, {}, dir, 0);
  fs::remove(dir + "/cp.copy");
  return r;
}

// A text file and a binary file of setup.mib MiB each through `program`, a row each: the time of
// cp (and of tar when `tar`) beside the tape columns. `back_names` are the names the text file
// and the binary file come back under. True when both came back whole.
inline bool text_and_binary(const BenchSetup& setup, const std::string& program, const KeyScripts& keys,
                            const std::string (&back_names)[2], bool tar) {
  bool ok = true;
  for (const bool text : {true, false}) {
    const std::string name = text ? "text.txt" : "data.bin";
    make_input(setup.dir + "/" + name, setup.mib << 20, text);
    const RoundTrip r = round_trip(program, setup.dir, name, back_names[text ? 0 : 1], false, keys, setup.env);
    std::printf("%-9s cp %7.3f s   ", name.c_str(), r.cp);
    if (tar) {
      std::printf("tar %7.3f s   ", timed({"tar", "cf", setup.dir + "/copy.tar", name}, {}, setup.dir + "/src", 0));
      fs::remove(setup.dir + "/copy.tar");
    }
    r.print_tape_columns();
    ok = ok && r.ok();
  }
  return ok;
}

}  // namespace zep_bench
