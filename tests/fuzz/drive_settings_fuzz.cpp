// The drive settings from outside on any bytes; the first byte chooses.
//   0: the bytes as zep.cnf: the settings read are in range, the file written from them reads
//      back to the same without a message, and the command line zep gives a format program
//      from them is taken by the program as the same five numbers.
//   1: the bytes, cut at NULs, as a format program's command line: numbers taken are in range.
//   2: the bytes as an executable that holds a settings record: the marker is found where a
//      plain search finds it first (whatever the search chunk), and a save changes the record
//      behind it and nothing else.
//   3: the bytes as a number typed at the tester's prompts (the second byte: decimal or hex):
//      taken exactly when it is all digits of that base and fits in 32 bits, at its value.
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "fuzz_file.h"
#include "ganvik/manual_ops.h"
#include "tape/exe_settings.h"
#include "tape/program_frame.h"
#include "zep/settings.h"

namespace {

bool in_range(const DriveValues& v) {
  const auto retries = [](int n) { return n >= 0 && n <= 99; };
  return v.type_index >= 0 && v.type_index <= 3 && retries(v.write_retries) && retries(v.read_retries) &&
         retries(v.op_retries) && (v.gap == 0 || v.gap == 1);
}

DriveValues from_args(const DriveArgs& a) {
  return {a.type_index, a.write_retries, a.read_retries, a.op_retries, a.rewrite_with_gap};
}

ArgsCheck parse_words(const std::vector<std::string>& words, DriveArgs& out) {
  std::vector<const char*> argv;
  for (const std::string& w : words) argv.push_back(w.c_str());
  return frame_parse_args(static_cast<int>(argv.size()), argv.data(), out);
}

void config_file(std::string_view contents) {
  ZepSettings s;
  int reports = 0;
  zep_config_parse(s, contents, [&](const char*, const char*) { ++reports; });
  const DriveValues v = zep_settings_values(s);
  if (!in_range(v)) std::abort();

  ZepSettings again;
  zep_config_parse(again, zep_config_text(s), [](const char*, const char*) { std::abort(); });
  if (!(zep_settings_values(again) == v)) std::abort();

  DriveArgs args;
  if (parse_words(zep_program_argv("prog", s), args) != ArgsCheck::ok || !(from_args(args) == v)) std::abort();
}

void command_line(std::string_view bytes) {
  std::vector<std::string> words{"prog"};
  while (words.size() < 8) {
    const std::size_t nul = bytes.find('\0');
    words.emplace_back(bytes.substr(0, nul));
    if (nul == std::string_view::npos) break;
    bytes.remove_prefix(nul + 1);
  }
  DriveArgs args;
  const ArgsCheck check = parse_words(words, args);
  if (check == ArgsCheck::ok && !in_range(from_args(args))) std::abort();
  if (check == ArgsCheck::too_few && words.size() >= 6) std::abort();
}

void executable(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return;
  const std::size_t chunk = 9 + data[0] % 64;
  const std::string_view exe(reinterpret_cast<const char*>(data + 1), size - 1);
  fuzz::ScratchFile file("exe");
  if (!file.write(data + 1, size - 1)) return;

  const ExeMarker marker = exe_marker_from_key(kDriveSettingsKey);
  const std::string_view needle(marker.data(), marker.size());
  // a record must follow the marker: one in the file's last 8 bytes is none
  std::size_t expected = 0;
  if (const std::size_t at = exe.find(needle); at != std::string_view::npos && at + 8 < exe.size()) expected = at + 8;
  const int fd = ::open(file.path().c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  const std::uint32_t found = exe_find_marker(fd, marker, chunk);
  ::close(fd);
  if (found != expected) std::abort();

  DriveSettings settings;
  settings.set(0x40, 7, 8, 1, 9);
  const ExeRecord records[] = {{kDriveSettingsKey, std::span<const std::uint8_t>(settings.raw, sizeof settings.raw)}};
  const ExeSaveResult saved = exe_save_records(file.path(), records, chunk);
  if (!saved.ok()) std::abort();
  std::string want(exe);
  const bool fits = expected != 0 && expected + sizeof settings.raw <= exe.size();
  if (fits) want.replace(expected, sizeof settings.raw, reinterpret_cast<const char*>(settings.raw), sizeof settings.raw);
  if (saved.records_written != (fits ? 1 : 0)) std::abort();
  std::ifstream in(file.path(), std::ios::binary);
  const std::string now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (now != want) std::abort();
}

void typed_number(std::string_view text) {
  if (text.empty()) return;
  const int base = (text[0] & 1) ? 16 : 10;
  text.remove_prefix(1);
  const std::optional<std::uint32_t> got = parse_typed_number(text, base);
  std::uint64_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, base);
  const bool valid = !text.empty() && ec == std::errc() && end == text.data() + text.size() && v <= 0xFFFFFFFFu;
  if (got.has_value() != valid || (valid && *got != v)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 4) {
    case 0: config_file(rest); break;
    case 1: command_line(rest); break;
    case 2: executable(data + 1, size - 1); break;
    default: typed_number(rest); break;
  }
  return 0;
}
