// lorvan: moves raw tape records between the tape and disk files.
//   lorvan R [image [limit]]         tape to image file ("mt_image.mt")
//   lorvan W [image]                 image file to tape
//   lorvan C [skip [count]]          tape files to "mtcopy.<n>"
//   lorvan A [name [limit]]          list the records
//   lorvan S type wr rd gap other    store the drive settings in the executable
#include <signal.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>
#include <vector>

#include "lorvan/lorvan.h"
#include "platform/console/cp866.h"
#include "platform/dos/process.h"
#include "tape/exe_settings.h"
#include "tape/test_driver.h"

extern DriveSettingsBlock lorvan_drive_settings;

namespace lorvan {

namespace {

volatile std::sig_atomic_t g_break = 0;

void on_sigint(int) { g_break = 1; }

void print_usage() {
  static const std::string_view lines[] = {
      ""_cpv,
      "Формат:"_cpv,
      "  LORvan <флаг> [информация о файлах]"_cpv,
      "         <флаг> = R[ead], W[rite], C[opy], A[nalyze]"_cpv,
      ""_cpv,
      "  LORvan R/W [файл [число файлов]]"_cpv,
      "  LORvan C [первый файл [последний файл]]"_cpv,
      "  LORvan S <НМЛ> <ППЗ> <ППЧ> <РРМП> <ПП> где:"_cpv,
      "              - НМЛ  - тип накопителя( 5003/5300/5306/5309;"_cpv,
      "              - ППЗ  - кол-во попыток перезаписи (0-255);"_cpv,
      "              - ППЧ  - кол-во попыток чтения (0-255);"_cpv,
      "              - РРМП - запрещение/разрешение перезаписи с РМП (0/1);"_cpv,
      "              - ПП   - кол-во попыток выполнения других операций (0-255)."_cpv,
      ""_cpv,
      "  LORvan A"_cpv,
  };
  for (std::string_view line : lines) out_line(line);
}

// A decimal number of the whole word, at most `max`.
std::optional<unsigned long> number(const char* word, unsigned long max) {
  unsigned long value = 0;
  const char* end = word + std::strlen(word);
  const auto [p, ec] = std::from_chars(word, end, value);
  if (ec != std::errc() || p != end || p == word || value > max) return std::nullopt;
  return value;
}

int store_settings(const std::vector<const char*>& words) {
  if (words.size() < 5) {
    print_usage();
    return 0;
  }
  std::uint8_t type_code = 0;
  const auto type = number(words[0], 99999);
  if (type == 5003) type_code = 0x20;
  else if (type == 5300) type_code = 0x00;
  else if (type == 5306) type_code = 0x40;
  else if (type == 5309) type_code = 0x80;
  else {
    print_usage();
    return 0;
  }
  const auto write_retries = number(words[1], 255);
  const auto read_retries = number(words[2], 255);
  const auto rewrite = number(words[3], 1);
  const auto other_retries = number(words[4], 255);
  if (!write_retries || !read_retries || !rewrite || !other_retries) {
    out_line("\nНедопустимые параметры"_cpv);
    return 1;
  }
  DriveSettings settings;
  settings.set(type_code, static_cast<std::uint8_t>(*write_retries),
               static_cast<std::uint8_t>(*read_retries), static_cast<std::uint8_t>(*rewrite),
               static_cast<std::uint8_t>(*other_retries));

  const std::string exe = dos::own_executable_path();
  const ExeSaveResult saved =
      exe.empty() ? ExeSaveResult{0, ENOENT} : drive_settings_save_to_exe(exe, settings);
  if (!saved.ok()) {
    out("\nНевозможно открыть файл "_cpv);
    std::printf("%s: %s\n", shown_name(exe).c_str(), std::strerror(saved.error));
    return 1;
  }
  if (saved.records_written == 0) {
    out("\nНе найдена запись установок в файле "_cpv);
    std::printf("%s\n", shown_name(exe).c_str());
    return 1;
  }
  return 0;
}

// The words after the flag for R, W and A: the name and the limit.
bool image_words(Session& s, const std::vector<const char*>& words) {
  switch (words.size()) {
    case 0:
      s.file_name = "mt_image.mt";
      return true;
    case 2: {
      const auto limit = number(words[1], 65535);
      if (!limit) return false;
      s.file_limit = static_cast<unsigned>(*limit);
      [[fallthrough]];
    }
    case 1:
      s.file_name = words[0];
      return true;
    case 4:
      return true;  // keeps "mtcopy."
    default:
      return false;
  }
}

bool copy_words(Session& s, const std::vector<const char*>& words) {
  if (words.size() >= 1) {
    const auto skip = number(words[0], 0xFFFFFFFFul);
    if (!skip) return false;
    s.files_to_skip = *skip;
  }
  if (words.size() >= 2) {
    const auto count = number(words[1], 0xFFFFFFFFul);
    if (!count) return false;
    s.files_to_copy = *count;
  }
  return true;
}

}  // namespace

bool Stream::open(const std::string& path, const char* mode) {
  close();
  file_ = std::fopen(path.c_str(), mode);
  if (file_ != nullptr) {
    constexpr std::size_t kBuffer = std::size_t{1} << 18;
    if (!buffer_) buffer_ = std::make_unique_for_overwrite<char[]>(kBuffer);
    std::setvbuf(file_, buffer_.get(), _IOFBF, kBuffer);
  }
  return file_ != nullptr;
}

bool Stream::close() {
  if (file_ == nullptr) return true;
  const bool ok = std::fclose(file_) == 0;
  file_ = nullptr;
  return ok;
}

int Session::op(int code, unsigned count) {
  const int result = tape_drv_op(code, count, buffer->far());
  // The controller can only call a failing image file bad tape: keep what the host said.
  if (pc::has_tape_host_error())
    if (std::string e = pc::take_tape_host_error(); host_error.empty()) host_error = std::move(e);
  return result;
}

Exit open_stream(Session& s, const std::string& path, const char* mode) {
  s.stream_name = path;
  if (s.stream.open(path, mode)) return std::nullopt;
  const int err = errno;
  out("\nНевозможно открыть файл "_cpv);
  std::printf("%s: %s\n", shown_name(path).c_str(), std::strerror(err));
  return program_exit(s, true);
}

namespace {

void say_disk_error(const Session& s, const char* cp866_text, int err) {
  out_line(cp866_text);
  std::printf("%s: %s\n", shown_name(s.stream_name).c_str(), std::strerror(err));
}

}  // namespace

int Session::read_record(unsigned& length) {
  const int result = op(kOpRead, kBufferSize);
  const int residue = op(kOpResidue);
  length = residue >= 0 && static_cast<unsigned>(residue) <= kBufferSize
               ? kBufferSize - static_cast<unsigned>(residue)
               : 0;
  return result;
}

Exit write_to_file(Session& s, const void* data, std::size_t length) {
  // One thread uses the stream: stdio's lock is not taken, and a length line of a few bytes goes
  // straight into the stream's buffer.
  std::FILE* f = s.stream.get();
  bool ok = true;
  if (length <= 8) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < length && ok; ++i) ok = putc_unlocked(p[i], f) != EOF;
  } else {
    ok = fwrite_unlocked(data, 1, length, f) == length;
  }
  if (ok) return std::nullopt;
  say_disk_error(s, "\nОшибка записи на диск !"_cp, errno);
  s.stream.close();
  return program_exit(s, true);
}

