/*
 * Walks the files of a tape and lists, checksums or copies them, leaving what differs between tape
 * formats to the callbacks in ToolTapeFormat. A walk runs the optional begin step, then for each
 * file takes its header, moves the tape over its data exactly once, and runs the optional trailer
 * step. The read position of the tape is state shared by all these functions, so one that leaves
 * data unread must tell its caller. Records pass through the one buffer in TapeTool, which the
 * checksum and the copy both overwrite. The three walks end in a rewind, after a failure as well.
 */
#include "tivra/core/tape_tool.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "lador/checksum.h"
#include "lador/pc_transfer.h"
#include "platform/console/cp866.h"
#include "platform/dos/ascii.h"
#include "platform/dos/file.h"
#include "platform/dos/tape_name.h"
#include "tape/error_routine.h"
#include "tape/names.h"
#include "tape/strings.h"
#include "toolkit/catalog_writer.h"
#include "toolkit/event.h"
#include "toolkit/screen.h"

namespace {

const char* op_from() { return " Копирование с МЛ "_cp; }

bool is_name_char(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '$';
}

// The characters of a piece of a Linux name as tape-name characters, at most `max`.
std::string tape_chars(std::string_view s, std::size_t max) {
  std::string out;
  for (std::size_t i = 0; i < s.size() && out.size() < max; ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    // A byte from 0x80 up starts a multi-byte UTF-8 character; its continuation bytes (10xxxxxx)
    // are stepped over so that the character costs one place of `max`, not two or more.
    if (c >= 0x80) {
      while (i + 1 < s.size() && (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80) ++i;
      out += '$';
      continue;
    }
    c = static_cast<unsigned char>(ascii::upper(static_cast<char>(c)));
    out += is_name_char(c) ? static_cast<char>(c) : '$';
  }
  return out;
}

}  // namespace

// Keeps pointers to the buffer and the drive without owning them, so both must outlive the tool.
// The clock is left as it is.
void tape_tool_init(TapeTool& tool, const pc::DmaBuffer& buffer, TapeDrive& drive) {
  tool.buffer = &buffer;
  tool.drive = &drive;
  tool.progress = nullptr;
}

void tool_rewind(TapeTool& tool) { mt_command(*tool.drive, MT_CMD_REWIND, 0); }

int tape_skip_file_data(TapeTool& tool, long& blocks) {
  blocks = 0;
  const int r = mt_command(*tool.drive, MT_CMD_SKIP_FILES_FWD, 1);
  if (r < 0) {
    error_box(" Файлы МЛ "_cp, mt_error_text(*tool.drive, r));
    return -1;
  }
  // A result that is not negative is the number of records passed, which the catalogue shows as
  // the file's block count.
  blocks = r;
  return 1;
}

int tape_file_block_checksum(TapeTool& tool, std::uint16_t& sum, long& blocks) {
  sum = 0;
  blocks = 0;
  std::uint8_t* data = tool.buffer->data();
  for (;;) {
    // Cleared before each read: a short record fills just the front of the buffer, and the tail of
    // the record before it would otherwise enter the sum.
    std::memset(data, 0, kToolBlock);
    const int n = mt_read_block(*tool.drive, tool.buffer->far(), kToolBlock);
    if (n < 0) {
      error_box(" Контрольная сумма "_cp, mt_error_text(*tool.drive, n));
      return -1;
    }
    if (n == 0) return 1;
    // Low byte first: the bytes 01 02 are added as 0x0201.
    for (int i = 0; i < kToolBlock; i += 2)
      checksum_add(sum, static_cast<std::uint16_t>(data[i] | (data[i + 1] << 8)));
    ++blocks;
  }
}

int tool_confirm_copy(std::string_view shown_name) { return confirm_file_copy(shown_name) == 0 ? 0 : 1; }

int tool_copy_file_from_tape(TapeTool& tool, const std::string& dir, std::string_view tape_name,
                             Window* status, RecordCopy mode) {
  // An empty directory means the current one.
  std::string path = dos::tape_name_path(dir.empty() ? std::string_view(".") : std::string_view(dir),
                                         tape_name);
  PcTarget target;
  const int opened = open_pc_target(path, existing_file_policy(), op_from(), target);
  // Returns before any record is read, so the head still stands before the data and
  // tool_copy_from_tape has to skip it.
  if (opened == PC_TARGET_SKIP) return 2;
  if (opened != PC_TARGET_OPEN) return -1;
  show_copying(status, tape_name, 0x31, " Копирование файла "_cpv, 10);

  // A copy that does not come to its end leaves no PC file behind that looks whole.
  const auto fail = [&](const char* text) {
    error_box(op_from(), text);
    target.abandon();
    return -1;
  };
  PcWriter out(target.file());
  std::uint8_t* data = tool.buffer->data();
  for (;;) {
    std::memset(data, 0, kToolBlock);
    const int n = mt_read_block(*tool.drive, tool.buffer->far(), kToolBlock);
    if (n < 0) return fail(mt_error_text(*tool.drive, n));
    if (n == 0) break;
    // An 80-byte record becomes 512 bytes, zero-filled by the memset above, in whole_blocks mode,
    // and 80 bytes in record_length mode.
    const std::size_t len = mode == RecordCopy::whole_blocks ? kToolBlock : static_cast<std::size_t>(n);
    if (!out.put(data, len)) return fail(" Ошибка записи  файла "_cp);
  }
  // Flush comes first, so that a file whose last bytes could not be written is abandoned and not
  // committed.
  if (!out.flush() || !target.commit()) return fail(" Ошибка записи  файла "_cp);
  return 1;
}

void tape_split_name(std::string_view name, std::string& base, std::string& type) {
  // The explicit length 3 takes the NUL into the set; without it the literal would end there and
  // NUL-padded names would keep their padding.
  const std::size_t end = name.find_first_of(std::string_view(". \0", 3));
  base = std::string(name.substr(0, end));
  type.clear();
  if (end == std::string_view::npos) return;
  // Searches on from the end of the name to get past padding: in "AB    .TXT" `end` is 2 and `dot`
  // is 6.
  const std::size_t dot = name.find('.', end);
  if (dot == std::string_view::npos) return;
  std::string_view rest = name.substr(dot + 1);
  const std::size_t stop = rest.find_first_of(std::string_view(" \0", 2));
  type = std::string(rest.substr(0, stop));
}

bool tape_name_matches(std::string_view name, const std::string& tmpl_base, const std::string& tmpl_type) {
  std::string base, type;
  tape_split_name(name, base, type);
  return wildcard_mismatch(base, tmpl_base) == 0 && wildcard_mismatch(type, tmpl_type) == 0;
}

std::string tape_pc_name_to_6_3(std::string_view linux_name, std::size_t name_max) {
  const std::size_t dot = linux_name.rfind('.');
  // A leading dot does not start a type: ".profile" becomes "$PROFI", while "archive.tar.gz"
  // becomes "ARCHIV.GZ" with the default length.
  const bool has_type = dot != std::string_view::npos && dot > 0;
  std::string out = tape_chars(has_type ? linux_name.substr(0, dot) : linux_name, name_max);
  if (has_type) {
    const std::string type = tape_chars(linux_name.substr(dot + 1), 3);
    // "abc." has an empty type and gives "ABC", without the dot.
    if (!type.empty()) out += '.' + type;
  }
  return out;
}

// --- walks over the files of a tape ---

void tool_catalogue(TapeTool& tool, const ToolTapeFormat& format, Window* list, int& count,
                    std::int64_t& bytes) {
  count = 0;
  bytes = 0;
  CatalogWriter out(list);
  out.begin();
  if (!format.begin || format.begin() == 1) {
    for (;;) {
      ToolTapeFile file;
      if (format.next_file(file) <= 0) break;
      long blocks = 0;
      if (tape_skip_file_data(tool, blocks) < 0) break;
      if (format.after_data && format.after_data() <= 0) break;
      // Tested after the data and trailer are passed, because an unlisted file still occupies tape
      // before the next header.
      if (!file.listed) continue;
      out.line(tape_catalogue_line(file.name, blocks, file.date, format.date_base));
      ++count;
      bytes += static_cast<std::int64_t>(blocks) * kToolBlock;
    }
  }
  tool_rewind(tool);
}

void tool_checksum(TapeTool& tool, const ToolTapeFormat& format, Window* list, const char* tmpl,
                   int& count, std::uint16_t& total) {
  count = 0;
  total = 0;
  CatalogWriter out(list);
  out.begin();
  if (!format.begin || format.begin() == 1) {
    std::string tbase, ttype;
    // A null template is treated as an empty one.
    split_template(tmpl ? tmpl : "", tbase, ttype);
    for (;;) {
      ToolTapeFile file;
      if (format.next_file(file) <= 0) break;
      long blocks = 0;
      if (file.listed && tape_name_matches(file.name, tbase, ttype)) {
        std::uint16_t sum = 0;
        if (tape_file_block_checksum(tool, sum, blocks) < 0) break;
        out.line(tape_checksum_line(file.name, blocks, file.date, format.date_base, sum));
        // The total is the checksum sum of the file sums, so it wraps around like them.
        checksum_add(total, sum);
        ++count;
      } else if (tape_skip_file_data(tool, blocks) < 0) {
        break;
      }
      if (format.after_data && format.after_data() <= 0) break;
    }
  }
  tool_rewind(tool);
}

int tool_copy_from_tape(TapeTool& tool, const ToolTapeFormat& format, const char* tmpl, int confirm,
                        const std::string& dir, Window* status) {
  int result = 1;
  if (!format.begin || format.begin() == 1) {
    std::string tbase, ttype;
    split_template(tmpl ? tmpl : "", tbase, ttype);
    for (;;) {
      ToolTapeFile file;
      const int r = format.next_file(file);
      if (r < 0) result = -1;
      if (r <= 0) break;
      // 2 means the data is still ahead of the head. It holds for files that are unlisted,
      // unmatched or declined, as well as for a skip reported by the copy.
      int copied = 2;
      if (file.listed && tape_name_matches(file.name, tbase, ttype) &&
          (confirm != 0 || tool_confirm_copy(shown_tape_text(file.name)) == 0)) {
        copied = tool_copy_file_from_tape(tool, dir, file.pc_name, status, format.copy_mode);
        if (copied < 0) {
          result = -1;
          break;
        }
      }
      long blocks = 0;
      if (copied == 2 && tape_skip_file_data(tool, blocks) < 0) {
        result = -1;
        break;
      }
      if (format.after_data) {
        const int t = format.after_data();
        if (t < 0) result = -1;
        if (t <= 0) break;
      }
    }
  } else {
    result = -1;
  }
  if (status) {
    MouseHidden hidden;
    status->draw();
  }
  tool_rewind(tool);
  return result;
}

std::string tape_catalogue_line(std::string_view name, long blocks, long date, int base_year) {
  std::string base, type;
  tape_split_name(shown_tape_text(name), base, type);
  char date_text[24] = "--/--/--";
  int y = 0, m = 0, d = 0;
  // The year is shown as years since 1900: 126 for 2026.
  decode_julian_date(date, y, m, d, base_year);
  // `y` counts from base_year: with base 1970, 56 gives 56 + 1970 - 1900 = 126. A negative date or
  // a zero month leaves the dashes.
  if (date >= 0 && m != 0) std::snprintf(date_text, sizeof date_text, "%02d/%02d/%02d", d, m, y + base_year - 1900);
  char name_part[64], count[24];
  std::snprintf(name_part, sizeof name_part, "%-6s.%-3s", base.c_str(), type.c_str());
  std::snprintf(count, sizeof count, "%6ld", blocks);
  std::string line = std::string(name_part) + count;
  // A name that fits is exactly 10 wide (6 + 1 + 3). Truncation in name_part does no harm, since
  // the longer line is rebuilt from the full strings.
  if (std::strlen(name_part) > 10) {
    // A longer name (DOS-11 names have up to nine letters) takes room from the count's
    // blanks, so the dates stay in their column.
    line = base + "." + type + " " + std::to_string(blocks);
    // 16 is the 10 of the name plus the 6 of the count. "ABCDEFGHI.TXT 5" has 15 characters, so
    // one blank goes in after the type.
    if (line.size() < 16) line.insert(base.size() + 1 + type.size(), 16 - line.size(), ' ');
  }
  return line + "    " + date_text;
}

std::string tape_checksum_line(std::string_view name, long blocks, long date, int base_year,
                               std::uint16_t sum) {
  char tail[16];
  // Five digits hold the largest 16-bit sum, 65535; 42 is shown as 00042.
  std::snprintf(tail, sizeof tail, "  %05u", static_cast<unsigned>(sum));
  return tape_catalogue_line(name, blocks, date, base_year) + tail;
}
