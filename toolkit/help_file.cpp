/*
 * Finds and opens a help file pair, the ".hlp" text and its ".hdx" index, and loads single topics
 * by seeking to the offset the index gives. helpfile_open fills the caller's HelpFile and, once
 * everything has succeeded, registers it as the one help_file() returns; helpfile_close withdraws
 * it. names and offsets are parallel tables, so an entry's position must mean the same topic in
 * both.
 */
#include "toolkit/help_file.h"

#include <charconv>
#include <filesystem>
#include <system_error>
#include <unistd.h>

#include "platform/dos/directory.h"
#include "platform/dos/process.h"

namespace fs = std::filesystem;

namespace {

// Points to the caller's object without owning it; a later successful open of another HelpFile
// replaces it.
HelpFile* g_help = nullptr;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

bool is_readable_file(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec) && ::access(p.c_str(), R_OK) == 0;
}

// One line without its line end; false at the end of the file (nothing read). A line longer
// than any topic can show is kept only up to that length; the rest of it is skipped.
bool read_line(std::FILE* f, std::string& line) {
  // Keeping one byte beyond the limit ensures that a cut line fails the size check in
  // helpfile_load_topic, even after its '\r' is removed, and is never shown shortened.
  constexpr std::size_t kKeep = kHelpMaxBytes + 1;
  line.clear();
  int c;
  bool any = false;
  while ((c = std::fgetc(f)) != EOF) {
    // Set before the newline test, so an empty line counts as read and is not taken for the end of
    // the file.
    any = true;
    if (c == '\n') break;
    if (line.size() < kKeep) line += static_cast<char>(c);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return any;
}

}  // namespace

// Tries the name as given, then beside the program, then along the search path; the first readable
// regular file wins.
std::string helpfile_find(std::string_view file_name) {
  const std::string name(file_name);
  if (is_readable_file(name)) return name;
  if (const std::string own = dos::own_directory(); !own.empty()) {
    const std::string beside = dos::join_path(own, name);
    if (is_readable_file(beside)) return beside;
  }
  return dos::search_path(name);
}

int helpfile_read_index(HelpFile& help, std::FILE* index) {
  help.names.clear();
  help.offsets.clear();
  std::string line;
  // The header's count and size only size the tables in advance; the entries come from the
  // lines that are really there, however many and however long.
  if (read_line(index, line)) {
    unsigned long count = 0;
    std::from_chars(line.data(), line.data() + line.size(), count);
    // A header without a number leaves count at 0, and an absurdly large one is ignored, so
    // neither can cause a huge allocation.
    if (count <= 4096) {
      help.names.reserve(count);
      help.offsets.reserve(count);
    }
    while (read_line(index, line)) {
      // Names may contain blanks, so the offset is what follows the last one: "Tape copy 1234" is
      // the topic "Tape copy" at offset 1234.
      const auto blank = line.find_last_of(' ');
      if (blank == std::string::npos) continue;
      std::uint32_t offset = 0;
      const char* first = line.data() + blank + 1;
      const char* last = line.data() + line.size();
      const auto [end, ec] = std::from_chars(first, last, offset);
      // Skips lines whose last part does not start with a digit or exceeds 32 bits.
      if (ec != std::errc() || end == first) continue;
      std::string name = line.substr(0, blank);
      while (!name.empty() && name.back() == ' ') name.pop_back();
      if (trim(name).empty()) continue;
      help.names.push_back(std::move(name));
      help.offsets.push_back(offset);
    }
  }
  // A read error ends the loop just as the end of the file does; only ferror tells them apart.
  return std::ferror(index) ? HELP_OPEN_READ_ERROR : HELP_OPEN_OK;
}

int helpfile_open(HelpFile& help, const HelpGeometry& geometry, const HelpColours& colours,
                  std::string_view base_name) {
  // Drops any earlier state first, so the same object can be opened again and a failed open does
  // not leave it registered.
  helpfile_close(help);
  help.base_name = std::string(base_name);
  help.geometry = geometry;
  help.colours = colours;

  const std::string text_path = helpfile_find(help.base_name + ".hlp");
  if (text_path.empty()) return HELP_OPEN_NO_TEXT;
  help.text.reset(std::fopen(text_path.c_str(), "rb"));
  if (!help.text) return HELP_OPEN_NO_TEXT;

  const std::string index_path = helpfile_find(help.base_name + ".hdx");
  std::unique_ptr<std::FILE, HelpFile::FileCloser> index(
      index_path.empty() ? nullptr : std::fopen(index_path.c_str(), "rb"));
  if (!index) {
    // Without an index the text is useless, and an open text would make the object look usable.
    help.text.reset();
    return HELP_OPEN_NO_INDEX;
  }
  const int result = helpfile_read_index(help, index.get());
  if (result != HELP_OPEN_OK) {
    helpfile_close(help);
    return result;
  }
  g_help = &help;
  return HELP_OPEN_OK;
}

void helpfile_close(HelpFile& help) {
  help.text.reset();
  help.names.clear();
  help.offsets.clear();
  if (g_help == &help) g_help = nullptr;
}

int helpfile_find_topic(const HelpFile& help, std::string_view key) {
  key = trim(key);
  for (std::size_t i = 0; i < help.names.size(); ++i)
    if (trim(help.names[i]) == key) return static_cast<int>(i);
  // With duplicate names the first entry in the index is found.
  return -1;
}

int helpfile_load_topic(const HelpFile& help, std::string_view key, HelpTopic& out) {
  out.lines.clear();
  const int i = helpfile_find_topic(help, key);
  if (i < 0 || !help.text) return -1;
  std::FILE* f = help.text.get();
  // The stream is shared by all loads and fseek does not clear an error flag, so one old error
  // would make every later load fail below.
  std::clearerr(f);
  if (std::fseek(f, static_cast<long>(help.offsets[static_cast<std::size_t>(i)]), SEEK_SET) != 0)
    return -1;
  std::size_t bytes = 0;
  std::string line;
  while (out.lines.size() < kHelpMaxLines) {
    // Running out of file before a "@@" line is a failure, and the lines gathered so far are
    // discarded.
    if (!read_line(f, line) || std::ferror(f)) {
      out.lines.clear();
      return -1;
    }
    if (line.rfind("@@", 0) == 0) break;
    // Each line counts one extra byte for its end, so "abc" costs 4. The first line that does not
    // fit ends the topic, which still loads successfully with what it has.
    if (bytes + line.size() + 1 > kHelpMaxBytes) break;
    bytes += line.size() + 1;
    out.lines.push_back(line);
  }
  return 1;
}

HelpFile* help_file() { return g_help; }
