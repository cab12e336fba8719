/*
 * Converts names and text bytes between save sets and the PC. On reading, parse_vms_name splits a
 * name, then vms_name_to_linux shortens and converts the file part while vms_dirs_to_linux checks
 * and converts the directory levels. On writing, pc_name_to_vms builds a complete VMS name from
 * the PC path. The text code uses two tables made at compile time, the second derived from the
 * first.
 */
#include "orsel/backup/vms_names.h"

#include <array>

#include "platform/dos/ascii.h"
#include "platform/dos/tape_name.h"

namespace vmsbackup {

namespace {

// Lower case fails, so vms_part raises letters first. The dot is left out because it separates
// parts.
bool vms_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '$' || c == '_' || c == '-';
}

// One name part made of VMS characters, upper case, cut to `limit`.
std::string vms_part(std::string_view cp866, std::size_t limit) {
  // The input has one byte per character, so `limit` counts characters, and each unsuitable one
  // becomes a single '_': "read me" gives READ_ME.
  std::string out;
  for (char c : cp866) {
    if (out.size() == limit) break;
    c = ascii::upper(c);
    out.push_back(vms_char(c) ? c : '_');
  }
  return out;
}

constexpr std::array<std::uint8_t, 128> make_tape_table() {
  std::array<std::uint8_t, 128> t{};
  for (int i = 0; i < 128; ++i) {
    const int code = 0x80 + i;
    std::uint8_t pc = 0;
    // CP866 splits the small letters into two runs, hence the separate ranges: tape 0xC1 gives
    // 0x91, 0xD0 gives 0xA0, and 0xE0-0xF1 keep their codes. Codes above that keep the initial 0.
    if (code <= 0xAF) pc = 0x20;
    else if (code <= 0xCF) pc = static_cast<std::uint8_t>(code - 0xB0 + 0x80);
    else if (code <= 0xDF) pc = static_cast<std::uint8_t>(code - 0xD0 + 0xA0);
    else if (code <= 0xF1) pc = static_cast<std::uint8_t>(code);
    t[static_cast<std::size_t>(i)] = pc;
  }
  return t;
}

constexpr std::array<std::uint8_t, 128> kTapeToPc = make_tape_table();

// The reverse direction: the first table entry holding a PC code gives its tape code.
constexpr std::array<std::uint8_t, 128> make_pc_table() {
  std::array<std::uint8_t, 128> t{};
  for (auto& v : t) v = 0x20;
  // Running downward lets the lowest tape code win if two share a PC code. The test on `pc` skips
  // the blank and NUL entries, which would index outside the table.
  for (int i = 127; i >= 0; --i) {
    const std::uint8_t pc = kTapeToPc[static_cast<std::size_t>(i)];
    if (pc >= 0x80) t[pc - 0x80u] = static_cast<std::uint8_t>(0x80 + i);
  }
  return t;
}

constexpr std::array<std::uint8_t, 128> kPcToTape = make_pc_table();

}  // namespace

VmsName parse_vms_name(std::string_view text) {
  VmsName out;
  std::string_view file = text;
  const std::size_t open = text.find_first_of("[<");
  if (open != std::string_view::npos) {
    const char close_char = text[open] == '[' ? ']' : '>';
    const std::size_t close = text.find(close_char, open + 1);
    // Without a closing bracket the whole text, device included, is treated as the file part.
    if (close != std::string_view::npos) {
      std::string_view dir = text.substr(open + 1, close - open - 1);
      file = text.substr(close + 1);
      while (true) {
        const std::size_t dot = dir.find('.');
        // Empty levels are kept: "A..B" gives three, and vms_dirs_to_linux then refuses the list.
        out.dirs.emplace_back(dir.substr(0, dot));
        if (dot == std::string_view::npos) break;
        dir.remove_prefix(dot + 1);
      }
      // "[]" splits into one empty level; clearing it makes the name count as having no directory.
      if (out.dirs.size() == 1 && out.dirs[0].empty()) out.dirs.clear();
    }
  }
  // The version comes off first, so a dot behind the ';' cannot be taken for the start of the
  // extension.
  const std::size_t semi = file.find(';');
  if (semi != std::string_view::npos) {
    out.version = std::string(file.substr(semi + 1));
    file = file.substr(0, semi);
  }
  const std::size_t dot = file.find('.');
  if (dot != std::string_view::npos) {
    out.has_dot = true;
    out.ext = std::string(file.substr(dot + 1));
    file = file.substr(0, dot);
  }
  out.name = std::string(file);
  return out;
}

