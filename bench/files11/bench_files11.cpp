// Times the Files-11 copy to tape and back (labels, record stream, driver and emulated drive)
// of a text file and a binary file against cp of the same bytes, and prints the ratios.
// Usage: bench_files11 [work-directory] [MiB]
#include <stdlib.h>

#include <chrono>
#include <cstring>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/console/cp866.h"
#include "solvard/files11_tape.h"
#include "tape/error_routine.h"

namespace {

namespace fs = std::filesystem;

// Gives the elapsed time even when `f` fails. The outcome goes only into `ok`, so each caller
// tests that before using the seconds.
double seconds_of(const std::function<bool()>& f, bool& ok) {
  const auto t0 = std::chrono::steady_clock::now();
  ok = f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Lines hold 0 to 119 small letters before CR LF, an empty line being possible. The letters are
// taken from shifted copies of one generator value, so they repeat every 16 characters within a
// line. Whole lines are written until `bytes` is reached, so the file can run up to 120 bytes
// over.
void make_text(const std::string& path, std::uint64_t bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::uint32_t x = 7;
  std::string line;
  for (std::uint64_t done = 0; done < bytes;) {
    line.clear();
    const int len = static_cast<int>((x = x * 1103515245u + 12345u) >> 16) % 120;
    for (int i = 0; i < len; ++i) line += static_cast<char>('a' + (x >> (i % 16)) % 26);
    line += "\r\n";
    out << line;
    done += line.size();
  }
}

// Writes whole 65536-byte chunks, so a size that is no multiple of that is rounded up; the MiB
// counts passed by main come out exact. The fixed seed gives the same file on every run.
void make_binary(const std::string& path, std::uint64_t bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::vector<char> data(1 << 16);
  std::uint32_t x = 1;
  for (std::uint64_t done = 0; done < bytes; done += data.size()) {
    for (char& c : data) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 16);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
  }
}

bool cp(const std::string& from, const std::string& to) {
  return std::system(("cp '" + from + "' '" + to + "'").c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path dir = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "bench-files11";
  const std::uint64_t mib = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 64;
  fs::remove_all(dir);
  fs::create_directories(dir / "in");
  fs::create_directories(dir / "out");
  ::setenv("ZEP_SCREEN", "headless", 1);
  // The routine gets its text in CP866, so it is converted before going to a UTF-8 stderr.
  set_error_routine([](const char*, const char* text) {
    std::fprintf(stderr, "error: %s\n", cp866::to_utf8(text).c_str());
  });
  const std::uint64_t bytes = mib << 20;
  const std::string in = (dir / "in").string(), out = (dir / "out").string();
  make_text(in + "/TEXT.TXT", bytes);
  make_binary(in + "/DATA.BIN", bytes);

  struct Row {
    // Points at a string literal of the loop below, so it is still valid when the table is printed
    // after the loop.
    const char* name;
    double tape_to, tape_from, cp_time;
  };
  std::vector<Row> rows;
  for (const char* name : {"TEXT.TXT", "DATA.BIN"}) {
    const std::string tap = (dir / (std::string(name) + ".tap")).string();
    fs::remove(tap);
    pc::MachineConfig config;
    config.tape_path = tap;
    // Four times the data plus 64 MiB: 64 MiB of input gives a tape of 320 MiB.
    config.capacity_bytes = 4 * bytes + (64u << 20);
    // Declared before the buffer, the drive and the tape, so it is destroyed after them. Each file
    // gets a machine and a tape image of its own.
    pc::MachineScope scope(config);
    pc::DmaBuffer buffer(kFiles11BufferSize);
    TapeDrive drive;
    if (mt_open(drive, 0, 1, 1, 1, 0) != 0) return 1;
    LabeledTape tape;
    labeled_tape_init(tape, buffer, drive);
    if (tape_initialize(tape) != 1) return 1;
    // The copy has to start from the beginning of the tape, not from where initialising left it.
    mt_command(drive, MT_CMD_REWIND, 0);
    TextExtensions words;
    std::strcpy(words.text, "TXT");
    words.split();
    // The size is asked of the file system, as the text file may be longer than `bytes`.
    std::vector<PcFileToCopy> files{pc_file_to_copy(in, name, fs::file_size(in + "/" + name))};
    files11_prepare(files.back(), words);
    bool ok = false;
    Row r{name, 0, 0, 0};
    r.tape_to = seconds_of([&] { return tape_copy_to(tape, files, 1, nullptr) == 1; }, ok);
    if (!ok) return 2;
    // Back to the start before reading; the rewind stays outside both timed calls.
    mt_command(drive, MT_CMD_REWIND, 0);
    r.tape_from = seconds_of([&] { return tape_copy_from(tape, name, 1, out, nullptr) == 1; }, ok);
    if (!ok) return 3;
    if (std::system(("cmp -s '" + in + "/" + name + "' '" + out + "/" + name + "'").c_str()) != 0) {
      std::fprintf(stderr, "%s came back different\n", name);
      return 5;
    }
    // The prefix keeps cp from overwriting the file that came back from tape.
    r.cp_time = seconds_of([&] { return cp(in + "/" + name, out + "/cp-" + name); }, ok);
    if (!ok) return 4;
    mt_close(drive);
    rows.push_back(r);
  }
  std::printf("%-10s %10s %10s %10s %8s %8s\n", "file", "to tape s", "back s", "cp s", "to/cp", "back/cp");
  for (const Row& r : rows) {
    // A ratio above 1 means slower than cp: 0.5 s to tape against 0.1 s for cp prints 5.0.
    std::printf("%-10s %10.3f %10.3f %10.3f %8.1f %8.1f\n", r.name, r.tape_to, r.tape_from, r.cp_time,
                r.tape_to / r.cp_time, r.tape_from / r.cp_time);
  }
  fs::remove_all(dir);
  return 0;
}
