// Writes the DOS-11 demo tape, a SIMH .tap image with three files.
//
//   make_dos11_demo_tape OUT.tap
//
// Layout: per file a 14-byte header (name and type in RADIX-50, UIC [1,1], protection <233>,
// the date, letters 7-9 of the name), 512-byte data records with a shorter last one, TM; then
// one more TM. The date is fixed, so every build makes the same image.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "zep/demo/tap_writer.h"

namespace {

constexpr std::uint16_t kCreated = 25060;  // 1 March 1995: (1995 - 1970) * 1000 + 60

// Up to three characters of " A-Z$.%0-9" as one RADIX-50 word.
std::uint16_t rad50(const std::string& s) {
  static const std::string kSet = " ABCDEFGHIJKLMNOPQRSTUVWXYZ$.%0123456789";
  unsigned w = 0;
  for (std::size_t i = 0; i < 3; ++i) w = w * 40 + (i < s.size() ? static_cast<unsigned>(kSet.find(s[i])) : 0);
  return static_cast<std::uint16_t>(w);
}

std::string header(const std::string& name, const std::string& type) {
  const auto part = [&name](std::size_t at) { return at < name.size() ? name.substr(at, 3) : std::string(); };
  const std::uint16_t words[7] = {rad50(part(0)), rad50(part(3)), rad50(type), 0x0101, 0233, kCreated,
                                  rad50(part(6))};
  std::string h;
  for (std::uint16_t w : words) {
    h += static_cast<char>(w & 0xFF);
    h += static_cast<char>(w >> 8);
  }
  return h;
}

struct DemoFile {
  std::string name, type, data;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_dos11_demo_tape OUT.tap\n");
    return 2;
  }
  std::string text;
  for (int i = 1; i <= 30; ++i) text += "Line " + std::to_string(i) + " of the DOS-11 demo text.\r\n";
  std::string table;
  for (int i = 0; i < 1100; ++i) table += static_cast<char>((i * 13 + i / 256) & 0xFF);
  const std::vector<DemoFile> files = {
      {"README", "TXT", "This tape was written as DOS-11 writes its magtapes.\r\n"},
      {"DEMOTEXTS", "TXT", text},
      {"TABLE", "DAT", table},
  };

  TapImage tape;
  for (const DemoFile& f : files) {
    tape.record(header(f.name, f.type));
    for (std::size_t at = 0; at < f.data.size(); at += 512) tape.record(f.data.substr(at, 512));
    tape.tape_mark();
  }
  tape.tape_mark();

  return tape.save(argv[1]);
}