std::string vms_file_part(std::string_view text) {
  // Uses the same bracket rule as parse_vms_name; the two must stay in step.
  const std::size_t open = text.find_first_of("[<");
  if (open == std::string_view::npos) return std::string(text);
  const std::size_t close = text.find(text[open] == '[' ? ']' : '>', open + 1);
  return close == std::string_view::npos ? std::string(text) : std::string(text.substr(close + 1));
}

std::string vms_name_to_dos(const VmsName& name) {
  std::string out = name.name.substr(0, 8);
  const std::string version = name.version.substr(0, 5);
  if (!version.empty()) {
    if (out.size() + version.size() < 8) {
      out += version;
    } else {
      // Here name and version together reach at least 8, so resize only shortens or keeps the name
      // and never adds NULs. With at most 5 version characters, at least 3 of the name remain.
      out.resize(8 - version.size());
      out += version;
    }
  }
  if (!name.ext.empty()) out += "." + name.ext;
  return out;
}

std::string vms_name_to_linux(const VmsName& name) {
  return dos::tape_name_to_linux(vms_name_to_dos(name));
}

std::optional<std::vector<std::string>> vms_dirs_to_linux(const std::vector<std::string>& dirs) {
  std::vector<std::string> out;
  for (const std::string& level : dirs) {
    // The dot names are tested after the cut, but '/' is looked for in the full level, so one
    // behind the eighth character also refuses the list.
    const std::string cut = level.substr(0, 8);
    // A '/' would make the level absolute, or more than one level, on Linux.
    if (cut.empty() || cut == "." || cut == ".." || level.find('/') != std::string::npos) return std::nullopt;
    out.push_back(dos::tape_name_to_linux(cut));
  }
  return out;
}

PcNameError pc_name_to_vms(const std::vector<std::string>& rel_dirs, std::string_view linux_name,
                           std::string& out) {
  // `out` is untouched on this refusal but holds the overlong name after too_long; use it only
  // with PcNameError::none.
  if (rel_dirs.size() > kMaxVmsDepth) return PcNameError::too_deep;
  out.clear();
  if (!rel_dirs.empty()) {
    out = "[";
    for (std::size_t i = 0; i < rel_dirs.size(); ++i) {
      if (i > 0) out += '.';
      std::string level = vms_part(dos::linux_name_to_cp866(rel_dirs[i]), kMaxVmsPart);
      // A placeholder keeps the level from vanishing between two dots.
      out += level.empty() ? "_" : level;
    }
    out += "]";
  }
  const std::string name = dos::linux_name_to_cp866(linux_name);
  // Earlier dots become '_': "archive.tar.gz" gives ARCHIVE_TAR.GZ;1. A leading dot leaves no
  // base, so ".profile" gives _.PROFILE;1.
  const std::size_t dot = name.rfind('.');
  std::string base = vms_part(std::string_view(name).substr(0, dot), kMaxVmsPart);
  if (base.empty()) base = "_";
  out += base;
  if (dot != std::string::npos) out += "." + vms_part(std::string_view(name).substr(dot + 1), kMaxVmsPart);
  out += ";1";
  // The file part takes at most 81 characters (39 + 1 + 39 + 2), so only the directory levels can
  // push the name past the limit.
  if (out.size() > kMaxVmsName) return PcNameError::too_long;
  return PcNameError::none;
}

bool valid_save_set_name(std::string_view name) {
  if (name.empty() || name.size() > kMaxSaveSetName) return false;
  for (char c : name)
    if (!vms_char(c) && c != '.') return false;
  return true;
}

bool is_binary_ext(const std::vector<std::string>& text_exts, std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return true;
  const std::string_view ext = name.substr(dot + 1);
  for (const std::string& word : text_exts) {
    // Equal lengths keep the index below valid for both strings.
    if (word.size() != ext.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < ext.size() && same; ++i) same = ascii::upper(word[i]) == ascii::upper(ext[i]);
    if (same) return false;
  }
  return true;
}

std::uint8_t tape_to_pc_char(std::uint8_t c) { return c < 0x80 ? c : kTapeToPc[c - 0x80u]; }
std::uint8_t pc_to_tape_char(std::uint8_t c) { return c < 0x80 ? c : kPcToTape[c - 0x80u]; }

// One byte gives one byte, so the length stays. The way back is not exact: tape 0x85 becomes a
// blank and stays one.
void tape_to_pc_text(std::uint8_t* data, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) data[i] = tape_to_pc_char(data[i]);
}
void pc_to_tape_text(std::uint8_t* data, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) data[i] = pc_to_tape_char(data[i]);
}

}  // namespace vmsbackup
