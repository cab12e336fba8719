// Writes the Ладор demo tape: a copy tape with three files under user ID DM, as a SIMH .tap
// image.
//
//   make_lador_demo_tape OUT.tap
//
// Layout: the directory (four 512-byte records, a tape mark), then per file a header record,
// its 512-byte data records and a tape mark, then two more tape marks. One entry is a PAT
// file, whose names the directory holds in EBCDIC.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "lador/copy_transfer.h"
#include "lador/ebcdic.h"
#include "lador/tape_directory.h"
#include "platform/console/cp866.h"

namespace {

using Bytes = std::string;

void length(Bytes& out, std::uint32_t n) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((n >> (8 * i)) & 0xFF);
}
void record(Bytes& out, const Bytes& data) {
  length(out, static_cast<std::uint32_t>(data.size()));
  out += data;
  length(out, static_cast<std::uint32_t>(data.size()));
}
void tape_mark(Bytes& out) { length(out, 0); }

struct DemoFile {
  const char *id, *name1, *name2;
  Bytes data;
};

// A name field: the text blank-padded to the width, in EBCDIC for a PAT entry.
void field(std::uint8_t* at, const char* text, int width, bool pat) {
  for (int i = 0; i < width; ++i) {
    const char c = i < static_cast<int>(std::strlen(text)) ? text[i] : ' ';
    at[i] = pat ? static_cast<std::uint8_t>(pc_to_ebcdic_char(static_cast<std::uint8_t>(c)))
                : static_cast<std::uint8_t>(c);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_lador_demo_tape OUT.tap\n");
    return 1;
  }
  const Bytes text(" Демонстрационная лента Ладор.\r\n"_cpv);
  std::vector<DemoFile> files = {
      {"DM", "README", "TEXT", text},
      {"DM", "DATA", "DAT", Bytes()},
      {"DM", "PROG..", "PAT001", Bytes()},
  };
  for (int i = 0; i < 1300; ++i) files[1].data += static_cast<char>(i * 7 + i / 3);
  for (int i = 0; i < 700; ++i) files[2].data += static_cast<char>(0x40 + i % 64);

  std::uint8_t dir[kTapeDirBytes];
  std::memset(dir, kEbcdicBlank, sizeof dir);
  for (std::size_t n = 0; n < files.size(); ++n) {
    std::uint8_t* e = dir + n * kTapeDirEntrySize;
    const DemoFile& f = files[n];
    const bool pat = std::strncmp(f.name2, "PAT", 3) == 0;
    const auto records = static_cast<std::uint16_t>((f.data.size() + kCopyRecord - 1) / kCopyRecord);
    field(e + TDE_NAME1, f.name1, 6, pat);
    field(e + TDE_NAME2, f.name2, 6, pat);
    field(e + TDE_ID, f.id, 2, pat);
    int_to_ebcdic4(static_cast<int>(n + 1), e + TDE_NUMBER);
    e[TDE_SIZE] = static_cast<std::uint8_t>(records & 0xFF);
    e[TDE_SIZE + 1] = static_cast<std::uint8_t>(records >> 8);
  }
  dir[files.size() * kTapeDirEntrySize] = kTapeDirEnd;

  Bytes out;
  for (int r = 0; r < kTapeDirRecords; ++r)
    record(out, Bytes(reinterpret_cast<const char*>(dir) + r * kTapeDirRecord, kTapeDirRecord));
  tape_mark(out);
  for (std::size_t n = 0; n < files.size(); ++n) {
    std::uint8_t header[kCopyRecord];
    make_copy_file_header(header, static_cast<int>(n));
    record(out, Bytes(reinterpret_cast<const char*>(header), kCopyRecord));
    Bytes data = files[n].data;
    data.resize((data.size() + kCopyRecord - 1) / kCopyRecord * kCopyRecord, '\0');
    for (std::size_t at = 0; at < data.size(); at += kCopyRecord) record(out, data.substr(at, kCopyRecord));
    tape_mark(out);
  }
  tape_mark(out);
  tape_mark(out);

  std::FILE* f = std::fopen(argv[1], "wb");
  if (!f || std::fwrite(out.data(), 1, out.size(), f) != out.size() || std::fclose(f) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