int program_exit(Session& s, bool error) {
  s.op(kOpRewind);
  s.op(kOpClose);
  // Data still buffered may fail to reach the disk now: that is an error too.
  errno = 0;
  if (!s.stream.close() && !error) {
    say_disk_error(s, "\nОшибка записи на диск !"_cp, errno);
    error = true;
  }
  if (!s.host_error.empty()) {
    out("\n"_cpv);
    std::printf("%s\n", shown_name(s.host_error).c_str());
    s.host_error.clear();
    error = true;
  }
  out_line(error ? "\nНеисправимая ошибка, выход ..."_cpv : "\nКонец ленты, выход ..."_cpv);
  std::fflush(stdout);
  return error || s.lost ? 1 : 0;
}

void install_break_handler() {
  struct sigaction sa {};
  sa.sa_handler = on_sigint;
  sigemptyset(&sa.sa_mask);
  // Reads and writes of the files go on after the signal; the key wait polls, which a signal
  // always ends.
  sa.sa_flags = SA_RESTART;
  sigaction(SIGINT, &sa, nullptr);
}

bool break_requested() { return g_break != 0; }

int on_ctrl_break(Session& s) {
  s.op(kOpRewind);
  s.op(kOpClose);
  s.stream.close();
  out_line("\nПрерывание пользователем ..."_cpv);
  std::fflush(stdout);
  return 0;
}

int run(int argc, char** argv) {
  install_break_handler();
  if (argc < 2 || std::strchr(argv[1], '?') != nullptr) {
    print_usage();
    return 0;
  }
  const char flag = static_cast<char>(std::toupper(static_cast<unsigned char>(argv[1][0])));
  const std::vector<const char*> words(argv + 2, argv + argc);
  if (flag == 'S') return store_settings(words);

  Session s;
  bool words_ok = false;
  switch (flag) {
    case 'R': case 'W': case 'A': words_ok = image_words(s, words); break;
    case 'C': words_ok = copy_words(s, words); break;
    default: break;
  }
  if (!words_ok) {
    print_usage();
    return 0;
  }

  pc::MachineScope machine(pc::MachineConfig::from_environment());
  pc::DmaBuffer buffer(kBufferSize);
  s.buffer = &buffer;
  tape_drv_use_settings(&lorvan_drive_settings.record);
  tape_drv_set_flavour(TapeDrvFlavour::lorvan);
  if (!buffer || s.op(kOpOpen) != 0) {
    out_console("\n\rКонтроллер НМЛ не найден"_cpv);
    return 1;
  }
  // An image that cannot be mounted (in use by another program, not a file) is said as it is,
  // not as a drive off line.
  if (const std::string problem = pc::tape_image_problem(); !problem.empty()) {
    std::printf("\n%s\n", shown_name(problem).c_str());
    s.op(kOpClose);
    std::fflush(stdout);
    return 1;
  }
  s.op(kOpRewind);

  int code = 0;
  switch (flag) {
    case 'R': code = read_image(s); break;
    case 'W': code = write_image(s); break;
    case 'C': code = copy_tape_files(s); break;
    case 'A': code = analyze_tape(s); break;
  }
  std::fflush(stdout);
  return code;
}

}  // namespace lorvan

int main(int argc, char** argv) { return lorvan::run(argc, argv); }
