// The drive settings that zep passes to every format program, and their file zep.cnf.
//
// zep.cnf holds five text lines: drive type index (0-3), write, read and spacing retries (0-99)
// and the rewrite-with-extended-gap flag (1 on, 0 off). It is looked for in the current
// directory, then along PATH, and written back to the file found, else to the current
// directory. Lines are taken whole, ending in LF or CR LF, with blanks and tabs around the
// number stripped; an empty line reads as 0 and any other text that is not a decimal number
// makes the file invalid. A save goes to a temporary file that is renamed over the old one, so a
// failed save leaves the old file as it was.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The settings of the run. The controls of the settings dialog edit the text buffers, the type
// index and the gap box in place.
struct ZepSettings {
  char write_retries_text[5] = "6";
  char read_retries_text[5] = "6";
  char op_retries_text[5] = "6";  // spacing retries
  int drive_type = 0;             // 0-3: 5300, 5003, 5306, 5309
  char drive_type_text[3] = "0";  // made when saving or launching
  std::uint16_t gap_box = 1;      // check-box word: 0 = ticked = extended gap on
  char gap_text[3] = "0";         // "1" or "0", made when saving or launching
};

// The five numbers as a format program gets them.
struct DriveValues {
  int type_index = 0;
  int write_retries = 6;
  int read_retries = 6;
  int op_retries = 6;
  int gap = 0;
  friend bool operator==(const DriveValues&, const DriveValues&) = default;
};

// The program's settings (one set for the run).
ZepSettings& zep_settings();

void zep_config_defaults(ZepSettings& s);

// Fills drive_type_text and gap_text and returns the five numbers. A retry text is taken as the
// run-time library's decimal conversion reads it (leading blanks, digits; none gives 0).
DriveValues zep_settings_values(ZepSettings& s);

// Stores the numbers as the texts the dialog shows (decimal, no leading zeros).
void zep_settings_set(ZepSettings& s, const DriveValues& v);

// Where the messages of loading and saving go: (operation, text), CP866. The program shows them
// in message boxes (error_box).
using ConfigReport = std::function<void(const char* operation, const char* text)>;

// Reads the settings from the contents of a zep.cnf (as if read from the file): on a missing line
// the read-error message and the defaults; on a value that is not a number or out of range the
// invalid-file message and the defaults.
void zep_config_parse(ZepSettings& s, std::string_view contents, const ConfigReport& report);

// The path of zep.cnf: the one found in the current directory or along PATH, else "" (load) or
// "zep.cnf" in the current directory (save).
std::string zep_config_find();

// Loads zep.cnf into the settings: no file gives the defaults silently; an unreadable one the
// read-error message and the defaults.
void zep_config_load(ZepSettings& s, const ConfigReport& report);

// The text of zep.cnf for the settings.
std::string zep_config_text(ZepSettings& s);

// Writes the settings to zep.cnf; false (after the write-error message) when it failed, the old
// file then untouched. The settings in memory stay as they are either way.
bool zep_config_save(ZepSettings& s, const ConfigReport& report);

// The argument vector of a format program: the name, then the five numbers.
std::vector<std::string> zep_program_argv(const std::string& name, ZepSettings& s);
