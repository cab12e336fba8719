// Times solvard, run headless from key scripts, copying a text file and a binary file to a
// Files-11 tape and back, against cp of the same bytes, and checks that the files come back
// whole. Usage: bench_solvard [work-directory] [MiB]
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
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Runs a program in `dir` with extra environment settings; seconds of wall time, or -1 when it
// could not run or ended with another code than `expected`.
double timed(const std::vector<std::string>& args, const std::vector<std::string>& env_extra,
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

void write_file(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

bool same_files(const std::string& a, const std::string& b) {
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
void make_input(const std::string& path, std::uint64_t bytes, bool text) {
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

struct Result {
  double to_tape = -1, from_tape = -1, cp = -1;
  bool same = false;
};

// One file through the program: initialise, copy to tape from src/, copy back into out/.
Result run_one(const std::string& dir, const std::string& name, const std::vector<std::string>& env) {
  const std::string src = dir + "/src", out = dir + "/out";
  fs::remove_all(src);
  fs::remove_all(out);
  fs::create_directories(src);
  fs::create_directories(out);
  fs::rename(dir + "/" + name, src + "/" + name);
  write_file(dir + "/init.keys", "key Down\nkey Down\nkey Down\nkey Enter\nkey Tab\nkey Enter\nkey Esc\n");
  write_file(dir + "/to.keys",
             "key Down\nkey Down\nkey Enter\ntext *\nkey Enter\nkey Tab\nkey Tab\nkey Enter\n"
             "key Esc\nkey Esc\n");
  write_file(dir + "/from.keys", "key Down\nkey Enter\nkey Tab\nkey Tab\nkey Tab\nkey Enter\nkey Esc\nkey Esc\n");
  const std::vector<std::string> solvard = {SOLVARD_PATH, "0", "6", "6", "6", "0"};
  auto with = [&](const std::string& keys) {
    std::vector<std::string> e(env);
    e.push_back("ZEP_KEYS=" + dir + "/" + keys);
    return e;
  };
  Result r;
  if (timed(solvard, with("init.keys"), dir, 1) < 0) return r;
  r.to_tape = timed(solvard, with("to.keys"), src, 1);
  r.from_tape = timed(solvard, with("from.keys"), out, 1);
  // Tape names are upper case.
  std::string upper = name;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  r.same = same_files(src + "/" + name, out + "/" + upper);
  r.cp = timed({"cp", src + "/" + name, dir + "/cp.copy"}, {}, dir, 0);
  fs::remove(dir + "/cp.copy");
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string base = argc > 1 ? argv[1] : fs::temp_directory_path().string();
  const std::uint64_t mib = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 64;
  std::string templ = base + "/bench_solvard.XXXXXX";
  if (mkdtemp(templ.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string dir = templ;
  const std::vector<std::string> env = {
      "ZEP_SCREEN=headless", "ZEP_TAPE=" + dir + "/tape.tap",
      "ZEP_TAPE_CAPACITY=" + std::to_string((mib << 21) + (64u << 20)), "ZEP_DUMP=/dev/null"};

  std::printf("solvard headless, %llu MiB each, against cp of the same bytes\n",
              static_cast<unsigned long long>(mib));
  bool ok = true;
  for (const bool text : {true, false}) {
    const std::string name = text ? "text.txt" : "data.bin";
    make_input(dir + "/" + name, mib << 20, text);
    const Result r = run_one(dir, name, env);
    const auto ratio = [&r](double t) { return r.cp > 0 ? t / r.cp : 0; };
    std::printf("%-9s cp %7.3f s   to tape %7.3f s (x%.1f)   from tape %7.3f s (x%.1f)   %s\n",
                name.c_str(), r.cp, r.to_tape, ratio(r.to_tape), r.from_tape, ratio(r.from_tape),
                r.same ? "same bytes" : "DIFFERENT");
    ok = ok && r.same && r.to_tape >= 0 && r.from_tape >= 0 && r.cp >= 0;
  }
  fs::remove_all(dir);
  return ok ? 0 : 1;
}
