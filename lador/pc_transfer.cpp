/*
 * Carries the PC half of a copy in either direction. For a copy to tape, the selection becomes a
 * list of prepared files, and open_pc_source opens each path after checking what lies there. For a
 * copy from tape, open_pc_target settles the name and opens a temporary in a PcTarget, a PcWriter
 * fills it, and commit() renames it into place. The order there is open, put, flush, commit,
 * because commit() knows nothing of bytes still waiting in a PcWriter. Two function statics, the
 * directory last swept and a serial number, carry over from one open to the next.
 */
#include "lador/pc_transfer.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "platform/console/conio.h"
#include "platform/dos/ascii.h"
#include "platform/dos/directory.h"
#include "platform/dos/process.h"
#include "platform/machine/machine.h"
#include "platform/dos/tape_name.h"
#include "tape/error_routine.h"
#include "toolkit/dialog_kit.h"
#include "toolkit/event.h"
#include "toolkit/screen.h"

PcFileToCopy pc_file_to_copy(std::string_view dir, std::string_view name, std::uint64_t size) {
  PcFileToCopy f;
  // With an empty `dir` the bare name is the path, so it is opened relative to the current
  // directory.
  f.path = dir.empty() ? std::string(name) : dos::join_path(dir, name);
  f.name = std::string(name);
  f.shown = dos::linux_name_to_cp866(name);
  f.size = size;
  return f;
}

