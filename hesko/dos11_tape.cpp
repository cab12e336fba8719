/*
 * Converts between PC names and RADIX-50 header words, and reads, lists, checksums, copies and
 * appends DOS-11 tape files. The listing, checksum and copy-from-tape commands hand the shared
 * tape walks a description whose callback reads one header per call. Copying to tape first
 * positions the head, either at the load point or where the closing marks begin, then writes
 * header, data blocks and one mark per file, and two more marks at the end. Headers and data pass
 * through the one buffer in TapeTool, so a record must be used or copied out before the next
 * transfer. The failure code of a file write decides how the tape is closed.
 */
#include "hesko/dos11_tape.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "lador/checksum.h"
#include "lador/pc_transfer.h"
#include "platform/console/cp866.h"
#include "platform/dos/file.h"
#include "platform/dos/tape_name.h"
#include "tape/error_routine.h"
#include "tape/names.h"
#include "toolkit/catalog_writer.h"
#include "toolkit/screen.h"

namespace {

// The index of a character is its code, so the order must agree with rad50_code: '$' is 27, '.' is
// 28, '@' is 29 and the digits start at 30.
constexpr char kAlphabet[] = " abcdefghijklmnopqrstuvwxyz$.@0123456789";
// Words below this limit split into three codes of at most 39, which keeps the lookups in
// kAlphabet in range; 16 bits can hold larger values, up to 65535.
constexpr std::uint16_t kRad50End = 40 * 40 * 40;  // 64000

const char* op_read() { return " Чтение заголовка "_cp; }
const char* op_to() { return " Копирование на МЛ "_cp; }

// Both letter cases share a code, so case is lost on tape and decoding gives lower case. A byte
// such as 0xC1 is first reduced to 0x41 and becomes code 1.
std::uint16_t rad50_code(unsigned char c) {
  if (c >= 128) c = static_cast<unsigned char>(c - 128);
  if (c == ' ') return 0;
  if (c >= 'A' && c <= 'Z') return static_cast<std::uint16_t>(c - 'A' + 1);
  if (c >= 'a' && c <= 'z') return static_cast<std::uint16_t>(c - 'a' + 1);
  if (c == '$') return 27;
  if (c == '.') return 28;
  if (c >= '0' && c <= '9') return static_cast<std::uint16_t>(c - '0' + 30);
  return 29;
}

// Missing characters count as blanks, code 0. "AB" goes 1, 42, 1680; the largest result, 39 in all
// three places, is 63999 and fits the word.
std::uint16_t encode_word(std::string_view three) {
  std::uint16_t w = 0;
  for (std::size_t i = 0; i < 3; ++i)
    w = static_cast<std::uint16_t>(w * 40 + (i < three.size() ? rad50_code(static_cast<unsigned char>(three[i])) : 0));
  return w;
}

// Shows its own message on failure, so callers just pass the -1 on.
int write_marks(TapeTool& tool, int count) {
  const int r = mt_command(*tool.drive, MT_CMD_WRITE_TM, count);
  if (r < 0) {
    error_box(op_to(), mt_error_text(*tool.drive, r));
    return -1;
  }
  return 1;
}

// Reads the record under the head as a header, without a message: bytes read, 0 at a tape
// mark, or the driver's failure code.
int read_header_record(TapeTool& tool, TapeFileHeader& h) {
  // Header and buffer are both cleared so that a 12-byte record leaves word 12 at zero instead of
  // letters from an earlier transfer.
  h.bytes.fill(0);
  std::memset(tool.buffer->data(), 0, kHeaderLength);
  const int n = mt_read_block(*tool.drive, tool.buffer->far(), kHeaderLength);
  // Failure codes and tape marks copy nothing, and a count above the header length is cut to it.
  if (n > 0) std::memcpy(h.bytes.data(), tool.buffer->data(), static_cast<std::size_t>(std::min(n, kHeaderLength)));
  return n;
}

std::string incomplete(const std::string& shown) {
  return std::string(" Файл "_cpv) + hot_literal(shown) + std::string(" записан на МЛ не полностью "_cpv);
}

}  // namespace

// Reverses encode_word: 1680 gives 1680 / 1600 = 1, 80 / 40 = 2 and 0, hence "ab ". Blanks are
// kept; callers trim them.
std::string rad50_decode(const std::uint16_t* words, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    const unsigned w = words[i];
    if (w >= kRad50End) break;  // index 40 ends the text
    text += kAlphabet[w / 1600];
    text += kAlphabet[(w % 1600) / 40];
    text += kAlphabet[w % 40];
  }
  return text;
}

