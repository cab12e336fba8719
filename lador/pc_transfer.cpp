#include "lador/pc_transfer.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "platform/console/conio.h"
#include "platform/dos/ascii.h"
#include "platform/dos/directory.h"
#include "platform/dos/tape_name.h"
#include "tape/error_routine.h"
#include "toolkit/dialog_kit.h"
#include "toolkit/event.h"
#include "toolkit/screen.h"

PcFileToCopy pc_file_to_copy(std::string_view dir, std::string_view name, std::uint64_t size) {
  PcFileToCopy f;
  f.path = dir.empty() ? std::string(name) : dos::join_path(dir, name);
  f.name = std::string(name);
  f.shown = dos::linux_name_to_cp866(name);
  f.size = size;
  return f;
}

std::vector<PcFileToCopy> pc_list_selection(const PcFileList& list) {
  std::vector<PcFileToCopy> files;
  for (std::size_t i = 0; i < list.entries.size() && i < list.marks.size(); ++i) {
    if (list.marks[i] != 0) continue;
    files.push_back(pc_file_to_copy(list.cwd, list.entries[i].name, list.entries[i].size));
  }
  return files;
}

ExistingFilePolicy existing_file_policy() {
  ExistingFilePolicy p;
  p.question_before = " Файл: "_cpv;
  p.question_after = " уже существует, копировать ?"_cpv;
  p.new_name_title = " Введите новое имя файла "_cpv;
  return p;
}

bool pc_path_exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

int open_pc_target(std::string& path, const ExistingFilePolicy& policy, const char* operation,
                   dos::File& file) {
  if (pc_path_exists(path)) {
    const std::size_t slash = path.rfind('/');
    const std::string dir = policy.show_path || slash == std::string::npos ? std::string() : path.substr(0, slash);
    const std::string shown = dos::linux_name_to_cp866(
        policy.show_path || slash == std::string::npos ? path : path.substr(slash + 1));
    if (kit_ask(policy.question_before + hot_literal(shown) + policy.question_after) != 0) return PC_TARGET_SKIP;
    std::vector<char> buffer(std::max<std::size_t>(static_cast<std::size_t>(std::max(policy.field_size, 1)),
                                                   shown.size() + 1),
                             '\0');
    std::memcpy(buffer.data(), shown.data(), shown.size());
    if (kit_ask_text(policy.new_name_title, buffer.data(), static_cast<int>(buffer.size())) != 0)
      return PC_TARGET_SKIP;
    const std::string edited(buffer.data());
    if (edited != shown) {
      const std::string typed = cp866::to_utf8(edited);
      path = dir.empty() ? typed : dos::join_path(dir, typed);
    }
  }
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) {
    error_box(operation, (std::string(" Ошибка создания файла "_cpv) + hot_literal(dos::linux_name_to_cp866(path))).c_str());
    return PC_TARGET_FAILED;
  }
  file = dos::File::adopt(fd);
  return PC_TARGET_OPEN;
}

PcWriter::PcWriter(dos::File& f) : f_(f) { buf_.reserve(kChunk + 8192); }

bool PcWriter::put(const std::uint8_t* p, std::size_t n) {
  buf_.insert(buf_.end(), p, p + n);
  return buf_.size() < kChunk || flush();
}

bool PcWriter::flush() {
  if (buf_.empty()) return true;
  const bool ok = f_.write(buf_.data(), buf_.size()) == static_cast<std::int64_t>(buf_.size());
  buf_.clear();
  return ok;
}

void show_copying(Window* w, std::string_view name, int attr, std::string_view lead, int width) {
  if (!w) return;
  MouseHidden hidden;
  std::string field = ascii::printable(name);
  if (field.size() < static_cast<std::size_t>(width)) field.insert(0, static_cast<std::size_t>(width) - field.size(), ' ');
  conio::textattr(attr);
  put_text_clipped(*w, 2, 1, std::string(lead) + field, 0);
}

int confirm_file_copy(std::string_view shown_name, std::string_view prompt) {
  return kit_ask(std::string(prompt) + hot_literal(shown_name));
}
