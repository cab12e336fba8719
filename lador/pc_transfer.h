// The PC side of copying files between a tape and a PC directory, as every format program does
// it: the files chosen for a copy to tape, each prepared once; the PC file a copy from tape goes
// to, with the question when it exists; the buffered writer of that file; the "copying NAME"
// line; the per-file confirmation.
//
// Texts are CP866; paths and names are Linux paths and names (UTF-8), used whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lador/pc_file_list.h"
#include "platform/console/cp866.h"
#include "platform/dos/file.h"
#include "toolkit/window.h"

// One PC file of a copy to tape, prepared before the first byte is written.
struct PcFileToCopy {
  std::string path;    // to open
  std::string name;    // the Linux name, whole
  std::string shown;   // the name as CP866 text for the screen, made safe once
  std::uint64_t size = 0;
  // Filled by the format program: the file's name on tape and its record format.
  std::string tape_id;
  char record_format = 0;
};

// The file `name` of `dir`.
PcFileToCopy pc_file_to_copy(std::string_view dir, std::string_view name, std::uint64_t size);
// The selected files of the list (mark word 0), in list order.
std::vector<PcFileToCopy> pc_list_selection(const PcFileList& list);

// What a copy from tape does when the PC file is already there. The question is
// `question_before` + the path (or the name) + `question_after` in a confirmation box: " ~Нет "
// skips the file; " ~Да  " opens an input box titled `new_name_title` over the path (or the
// name), in a field of at least `field_size` bytes: " ~Прервать " skips the file, accepting
// copies to the text as edited (unchanged: the file is overwritten).
struct ExistingFilePolicy {
  std::string question_before;  // CP866
  std::string question_after;
  std::string new_name_title;
  bool show_path = true;        // the whole path in the question and the field, else the name
  int field_size = 256;
};
// The policy with the usual texts: " Файл: " path " уже существует, копировать ?", and
// " Введите новое имя файла ".
ExistingFilePolicy existing_file_policy();
// The same asking " уже существует, переписать ?" over a field of 81 bytes at least.
ExistingFilePolicy overwrite_file_policy();

enum : int {
  PC_TARGET_OPEN = 1,
  PC_TARGET_SKIP = 2,
  PC_TARGET_FAILED = -1,
};

// A PC file being copied from tape. It is written to a hidden temporary in the target directory
// (".zep-PROGRAM-PID-N.part") and takes its name only when commit() says it is complete, so a
// failure, a full disk or a kill never leaves a file that looks whole, and a file it replaces
// stays as it was until then. An uncommitted temporary is removed when the object goes.
class PcTarget {
 public:
  PcTarget() = default;
  ~PcTarget() { abandon(); }
  PcTarget(const PcTarget&) = delete;
  PcTarget& operator=(const PcTarget&) = delete;

  dos::File& file() { return file_; }
  const std::string& path() const { return path_; }  // the name the file takes
  // Closes the temporary and renames it to path(); false (errno set) when either fails, and
  // the temporary is removed.
  bool commit();
  // Removes the temporary; nothing is left under path().
  void abandon();

 private:
  friend int open_pc_target(std::string&, const std::function<bool(std::string&)>&, const char*, PcTarget&);
  dos::File file_;
  std::string path_;
  std::string temporary_;
};

// Asks what to do about the PC file at `path`, which is there: the policy's question, then the
// new name. False when the file is to be skipped; else `path` holds the name chosen.
bool ask_existing_pc_file(std::string& path, const ExistingFilePolicy& policy);

// What a copy does when the PC file is there: false skips it; `path` may be changed to another
// name. An empty one overwrites the file.
using PcExistingAsk = std::function<bool(std::string& path)>;

// Opens the PC file at `path` for writing through a PcTarget, asking `ask` first when a file is
// there; `path` then holds the name chosen. Anything there that is not a regular file (a link, a
// FIFO, a directory, a device) is refused at once, before any question, and never opened. A
// failure to create the file is shown under `operation` (" Ошибка создания файла ", the path and
// the system's message). The first open in a directory removes the temporaries that killed runs
// of this program left there.
int open_pc_target(std::string& path, const PcExistingAsk& ask, const char* operation, PcTarget& target);
// The same with the question of `policy`.
int open_pc_target(std::string& path, const ExistingFilePolicy& policy, const char* operation,
                   PcTarget& target);

// The temporaries of this program in `dir` whose run has ended (killed), removed; the count.
int remove_stale_pc_temporaries(const std::string& dir);

// Opens the PC file at `path` for a copy to tape. Anything but a regular file is refused
// without waiting on it (a FIFO, a device), and so is the tape image in the drive itself (the
// same device and inode, whatever the name): the copy would read what it writes. A refusal or
// a failure is shown under `operation` (" Ошибка открытия файла ", the path and why) and gives
// a closed file. `failed` is the first words of that message, for a program whose own
// wording differs.
dos::File open_pc_source(const std::string& path, const char* operation, const char* failed = nullptr);

// The system's message for `error` with the path shown: " PATH: message " (CP866).
std::string pc_host_error(const std::string& path, int error);

// Whether something (a file, a link, a directory) is at `path`.
bool pc_path_exists(const std::string& path);

// Output to a PC file through a large buffer, written a buffer-full at a time.
class PcWriter {
 public:
  static constexpr std::size_t kChunk = 256 * 1024;
  explicit PcWriter(dos::File& f);
  // Puts the bytes, passed through `convert` in place in the buffer when one is given (a text
  // code), so nothing is copied twice. false when a write of the buffer failed.
  bool put(const std::uint8_t* p, std::size_t n, void (*convert)(std::uint8_t*, std::size_t) = nullptr);
  bool flush();

 private:
  dos::File& f_;
  std::unique_ptr<std::uint8_t[]> buf_;
  std::size_t used_ = 0;
};

// The line `lead` and the shown name right-aligned in `width` columns (a longer one whole) at
// column 2 of the first row of `w`, in `attr`. The name is made safe to show here.
void show_copying(Window* w, std::string_view name, int attr,
                  std::string_view lead = " Копирование файла "_cpv, int width = 12);

// `prompt` + the shown name in a confirmation box: 0 yes, 1 no.
int confirm_file_copy(std::string_view shown_name, std::string_view prompt = " Копировать файл: "_cpv);
