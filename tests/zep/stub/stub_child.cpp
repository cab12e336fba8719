// Stands in for a format program started by zep: appends its name (without directory) and its
// arguments as one line to $ZEP_STUB_LOG. With ZEP_STUB_SCREEN set it also writes that line on
// the screen it was handed and waits for a key before it ends.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/console/conio.h"
#include "platform/input/keyboard.h"

int main(int argc, char** argv) {
  std::string line = argv[0];
  if (const auto slash = line.rfind('/'); slash != std::string::npos) line.erase(0, slash + 1);
  for (int i = 1; i < argc; ++i) line += std::string(" ") + argv[i];
  if (const char* log = std::getenv("ZEP_STUB_LOG")) {
    if (std::FILE* f = std::fopen(log, "a")) {
      std::fprintf(f, "%s\n", line.c_str());
      std::fclose(f);
    }
  }
  if (std::getenv("ZEP_STUB_SCREEN") != nullptr) {
    conio::window(1, 1, conio::kCols, conio::kRows);
    conio::textattr(0x1E);
    conio::gotoxy(30, 12);
    conio::cputs("STUB " + line);
    conio::refresh();
    bios::key_read();
  }
  return 3;  // zep ignores the exit code
}
