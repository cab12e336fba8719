// Writes the BACKUP demo tape (saveset.tap): an initialised volume "PC" with one save set, DEMO, of four
// files (two texts, a table, a text in a subdirectory), as a SIMH .tap image.
//
//   make_saveset_demo OUT.tap
//
// The set is written by orsel's own copy to tape on the emulated drive, from files made in a
// scratch directory; dates are fixed, so every build makes the same image.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "orsel/backup/vms_time.h"
#include "orsel/save_set.h"
#include "platform/console/cp866.h"
#include "tape/error_routine.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_saveset_demo OUT.tap\n");
    return 1;
  }
  namespace fs = std::filesystem;
  std::string tmpl = (fs::temp_directory_path() / "zep-saveset-demo-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) {
    std::perror("make_saveset_demo");
    return 1;
  }
  const fs::path src = fs::path(tmpl) / "DEMO";
  fs::create_directories(src / "notes");
  std::ofstream(src / "readme.txt", std::ios::binary)
      << cp866::from_utf8("ДЕМОНСТРАЦИОННАЯ ЛЕНТА BACKUP\r\n\r\n"
                          "Набор сохранения DEMO записан при сборке.\r\n"
                          "Копируйте его файлы на диск пунктом \"Копировать с МЛ\".\r\n");
  std::string listing;
  for (int i = 1; i <= 200; ++i) listing += "RECORD " + std::to_string(1000 + i) + "  THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG\r\n";
  std::ofstream(src / "listing.doc", std::ios::binary) << listing;
  std::string table;
  for (int i = 0; i < 3000; ++i) table += static_cast<char>((i * 7 + 3) & 0xFF);
  std::ofstream(src / "table.dat", std::ios::binary) << table;
  std::ofstream(src / "notes" / "plan.txt", std::ios::binary) << "1. Load the tape.\r\n2. List the save set.\r\n";

  fs::remove(argv[1]);
  int rc = 1;
  {
    pc::MachineConfig c;
    c.tape_path = argv[1];
    pc::MachineScope machine(c);
    pc::DmaBuffer block(kSaveSetBufferSize), xor_block(vmsbackup::kWriteBlockSize);
    set_error_routine([](const char*, const char* text) {
      std::fprintf(stderr, "make_saveset_demo: %s\n", cp866::to_utf8(text).c_str());
    });
    TapeDrive drive;
    VmsSaveSet s;
    if (mt_open(drive, 0, 6, 6, 6, 0) == 0) {
      save_set_init(s, block, xor_block, drive);
      s.clock = [] {
        dos::DateTime d;
        d.year = 1995;
        d.month = 3;
        d.day = 1;
        d.day_of_year = 60;
        return d;
      };
      // 1 March 1995, 10:30.
      s.now = [] { return vmsbackup::vms_time_from_unix(794053800); };
      CopyToOptions o;
      o.subdirs = true;
      o.text_exts = {"TXT", "DOC"};
      if (ss_init_tape(s) > 0) {
        mt_command(drive, MT_CMD_REWIND, 0);
        if (ss_copy_to_tape(s, src.string(), "DEMO", "*.*", o) > 0) rc = 0;
      }
      mt_command(drive, MT_CMD_REWIND, 0);
      mt_close(drive);
    }
    set_error_routine({});
  }
  std::error_code ec;
  fs::remove_all(tmpl, ec);
  return rc;
}