std::vector<PcFileToCopy> pc_list_selection(const PcFileList& list) {
  std::vector<PcFileToCopy> files;
  // Both lengths bound the loop: an entry without a mark word counts as not selected.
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

ExistingFilePolicy overwrite_file_policy() {
  ExistingFilePolicy p = existing_file_policy();
  p.question_after = " уже существует, переписать ?"_cpv;
  p.field_size = 81;
  return p;
}

bool pc_path_exists(const std::string& path) {
  struct stat st {};
  // lstat looks at the link itself, so a dangling link counts as present. Any failure, not just a
  // missing name, reads as absent.
  return ::lstat(path.c_str(), &st) == 0;
}

namespace {

// This program's name in the names of its temporaries.
std::string program_tag() {
  // Keeps the letters, digits and underscores of the executable's base name: "/opt/a-b.x" gives
  // "abx". With no '-' in the tag, the prefix ".zep-ab-" cannot match a temporary of a program
  // tagged "abx".
  std::string exe = dos::own_executable_path();
  const std::size_t slash = exe.rfind('/');
  if (slash != std::string::npos) exe.erase(0, slash + 1);
  std::string t;
  for (char c : exe)
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') t += c;
  return t.empty() ? std::string("zep") : t;
}

std::string directory_of(const std::string& path) {
  // "a" gives ".", "/a" gives "/" and "/d/a" gives "/d". The temporary must lie in the target's
  // own directory, since rename does not work across file systems.
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::string pc_host_error(const std::string& path, int error) {
  return dos::linux_name_to_cp866(path) + ": " + dos::linux_name_to_cp866(std::strerror(error));
}

int remove_stale_pc_temporaries(const std::string& dir) {
  // Must stay in step with the name built in open_pc_target, or leftovers are no longer
  // recognised.
  const std::string prefix = ".zep-" + program_tag() + "-";
  int removed = 0;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return 0;
  while (const dirent* e = ::readdir(d)) {
    const std::string_view name = e->d_name;
    if (!name.starts_with(prefix) || !name.ends_with(".part")) continue;
    // .zep-PROGRAM-PID-N.part: only when no process PID runs any more
    const std::string_view rest = name.substr(prefix.size());
    // For "1234-2.part" this ends with pid 1234 and i at the '-'. The bound tested before each
    // digit keeps pid below 1000000000, so it fits a 32-bit pid_t.
    long pid = 0;
    std::size_t i = 0;
    while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9' && pid < 100000000) pid = pid * 10 + (rest[i++] - '0');
    // Skips names with no digits, with no '-' right after them, or with PID 0, which kill would
    // take as the caller's own process group.
    if (i == 0 || i >= rest.size() || rest[i] != '-' || pid <= 0) continue;
    // Signal 0 delivers nothing and just tests for the process. Any error but ESRCH, such as EPERM
    // for another user's process, means it may still run, so its file stays.
    if (pid == ::getpid() || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    const std::string full = dos::join_path(dir, std::string(name));
    struct stat st {};
    if (::lstat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(full.c_str()) == 0) ++removed;
  }
  ::closedir(d);
  return removed;
}

dos::File open_pc_source(const std::string& path, const char* operation, const char* failed) {
  const auto refuse = [&](const std::string& reason) {
    error_box(operation, (std::string(failed ? std::string_view(failed) : " Ошибка открытия файла "_cpv) +
                          hot_literal(dos::linux_name_to_cp866(path)) +
                          ": " + hot_literal(reason) + " ").c_str());
    return dos::File();
  };
  // O_NONBLOCK lets the open of a FIFO without a writer return at once; the flag is dropped again
  // after the checks, so that reads block normally.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return refuse(dos::linux_name_to_cp866(std::strerror(errno)));
  dos::File file = dos::File::adopt(fd);
  struct stat st {};
  // Examines the open descriptor, not the path, so the checks hold for the very file that will be
  // read even if the name is replaced meanwhile.
  if (::fstat(fd, &st) != 0) return refuse(dos::linux_name_to_cp866(std::strerror(errno)));
  if (!S_ISREG(st.st_mode)) return refuse(std::string("не обычный файл"_cpv));
  if (pc::is_tape_image(static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)))
    return refuse(std::string("это образ ленты в накопителе"_cpv));
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return file;
}

bool PcTarget::commit() {
  // Nothing was opened, or it was already committed or abandoned; errno is not set in this case.
  if (temporary_.empty()) return false;
  bool ok = file_.close();
  // Saved here because the close and unlink in abandon() can change errno before the caller reads
  // it.
  int error = ok ? 0 : errno;
  // The rename comes after a successful close, since a write error may show up only there; it
  // replaces an existing file in one step.
  if (ok && ::rename(temporary_.c_str(), path_.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (ok) {
    // An empty name tells the destructor's abandon() that there is nothing to unlink.
    temporary_.clear();
    return true;
  }
  abandon();
  errno = error;
  return false;
}

void PcTarget::abandon() {
  // Can be called repeatedly: each step checks its own state, and the cleared name stops a second
  // unlink.
  if (file_.is_open()) file_.close();
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

bool ask_existing_pc_file(std::string& path, const ExistingFilePolicy& policy) {
  const std::size_t slash = path.rfind('/');
  const bool whole = policy.show_path || slash == std::string::npos;
  // With show_path off, "/d/a.txt" splits into "/d" and "a.txt", and the directory is joined back
  // on after the edit.
  const std::string dir = whole ? std::string() : path.substr(0, slash);
  const std::string shown = dos::linux_name_to_cp866(whole ? path : path.substr(slash + 1));
  if (kit_ask(policy.question_before + hot_literal(shown) + policy.question_after) != 0) return false;
  // Room for the shown text and its NUL even when that exceeds the field: a 100-byte name with
  // field_size 81 gets 101 bytes. The inner max keeps a negative field_size from becoming huge in
  // the cast.
  std::vector<char> buffer(std::max<std::size_t>(static_cast<std::size_t>(std::max(policy.field_size, 1)),
                                                 shown.size() + 1),
                           '\0');
  std::memcpy(buffer.data(), shown.data(), shown.size());
  if (kit_ask_text(policy.new_name_title, buffer.data(), static_cast<int>(buffer.size())) != 0) return false;
  const std::string edited(buffer.data());
  // Compared as CP866, so unedited text leaves `path` byte for byte as it was, even if the name
  // does not survive conversion to CP866 and back.
  if (edited != shown) {
    const std::string typed = cp866::to_utf8(edited);
    path = dir.empty() ? typed : dos::join_path(dir, typed);
  }
  return true;
}

int open_pc_target(std::string& path, const ExistingFilePolicy& policy, const char* operation,
                   PcTarget& target) {
  // Capturing `policy` by reference is enough, because the callback is used only during this call.
  return open_pc_target(path, [&policy](std::string& p) { return ask_existing_pc_file(p, policy); }, operation,
                        target);
}

int open_pc_target(std::string& path, const PcExistingAsk& ask, const char* operation, PcTarget& target) {
  // A target being reused loses its uncommitted temporary first.
  target.abandon();
  const auto refuse_because = [&](const std::string& reason) {
    error_box(operation, (std::string(" Ошибка создания файла "_cpv) + hot_literal(dos::linux_name_to_cp866(path)) +
                          ": " + hot_literal(reason) + " ").c_str());
    return PC_TARGET_FAILED;
  };
  const auto refuse = [&](int error) { return refuse_because(dos::linux_name_to_cp866(std::strerror(error))); };
  const auto not_regular = [&](mode_t mode) {
    return S_ISDIR(mode) ? refuse(EISDIR) : refuse_because(std::string("не обычный файл"_cpv));
  };
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) {
    // never opened, so nothing waits on a FIFO or a device, and a link is not followed
    if (!S_ISREG(st.st_mode)) return not_regular(st.st_mode);
    if (ask) {
      if (!ask(path)) return PC_TARGET_SKIP;
      // the name chosen, or whatever came under the name while the question was open
      if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return not_regular(st.st_mode);
    }
  }
  // Looked up again because `ask` may have changed the path; `st` now describes the file to be
  // replaced, whose mode is used below.
  const bool replaces = ::lstat(path.c_str(), &st) == 0;
  const std::string dir = directory_of(path);
  // The directory last cleared of stale temporaries, kept off the heap: the programs' exit
  // report counts what the heap still holds.
  static char swept[4096];
  // One directory is remembered, so alternating between two sweeps at each change. A path too long
  // for the array is swept at every open.
  if (dir.size() >= sizeof swept || dir != swept) {
    remove_stale_pc_temporaries(dir);
    if (dir.size() < sizeof swept) std::memcpy(swept, dir.c_str(), dir.size() + 1);
  }
  // The PID separates running processes and the serial separates files within one run, as in
  // ".zep-abx-1234-1.part".
  static unsigned serial = 0;
  const std::string temporary = dos::join_path(
      dir, ".zep-" + program_tag() + "-" + std::to_string(::getpid()) + "-" + std::to_string(++serial) + ".part");
  // O_EXCL makes the open fail rather than reuse something already under that name.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return refuse(errno);
  // fchmod is not cut down by the umask, as the mode given to open is. A failure here does not
  // stop the copy.
  if (replaces) (void)::fchmod(fd, st.st_mode & 07777);  // the file replaced keeps its mode
  // The target is filled in only after every refusal has been passed, so after a failed open
  // commit() returns false and abandon() has nothing to remove.
  target.file_ = dos::File::adopt(fd);
  target.path_ = path;
  target.temporary_ = temporary;
  return PC_TARGET_OPEN;
}

// Keeps a reference, so the file must outlive the writer. The buffer starts uninitialised; `used_`
// marks how much of it is valid. No destructor flushes it: the caller must call flush() at the
// end.
PcWriter::PcWriter(dos::File& f) : f_(f), buf_(std::make_unique_for_overwrite<std::uint8_t[]>(kChunk)) {}

bool PcWriter::put(const std::uint8_t* p, std::size_t n, void (*convert)(std::uint8_t*, std::size_t)) {
  while (n > 0) {
    // A full buffer is written when more bytes arrive, not when it fills. With 262000 bytes held,
    // a put of 300 copies 144, flushes, then copies 156.
    if (used_ == kChunk && !flush()) return false;
    const std::size_t k = std::min(n, kChunk - used_);
    std::memcpy(buf_.get() + used_, p, k);
    // Pieces end wherever the buffer does, so `convert` must treat each byte independently.
    if (convert) convert(buf_.get() + used_, k);
    used_ += k;
    p += k;
    n -= k;
  }
  return true;
}

bool PcWriter::flush() {
  if (used_ == 0) return true;
  const bool ok = f_.write(buf_.get(), used_) == static_cast<std::int64_t>(used_);
  // Emptied even after a failed or short write, so a later flush() can return true; the caller
  // must act on the first false.
  used_ = 0;
  return ok;
}

void show_copying(Window* w, std::string_view name, int attr, std::string_view lead, int width) {
  if (!w) return;
  MouseHidden hidden;
  std::string field = ascii::printable(name);
  // "a.txt" in 12 columns gets 7 leading blanks, which also overwrite the tail of a longer name
  // shown before.
  if (field.size() < static_cast<std::size_t>(width)) field.insert(0, static_cast<std::size_t>(width) - field.size(), ' ');
  conio::textattr(attr);
  put_text_clipped(*w, 2, 1, std::string(lead) + field, 0);
}

int confirm_file_copy(std::string_view shown_name, std::string_view prompt) {
  return kit_ask(std::string(prompt) + hot_literal(shown_name));
}
