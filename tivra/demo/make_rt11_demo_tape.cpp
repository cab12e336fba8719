// Writes the RT-11 demo tape, a SIMH .tap image: an RT-11 volume with three files.
//
//   make_rt11_demo_tape OUT.tap
//
// Layout: VOL1, then per file HDR1 TM data TM EOF1 TM, then TM TM. Labels are 80 bytes at the
// start of a 512-byte block of zeros; data blocks are 512 bytes, the last one zero-padded. The
// creation date is fixed, so every build makes the same image.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "zep/demo/tap_writer.h"

namespace {

constexpr const char* kCreated = " 95060";  // 1 March 1995: (1995 - 1900) * 1000 + 60

// A label block: 80 blanks with the fields put in, then zeros up to 512 bytes.
std::string label(const std::vector<std::pair<std::size_t, std::string>>& fields) {
  std::string image(80, ' ');
  for (const auto& [offset, text] : fields) image.replace(offset, text.size(), text);
  return image + std::string(432, '\0');
}

std::string digits(long value, int width) {
  std::string s = std::to_string(value);
  while (static_cast<int>(s.size()) < width) s.insert(0, "0");
  return s;
}

std::string file_label(const std::string& id, const std::string& name, int seq, long blocks) {
  return label({{0, id}, {4, name}, {21, "TIVRAA"}, {27, "0001"}, {31, digits(seq, 4)}, {35, "000100"},
                {41, kCreated}, {47, " 00000"}, {54, digits(blocks, 6)}, {60, "DECRT11A"}});
}

struct DemoFile {
  std::string name;
  std::string data;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_rt11_demo_tape OUT.tap\n");
    return 2;
  }
  std::string text;
  for (int i = 1; i <= 40; ++i) text += "Line " + std::to_string(i) + " of the RT-11 demo text.\r\n";
  std::string table;
  for (int i = 0; i < 1300; ++i) table += static_cast<char>((i * 7 + i / 256) & 0xFF);
  const std::vector<DemoFile> files = {
      {"README.TXT", "This tape was written as RT-11 writes its magtapes.\r\n"},
      {"DEMO.TXT", text},
      {"TABLE.DAT", table},
  };

  TapImage tape;
  tape.record(label({{0, "VOL1TIVRAA"}, {37, "D%B VARDO"}, {50, "1"}, {79, "3"}}));
  int seq = 1;
  for (const DemoFile& f : files) {
    const long blocks = static_cast<long>((f.data.size() + 511) / 512);
    tape.record(file_label("HDR1", f.name, seq, 0));
    tape.tape_mark();
    for (long b = 0; b < blocks; ++b) {
      std::string block = f.data.substr(static_cast<std::size_t>(b) * 512, 512);
      block.resize(512, '\0');
      tape.record(block);
    }
    tape.tape_mark();
    tape.record(file_label("EOF1", f.name, seq, blocks));
    tape.tape_mark();
    ++seq;
  }
  tape.tape_mark();
  tape.tape_mark();

  return tape.save(argv[1]);
}
