// Writes the demo tape: a Files-11 labelled volume "PC" with three files, as a SIMH .tap image.
//
//   make_demo_tape OUT.tap
//
// Layout: VOL1, then per file HDR1 HDR2 HDR3 TM data TM EOF1 EOF2 EOF3 TM, then TM TM. Text
// files are variable-length 'D' records in 2048-byte blocks (a 4-digit length that counts
// itself, then the text; a full block is padded with '^'); the binary file is 512-byte 'F'
// records. The creation date is fixed, so every build makes the same image.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "zep/demo/tap_writer.h"

namespace {

constexpr int kBlock = 2048;
constexpr const char* kCreated = "95060";  // 1 March 1995: (1995 - 1900) * 1000 + 60

using Bytes = std::string;

// An 80-byte label: blanks with the fields put in.
class Label {
 public:
  Label() : image_(80, ' ') {}
  Label& put(std::size_t offset, const std::string& text) {
    image_.replace(offset, text.size(), text);
    return *this;
  }
  const Bytes& bytes() const { return image_; }

 private:
  Bytes image_;
};

std::string digits(long value, int width) {
  std::string s = std::to_string(value);
  while (static_cast<int>(s.size()) < width) s.insert(0, "0");
  return s;
}

Label vol1() { return Label().put(0, "VOL1PC").put(50, "1").put(79, "3"); }

Label file1(const char* id, const std::string& name, int seq, long blocks) {
  Label l;
  l.put(0, std::string(id) + "1").put(4, name).put(21, "PC").put(27, "0001");
  l.put(31, digits(seq, 4)).put(35, "000100").put(41, std::string(kCreated) + '\0');
  l.put(47, " 00000").put(54, digits(blocks, 6)).put(60, "DECFILE11A");
  return l;
}

Label file2(const char* id, char format, int record_length, char carriage) {
  Label l;
  l.put(0, std::string(id) + "2").put(4, std::string(1, format)).put(5, digits(kBlock, 5));
  l.put(10, digits(record_length, 5)).put(36, std::string(1, carriage)).put(50, "00");
  return l;
}

Label file3(const char* id) { return Label().put(0, std::string(id) + "3"); }

// Blocks of 'D' records, one per line.
std::vector<Bytes> text_blocks(const std::vector<std::string>& lines) {
  std::vector<Bytes> blocks;
  Bytes block;
  for (const std::string& line : lines) {
    const Bytes rec = digits(static_cast<long>(line.size()) + 4, 4) + line;
    if (block.size() + rec.size() > static_cast<std::size_t>(kBlock)) {
      block.resize(kBlock, '^');
      blocks.push_back(block);
      block.clear();
    }
    block += rec;
  }
  if (!block.empty()) blocks.push_back(block);
  return blocks;
}

// Blocks of 512-byte 'F' records; the last record is zero-filled.
std::vector<Bytes> fixed_blocks(Bytes data) {
  if (data.size() % 512 != 0) data.resize((data.size() / 512 + 1) * 512, '\0');
  std::vector<Bytes> blocks;
  for (std::size_t at = 0; at < data.size(); at += kBlock) blocks.push_back(data.substr(at, kBlock));
  return blocks;
}

struct DemoFile {
  std::string name;
  char format;
  std::vector<Bytes> blocks;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_demo_tape OUT.tap\n");
    return 1;
  }

  std::vector<std::string> readme = {
      "DEMO TAPE OF THE ZEP SUITE",
      "",
      "This Files-11 labelled volume was written by the build.",
      "Copy its files to the PC with the Vms menu, Copy.",
  };
  std::vector<std::string> listing;
  for (int i = 1; i <= 150; ++i)
    listing.push_back("RECORD " + digits(i, 4) + "  THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG");
  Bytes table;
  for (int i = 0; i < 3000; ++i) table += static_cast<char>((i * 7 + 3) & 0xFF);

  const std::vector<DemoFile> files = {
      {"README.TXT", 'D', text_blocks(readme)},
      {"LISTING.DOC", 'D', text_blocks(listing)},
      {"TABLE.DAT", 'F', fixed_blocks(table)},
  };

  TapImage tap;
  tap.record(vol1().bytes());
  int seq = 0;
  for (const DemoFile& f : files) {
    ++seq;
    const int record_length = f.format == 'F' ? 512 : kBlock;
    const char carriage = f.format == 'F' ? 'M' : ' ';
    tap.record(file1("HDR", f.name, seq, 0).bytes());
    tap.record(file2("HDR", f.format, record_length, carriage).bytes());
    tap.record(file3("HDR").bytes());
    tap.tape_mark();
    for (const Bytes& b : f.blocks) tap.record(b);
    tap.tape_mark();
    tap.record(file1("EOF", f.name, seq, static_cast<long>(f.blocks.size())).bytes());
    tap.record(file2("EOF", f.format, record_length, carriage).bytes());
    tap.record(file3("EOF").bytes());
    tap.tape_mark();
  }
  tap.tape_mark();
  tap.tape_mark();

  return tap.save(argv[1]);
}