// Empty text gives no words at all; four characters give two, the second padded.
std::vector<std::uint16_t> rad50_encode(std::string_view text) {
  std::vector<std::uint16_t> words;
  for (std::size_t i = 0; i < text.size(); i += 3) words.push_back(encode_word(text.substr(i, 3)));
  return words;
}

// The offset counts bytes, not words, and may be at most 12, as the byte after it is read too.
std::uint16_t header_word(const TapeFileHeader& h, int offset) {
  return static_cast<std::uint16_t>(h.bytes[offset] | (h.bytes[offset + 1] << 8));
}

void header_set_word(TapeFileHeader& h, int offset, std::uint16_t value) {
  h.bytes[offset] = static_cast<std::uint8_t>(value & 0xFF);
  h.bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

std::string hesko_tape_name(std::string_view linux_name) { return tape_pc_name_to_6_3(linux_name, 9); }

void pc_name_to_header(std::string_view tape_name, TapeFileHeader& h) {
  const std::size_t dot = tape_name.find('.');
  // Without a dot, find returns npos, the largest value, so the minimum is 9 and the name is still
  // cut to nine letters.
  const std::string_view name = tape_name.substr(0, std::min<std::size_t>(dot, 9));
  const std::string_view type = dot == std::string_view::npos ? std::string_view() : tape_name.substr(dot + 1, 3);
  // "DEMOTEXTS.TXT" is stored as DEM at 0, OTE at 2, TXT at 4 and XTS at 12. Unused words are set
  // to 0, so nothing of an earlier name survives in the header.
  header_set_word(h, 0, encode_word(name.substr(0, 3)));
  header_set_word(h, 2, name.size() > 3 ? encode_word(name.substr(3, 3)) : 0);
  header_set_word(h, 4, encode_word(type));
  header_set_word(h, 12, name.size() > 6 ? encode_word(name.substr(6, 3)) : 0);
}

std::string header_name_to_pc(const TapeFileHeader& h) {
  const std::uint16_t name_words[2] = {header_word(h, 0), header_word(h, 2)};
  std::string name = rad50_decode(name_words, 2);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  // Letters 7-9, without blanks: writers place them either way in their word.
  const std::uint16_t more_word = header_word(h, 12);
  // Word 12 counts only when the first six places are filled to the end; behind a shorter name its
  // content is ignored.
  if (more_word != 0 && name.size() == 6) {
    for (char c : rad50_decode(&more_word, 1))
      if (c != ' ') name += c;
  }
  const std::uint16_t type_word = header_word(h, 4);
  std::string type = rad50_decode(&type_word, 1);
  // The type ends at its first blank; a type word of 0 therefore becomes empty and the name gets
  // no dot.
  type = type.substr(0, type.find(' '));
  return type.empty() ? name : name + "." + type;
}

// Letters 7-9 must be blank as well, so an entry with just word 12 set still counts as a file.
bool header_is_deleted(const TapeFileHeader& h) {
  return header_word(h, 0) == 0 && header_word(h, 2) == 0 && header_word(h, 4) == 0 &&
         header_word(h, 12) == 0;
}

void hesko_new_header(TapeFileHeader& h, std::string_view tape_name, const dos::DateTime& now) {
  h.bytes.fill(0);
  pc_name_to_header(tape_name, h);
  h.bytes[6] = 100;
  h.bytes[7] = 100;
  header_set_word(h, 8, 1);
  // The word holds the dates up to the end of 2035; a later date is not written.
  const long value = static_cast<long>(now.year - kDos11DateBase) * 1000 + now.day_of_year;
  // 1 March 1995 gives 25 * 1000 + 60 = 25060. The last day of 2035 gives 65365, while 2036 starts
  // at 66001, beyond 16 bits, and is stored as 0, as are dates before 1970.
  header_set_word(h, 10, value > 0 && value <= 0xFFFF ? static_cast<std::uint16_t>(value) : 0);
}

// The raw word, not a calendar date; dos11_files supplies the base year beside it for the shared
// walks.
long hesko_header_date(const TapeFileHeader& h) { return header_word(h, 10); }

// Folds the byte count into 1, so a short header passes as a full one. find_append_point uses
// read_header_record instead, because it must tell failure codes apart before any message appears.
int hesko_header_read(TapeTool& tool, TapeFileHeader& h) {
  const int n = read_header_record(tool, h);
  if (n < 0) {
    error_box(op_read(), mt_error_text(*tool.drive, n));
    return -1;
  }
  return n == 0 ? 0 : 1;
}

int hesko_header_write(TapeTool& tool, const TapeFileHeader& h) {
  std::memcpy(tool.buffer->data(), h.bytes.data(), kHeaderLength);
  const int r = mt_write_block(*tool.drive, tool.buffer->far(), kHeaderLength);
  if (r < 0) {
    error_box(" Запись заголовка "_cp, mt_error_text(*tool.drive, r));
    return -1;
  }
  return 1;
}

// --- catalogue, checksums and copy from tape ---

namespace {

// The files of a DOS-11 tape for the shared walks: from the load point, for each file its
// header record and its data; a deleted entry's data is passed over.
ToolTapeFormat dos11_files(TapeTool& tool) {
  ToolTapeFormat f;
  // The callback holds the tool by reference, so the format must not outlive it.
  f.next_file = [&tool](ToolTapeFile& file) {
    TapeFileHeader h;
    const int r = hesko_header_read(tool, h);
    // 0 is the tape mark that ends the files; -1 has already been reported.
    if (r <= 0) return r;
    file.name = header_name_to_pc(h);
    file.pc_name = file.name;
    file.date = hesko_header_date(h);
    // A deleted entry still returns 1 below, so the walk goes on past its data to the files behind
    // it.
    file.listed = !header_is_deleted(h);
    return 1;
  };
  f.date_base = kDos11DateBase;
  f.copy_mode = RecordCopy::record_length;
  return f;
}

}  // namespace

void hesko_catalogue(TapeTool& tool, Window* list, int& count, std::int64_t& bytes) {
  tool_catalogue(tool, dos11_files(tool), list, count, bytes);
}

void hesko_checksum(TapeTool& tool, Window* list, const char* tmpl, int& count, std::uint16_t& total) {
  tool_checksum(tool, dos11_files(tool), list, tmpl, count, total);
}

int hesko_copy_from_tape(TapeTool& tool, const char* tmpl, int confirm, const std::string& dir,
                         Window* status) {
  return tool_copy_from_tape(tool, dos11_files(tool), tmpl, confirm, dir, status);
}

// --- copy to tape ---

namespace {

// `files` gets the number of tape files in front of the point.
int find_append_point(TapeTool& tool, std::set<std::string>* names, int& files) {
  // Deleted entries are counted too, since they take up a place on the tape, but their names are
  // not collected and may be used again.
  files = 0;
  TapeFileHeader h;
  int n = read_header_record(tool, h);
  if (n == 0 || n == MT_ERR_EOT || n == MT_ERR_BAD_TAPE) {
    // Nothing recorded, or a tape mark first, behind which no listing looks: write from the
    // load point.
    const int r = mt_command(*tool.drive, MT_CMD_REWIND, 0);
    if (r < 0) {
      error_box(op_to(), mt_error_text(*tool.drive, r));
      return -1;
    }
    return 1;
  }
  // Each turn starts with a header in h, or a failure code in n, and must leave the head behind
  // the file's data before reading again.
  for (;;) {
    if (n < 0) {
      error_box(op_to(), mt_error_text(*tool.drive, n));
      return -1;
    }
    if (names && !header_is_deleted(h)) names->insert(header_name_to_pc(h));
    long blocks = 0;
    if (tape_skip_file_data(tool, blocks) < 0) return -1;
    ++files;
    n = read_header_record(tool, h);
    if (n == 0) {
      // The second tape mark behind the last file: the new header takes its place.
      const int back = mt_command(*tool.drive, MT_CMD_SPACE_REV, 1);
      // The record spaced over is itself a tape mark, so MT_ERR_EOF is the expected report here
      // and not a failure.
      if (back < 0 && back != MT_ERR_EOF) {
        error_box(op_to(), mt_error_text(*tool.drive, back));
        return -1;
      }
      return 1;
    }
  }
}

// Ends the tape behind its first `files` files with two tape marks, over whatever a failed
// write left there. Failures are not shown again.
void close_tape_behind(TapeTool& tool, int files) { mt_end_tape_behind(*tool.drive, 0, files, 2); }

}  // namespace

int hesko_find_append_point(TapeTool& tool) {
  int files = 0;
  return find_append_point(tool, nullptr, files);
}

int hesko_write_file(TapeTool& tool, const std::string& dir, const char* name, std::uint64_t size,
                     const std::string& tape_name) {
  const std::string path = dir.empty() ? std::string(name) : dir + "/" + name;
  const std::string shown = dos::linux_name_to_cp866(name);
  // Rounds up without adding to size first, which could overflow: 1100 bytes in 512-byte blocks
  // are 2 full ones and a rest, so 3.
  const std::uint64_t total = size / kToolBlock + (size % kToolBlock > 0 ? 1 : 0);
  if (tool.progress) progress_start(*tool.progress, shown.c_str(), static_cast<std::int64_t>(total));
  // Anything but a regular file, and the tape image in the drive itself, is refused.
  dos::File file = open_pc_source(path, op_to());
  // The source is opened before the header is written, so a refused file leaves the tape as it
  // was.
  if (!file.is_open()) {
    return kNothingWritten;
  }
  TapeFileHeader h;
  hesko_new_header(h, tape_name, tool.clock());
  if (hesko_header_write(tool, h) < 0) return kHeaderFailed;

  // The chunk must stay a multiple of kToolBlock; otherwise short records would appear in the
  // middle of a file and not just at its end.
  constexpr std::size_t kChunk = 64 * 1024;
  std::vector<std::uint8_t> chunk(kChunk);
  std::uint8_t* data = tool.buffer->data();
  std::int64_t written = 0;
  std::uint64_t left = size;
  while (left > 0) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, kChunk));
    const std::int64_t got = file.read(chunk.data(), want);
    // The size given by the caller is binding: a file that has become shorter fails here, and
    // bytes beyond that size are not copied.
    if (got != static_cast<std::int64_t>(want)) {
      error_box(op_to(), " Ошибка чтения файла "_cp);
      mt_command(*tool.drive, MT_CMD_WRITE_TM, 1);  // the file ends here, so the tape still lists
      error_box(op_to(), incomplete(shown).c_str());
      return -1;
    }
    for (std::size_t at = 0; at < want; at += kToolBlock) {
      const std::size_t n = std::min<std::size_t>(kToolBlock, want - at);
      // Clearing the block makes the extra byte of a one-byte rest zero: 513 bytes are written as
      // records of 512 and 2.
      std::memset(data, 0, kToolBlock);
      std::memcpy(data, chunk.data() + at, n);
      const int w = mt_write_block(*tool.drive, tool.buffer->far(), n == 1 ? 2 : static_cast<int>(n));
      if (w < 0) {
        error_box(op_to(), mt_error_text(*tool.drive, w));
        mt_command(*tool.drive, MT_CMD_WRITE_TM, 1);
        if (w == MT_ERR_ESC) error_box(op_to(), incomplete(shown).c_str());
        return -1;
      }
      ++written;
      if (tool.progress) progress_set(*tool.progress, written);
    }
    left -= want;
  }
  file.close();
  // An empty file skips the loop and consists of its header and this mark.
  return write_marks(tool, 1);
}

