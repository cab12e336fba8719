#include "tivra/core/tape_tool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "lador/checksum.h"
#include "platform/console/conio.h"
#include "platform/console/cp866.h"
#include "platform/dos/file.h"
#include "platform/dos/tape_name.h"
#include "tape/error_routine.h"
#include "tape/strings.h"
#include "toolkit/boxes.h"
#include "toolkit/event.h"
#include "toolkit/screen.h"

namespace {

const char* op_from() { return " Копирование с МЛ "_cp; }

int ask(std::string_view text) {
  return confirm_show(confirm_new(title_init(text, 0x7E, 0x70), FRAME_DOUBLE, 0x70, 0x7F, 0x2F,
                                  0x20, 0x2E, 0x2E, "Окно подтверждения"_cp));
}

bool exists_here(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// " Копирование файла " and the name right-aligned in 10 columns (a longer one whole).
void show_copying(Window* w, std::string_view name) {
  if (!w) return;
  MouseHidden hidden;
  std::string field = tool_shown_text(name);
  if (field.size() < 10) field.insert(0, 10 - field.size(), ' ');
  conio::textattr(0x31);
  put_text_clipped(*w, 2, 1, std::string(" Копирование файла "_cpv) + field, 0);
}

// A PC file written under a temporary name beside its final one; it takes the final name only
// when committed, and is removed otherwise.
class PendingFile {
 public:
  explicit PendingFile(std::string path) : path_(std::move(path)) {
    const std::size_t slash = path_.rfind('/');
    std::string tmpl = (slash == std::string::npos ? std::string() : path_.substr(0, slash + 1)) +
                       ".zep-part-XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    temp_.assign(name.data());
    file_ = dos::File::adopt(fd);
    buf_.reserve(kChunk);
  }
  ~PendingFile() {
    if (!temp_.empty()) {
      file_.close();
      ::unlink(temp_.c_str());
    }
  }
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  bool is_open() const { return file_.is_open(); }
  bool put(const std::uint8_t* p, std::size_t n) {
    buf_.insert(buf_.end(), p, p + n);
    return buf_.size() < kChunk || flush();
  }
  // Writes what is left, closes and renames; false (and the file removed) on failure.
  bool commit() {
    bool ok = flush();
    ok = file_.close() && ok;
    if (ok && ::rename(temp_.c_str(), path_.c_str()) != 0) ok = false;
    if (ok) temp_.clear();
    return ok;
  }

 private:
  static constexpr std::size_t kChunk = 256 * 1024;
  bool flush() {
    if (buf_.empty()) return true;
    const bool ok = file_.write(buf_.data(), buf_.size()) == static_cast<std::int64_t>(buf_.size());
    buf_.clear();
    return ok;
  }
  std::string path_, temp_;
  dos::File file_;
  std::vector<std::uint8_t> buf_;
};

bool is_name_char(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '$';
}

// The characters of a piece of a Linux name as tape-name characters, at most `max`.
std::string tape_chars(std::string_view s, std::size_t max) {
  std::string out;
  for (std::size_t i = 0; i < s.size() && out.size() < max; ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      while (i + 1 < s.size() && (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80) ++i;
      out += '$';
      continue;
    }
    if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
    out += is_name_char(c) ? static_cast<char>(c) : '$';
  }
  return out;
}

}  // namespace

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
  blocks = r;
  return 1;
}

int tape_file_block_checksum(TapeTool& tool, std::uint16_t& sum, long& blocks) {
  sum = 0;
  blocks = 0;
  std::uint8_t* data = tool.buffer->data();
  for (;;) {
    std::memset(data, 0, kToolBlock);
    const int n = mt_read_block(*tool.drive, tool.buffer->far(), kToolBlock);
    if (n < 0) {
      error_box(" Контрольная сумма "_cp, mt_error_text(*tool.drive, n));
      return -1;
    }
    if (n == 0) return 1;
    for (int i = 0; i < kToolBlock; i += 2)
      checksum_add(sum, static_cast<std::uint16_t>(data[i] | (data[i + 1] << 8)));
    ++blocks;
  }
}

int tool_confirm_copy(std::string_view shown_name) {
  return ask(std::string(" Копировать файл: "_cpv) + std::string(shown_name)) == 0 ? 0 : 1;
}

std::string tool_shown_text(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) c = '?';
  }
  return out;
}

std::string tool_shown_path(const std::string& path) { return dos::linux_name_to_cp866(path); }

