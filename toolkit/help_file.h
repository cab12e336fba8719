// The shared help text and its index (zep.hlp, zep.hdx), opened once per program.
//
// zep.hdx: a first line "count size" (taken as a hint only: the entries are read from what the
// file holds), then one line per topic: its name, one or more blanks, and the decimal byte
// offset of the topic in zep.hlp; the line is split at its last blank, the name keeps its
// leading blanks and loses its trailing ones. Lines may end in CR LF or LF.
// zep.hlp: a topic runs from its offset up to, not including, the next line that begins with
// "@@"; at most 50 lines and 4000 bytes of it (lengths plus one NUL each) are shown.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Where the help windows stand on the screen (interior, absolute, as for a window).
struct HelpGeometry {
  int left = 8, top = 5, right = 72, bottom = 20;
};

// Console attributes of the help windows.
struct HelpColours {
  std::uint16_t interior = 112;
  std::uint16_t frame = 127;
  std::uint16_t list = 48;
  std::uint16_t list_mark = 62;  // the list's cursor row
  std::uint16_t button_focused = 47;
  std::uint16_t button = 32;
  std::uint16_t button_focused_hot = 46;
  std::uint16_t button_hot = 46;
  std::uint16_t title = 126;
};

struct HelpFile {
  struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::string base_name;
  std::unique_ptr<std::FILE, FileCloser> text;  // zep.hlp, open while the program runs
  std::vector<std::string> names;               // as in the index, leading blanks kept
  std::vector<std::uint32_t> offsets;
  HelpGeometry geometry;
  HelpColours colours;
};

// The lines of one loaded topic (CP866, without line ends).
struct HelpTopic {
  std::vector<std::string> lines;
};

inline constexpr std::size_t kHelpMaxLines = 50;
inline constexpr std::size_t kHelpMaxBytes = 4000;

enum HelpOpenResult : int {
  HELP_OPEN_OK = 0,
  HELP_OPEN_NO_INDEX = 1,  // base + ".hdx" not found or not readable
  HELP_OPEN_NO_TEXT = 2,   // base + ".hlp" not found or not readable
  HELP_OPEN_MEMORY = 3,
  HELP_OPEN_READ_ERROR = 4,  // a read error in the index
};

// Finds base + extension in the current directory, then in the programs' own directory, then
// along PATH; "" when there is none.
std::string helpfile_find(std::string_view file_name);

// Opens the pair, reads the index and keeps the text open. On success the file becomes the
// program's help file (help_file()). Any earlier contents of `help` are released first.
int helpfile_open(HelpFile& help, const HelpGeometry& geometry, const HelpColours& colours,
                  std::string_view base_name);
// Frees the tables and closes the text; the program's help file is then none.
void helpfile_close(HelpFile& help);

// Reads the index entries from an open stream (exposed for helpfile_open and its tests):
// HELP_OPEN_OK or HELP_OPEN_READ_ERROR.
int helpfile_read_index(HelpFile& help, std::FILE* index);

// The index of the topic whose name equals the key, both taken without leading blanks and
// tabs and without trailing blanks; the whole key is compared, case-sensitively. -1: none.
int helpfile_find_topic(const HelpFile& help, std::string_view key);

// Loads the topic's lines: 1 loaded, -1 not in the index, or its text runs to the end of the
// file (or a read error comes) before a line beginning with "@@".
int helpfile_load_topic(const HelpFile& help, std::string_view key, HelpTopic& out);

// The program's help file, or nullptr before helpfile_open succeeded.
HelpFile* help_file();