int hesko_copy_to_tape(TapeTool& tool, const std::string& dir, const char* const* names,
                       const std::uint64_t* sizes, int count, const std::uint16_t* marks, int confirm,
                       int append, ProgressBar* progress) {
  tool.progress = progress;
  std::set<std::string> on_tape;
  int files = 0;  // tape files in front of the next header
  if (append == 1) {
    if (find_append_point(tool, &on_tape, files) < 0) return -1;
  } else {
    const int r = mt_command(*tool.drive, MT_CMD_REWIND, 0);
    if (r < 0) {
      error_box(op_to(), mt_error_text(*tool.drive, r));
      return -1;
    }
  }
  int written = 0;
  for (int i = 0; i < count; ++i) {
    // A nonzero mark takes the file out of the copy.
    if (marks[i] != 0) continue;
    const std::string shown = dos::linux_name_to_cp866(names[i]);
    if (confirm == 0 && tool_confirm_copy(shown) != 0) continue;
    const std::string tape_name = hesko_tape_name(names[i]);
    // Names read from headers are in lower case, so the comparison needs the same form.
    std::string lower = tape_name;
    for (char& c : lower)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (on_tape.count(lower) != 0) {
      error_box(op_to(), (std::string(" Имя "_cpv) + hot_literal(tape_name) + std::string(" уже есть на МЛ: файл "_cpv) +
                          hot_literal(shown) + std::string(" не записан "_cpv)).c_str());
      continue;
    }
    const int r = hesko_write_file(tool, dir, names[i], sizes[i], tape_name);
    // After -1 the file already has its own mark, so two more close the tape. After kHeaderFailed
    // the head position is not relied on, and the tape is closed by file count. If the first
    // source could not be opened, no marks are written, which keeps the tape's old contents.
    if (r < 0) {
      // The tape is closed behind what was written, so that it still lists.
      if (r == kHeaderFailed)
        close_tape_behind(tool, files);
      else if (r != kNothingWritten || written > 0)
        mt_command(*tool.drive, MT_CMD_WRITE_TM, 2);
      return -1;
    }
    // Also catches two PC files of the same run that end up with one tape name; the second is
    // refused.
    on_tape.insert(lower);
    ++written;
    // Counts old and new files together: with 3 on the tape and 2 appended, a failed third header
    // closes the tape behind file 5.
    ++files;
  }
  // When all files were skipped no marks are written, so even a copy from the load point changes
  // nothing on the tape.
  if (written > 0 && write_marks(tool, 2) < 0) return -1;
  return written;
}