int tool_copy_file_from_tape(TapeTool& tool, const std::string& dir, std::string_view tape_name,
                             Window* status, RecordCopy mode) {
  std::string path = dos::tape_name_path(dir.empty() ? std::string_view(".") : std::string_view(dir),
                                         tape_name);
  if (exists_here(path)) {
    const std::string shown = tool_shown_path(path);
    if (ask(std::string(" Файл: "_cpv) + shown + std::string(" уже существует, копировать ?"_cpv)) != 0)
      return 2;
    std::vector<char> edit(std::max<std::size_t>(4096, shown.size() + 1), '\0');
    std::memcpy(edit.data(), shown.data(), shown.size());
    if (inputbox_show(inputbox_new(title_init(" Введите новое имя файла "_cpv, 0x7E, 0x70), edit.data(),
                                   static_cast<int>(edit.size()), FRAME_DOUBLE, 0x70, 0x7F, 0x1F, 0x30,
                                   0x2F, 0x20, 0x2E, 0x2E, "Окно ввода"_cp)) != 0)
      return 2;
    const std::string edited(edit.data());
    if (edited.empty()) return 2;
    if (edited != shown) path = cp866::to_utf8(edited);
  }

  PendingFile out(path);
  if (!out.is_open()) {
    error_box(op_from(), (std::string(" Ошибка создания файла "_cpv) + tool_shown_path(path)).c_str());
    return -1;
  }
  show_copying(status, tape_name);

  std::uint8_t* data = tool.buffer->data();
  for (;;) {
    std::memset(data, 0, kToolBlock);
    const int n = mt_read_block(*tool.drive, tool.buffer->far(), kToolBlock);
    if (n < 0) {
      error_box(op_from(), mt_error_text(*tool.drive, n));
      return -1;
    }
    if (n == 0) break;
    const std::size_t len = mode == RecordCopy::whole_blocks ? kToolBlock : static_cast<std::size_t>(n);
    if (!out.put(data, len)) {
      error_box(op_from(), " Ошибка записи  файла "_cp);
      return -1;
    }
  }
  if (!out.commit()) {
    error_box(op_from(), " Ошибка записи  файла "_cp);
    return -1;
  }
  return 1;
}

void tape_split_name(std::string_view name, std::string& base, std::string& type) {
  const std::size_t end = name.find_first_of(std::string_view(". \0", 3));
  base = std::string(name.substr(0, end));
  type.clear();
  if (end == std::string_view::npos) return;
  const std::size_t dot = name.find('.', end);
  if (dot == std::string_view::npos) return;
  std::string_view rest = name.substr(dot + 1);
  const std::size_t stop = rest.find_first_of(std::string_view(" \0", 2));
  type = std::string(rest.substr(0, stop));
}

void tape_split_template(std::string_view tmpl, std::string& base, std::string& type) {
  const std::size_t blank = tmpl.find(' ');
  if (blank != std::string_view::npos) tmpl = tmpl.substr(0, blank);
  const std::size_t dot = tmpl.find('.');
  if (dot != std::string_view::npos) {
    base = std::string(tmpl.substr(0, dot));
    type = std::string(tmpl.substr(dot + 1));
    return;
  }
  base = std::string(tmpl);
  type = !tmpl.empty() && tmpl.back() == '*' ? "*" : "";
}

bool tape_name_matches(std::string_view name, const std::string& tmpl_base, const std::string& tmpl_type) {
  std::string base, type;
  tape_split_name(name, base, type);
  return wildcard_mismatch(base, tmpl_base) == 0 && wildcard_mismatch(type, tmpl_type) == 0;
}

std::string tape_pc_name_to_6_3(std::string_view linux_name, std::size_t name_max) {
  const std::size_t dot = linux_name.rfind('.');
  const bool has_type = dot != std::string_view::npos && dot > 0;
  std::string out = tape_chars(has_type ? linux_name.substr(0, dot) : linux_name, name_max);
  if (has_type) {
    const std::string type = tape_chars(linux_name.substr(dot + 1), 3);
    if (!type.empty()) out += '.' + type;
  }
  return out;
}

bool tape_julian_decode(long value, int base_year, int& year, int& month, int& day) {
  if (value < 0) return false;
  const long full = value / 1000 + base_year;
  long d = value % 1000;
  const bool leap = (full % 4 == 0 && full % 100 != 0) || full % 400 == 0;
  const int lengths[12] = {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (d < 1 || d > (leap ? 366 : 365)) return false;
  int m = 0;
  while (d > lengths[m]) d -= lengths[m++];
  year = static_cast<int>(full - 1900);
  month = m + 1;
  day = static_cast<int>(d);
  return true;
}

std::string tape_catalogue_line(std::string_view name, long blocks, long date, int base_year) {
  std::string base, type;
  tape_split_name(tool_shown_text(name), base, type);
  char date_text[24] = "--/--/--";
  int y = 0, m = 0, d = 0;
  if (tape_julian_decode(date, base_year, y, m, d)) std::snprintf(date_text, sizeof date_text, "%02d/%02d/%02d", d, m, y);
  char line[128];
  std::snprintf(line, sizeof line, "%-6s.%-3s%6ld    %s", base.c_str(), type.c_str(), blocks, date_text);
  return line;
}

std::string tape_checksum_line(std::string_view name, long blocks, long date, int base_year,
                               std::uint16_t sum) {
  char tail[16];
  std::snprintf(tail, sizeof tail, "  %05u", static_cast<unsigned>(sum));
  return tape_catalogue_line(name, blocks, date, base_year) + tail;
}

void tool_list_clear(Window* list) {
  if (!list) return;
  MouseHidden hidden;
  list->draw();
  conio::window(list->left, list->top, list->right, list->bottom);
  conio::gotoxy(1, 1);
}

void tool_list_put(Window* list, const std::string& line) {
  if (!list) return;
  MouseHidden hidden;
  put_text_attr_eol(*list, line);
  conio::cputs("\n\r");
}
