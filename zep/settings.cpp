#include "zep/settings.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "platform/console/cp866.h"
#include "platform/dos/directory.h"
#include "platform/dos/safe_rewrite.h"

namespace {

constexpr const char* kConfigName = "zep.cnf";
constexpr int kLines = 5;

const char* op_config() { return " Файл конфигурации "_cp; }
const char* text_read_error() { return " Ошибка чтения файла конфигурации"_cp; }
const char* text_invalid() { return " Недопустимые параметры в файле конфигурации"_cp; }
const char* text_write_error() { return " Ошибка записи в файл конфигурации"_cp; }

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The run-time library's decimal conversion: leading blanks, an optional sign, digits up to the
// first non-digit; no digits gives 0. Saturates instead of overflowing.
long long decimal(const char* text) {
  while (is_blank(*text)) ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  long long v = 0;
  for (; *text >= '0' && *text <= '9'; ++text)
    if (v < 1'000'000'000) v = v * 10 + (*text - '0');
  return negative ? -v : v;
}

// One line of zep.cnf: blanks and tabs stripped, empty is 0, else an optional sign and digits
// only; nullopt for anything else. Large values saturate (and fail the range check).
std::optional<long long> line_value(std::string_view line) {
  while (!line.empty() && is_blank(line.front())) line.remove_prefix(1);
  while (!line.empty() && is_blank(line.back())) line.remove_suffix(1);
  if (line.empty()) return 0;
  bool negative = false;
  if (line.front() == '+' || line.front() == '-') {
    negative = line.front() == '-';
    line.remove_prefix(1);
    if (line.empty()) return std::nullopt;
  }
  long long v = 0;
  for (const char c : line) {
    if (c < '0' || c > '9') return std::nullopt;
    if (v < 1'000'000'000) v = v * 10 + (c - '0');
  }
  return negative ? -v : v;
}

// The value as decimal text in a field of `size` bytes (a NUL included); the values stored are
// range-checked, so they always fit.
void set_text(char* dest, std::size_t size, int v) {
  const std::string t = std::to_string(v);
  const std::size_t n = std::min(t.size(), size - 1);
  t.copy(dest, n);
  dest[n] = '\0';
}

}  // namespace

ZepSettings& zep_settings() {
  static ZepSettings settings;
  return settings;
}

void zep_config_defaults(ZepSettings& s) { s = ZepSettings{}; }

DriveValues zep_settings_values(ZepSettings& s) {
  DriveValues v;
  v.type_index = s.drive_type;
  v.write_retries = static_cast<int>(decimal(s.write_retries_text));
  v.read_retries = static_cast<int>(decimal(s.read_retries_text));
  v.op_retries = static_cast<int>(decimal(s.op_retries_text));
  v.gap = s.gap_box == 0 ? 1 : 0;
  set_text(s.drive_type_text, sizeof s.drive_type_text, v.type_index);
  set_text(s.gap_text, sizeof s.gap_text, v.gap);
  return v;
}

void zep_settings_set(ZepSettings& s, const DriveValues& v) {
  s.drive_type = v.type_index;
  set_text(s.drive_type_text, sizeof s.drive_type_text, v.type_index);
  set_text(s.write_retries_text, sizeof s.write_retries_text, v.write_retries);
  set_text(s.read_retries_text, sizeof s.read_retries_text, v.read_retries);
  set_text(s.op_retries_text, sizeof s.op_retries_text, v.op_retries);
  s.gap_box = v.gap != 0 ? 0 : 1;
  set_text(s.gap_text, sizeof s.gap_text, v.gap != 0 ? 1 : 0);
}

void zep_config_parse(ZepSettings& s, std::string_view contents, const ConfigReport& report) {
  // The five lines as read. A line that cannot be read (the file ends before it) shows the
  // read error and sets the defaults; reading goes on with the next line.
  static constexpr const char* kDefaults[kLines] = {"0", "6", "6", "6", "0"};
  std::string lines[kLines];
  for (int i = 0; i < kLines; ++i) lines[i] = kDefaults[i];
  for (int i = 0; i < kLines; ++i) {
    if (contents.empty()) {
      report(op_config(), text_read_error());
      for (int k = 0; k < kLines; ++k) lines[k] = kDefaults[k];
      continue;
    }
    const std::size_t nl = contents.find('\n');
    std::string_view line = contents.substr(0, nl);
    contents.remove_prefix(nl == std::string_view::npos ? contents.size() : nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines[i] = std::string(line);
  }

  std::optional<long long> v[kLines];
  for (int i = 0; i < kLines; ++i) v[i] = line_value(lines[i]);
  bool valid = v[0] && *v[0] >= 0 && *v[0] <= 3 && v[4] && (*v[4] == 0 || *v[4] == 1);
  for (int i = 1; i <= 3; ++i) valid = valid && v[i] && *v[i] >= 0 && *v[i] <= 99;
  if (!valid) {
    report(op_config(), text_invalid());
    zep_config_defaults(s);
    return;
  }
  zep_settings_set(s, DriveValues{static_cast<int>(*v[0]), static_cast<int>(*v[1]),
                                  static_cast<int>(*v[2]), static_cast<int>(*v[3]),
                                  static_cast<int>(*v[4])});
}

std::string zep_config_find() { return dos::search_path(kConfigName); }

void zep_config_load(ZepSettings& s, const ConfigReport& report) {
  zep_config_defaults(s);
  const std::string path = zep_config_find();
  if (path.empty()) return;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    report(op_config(), text_read_error());
    return;
  }
  std::string contents;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) contents.append(buf, n);
  // What was read before a read error counts; the lines it lacks are read errors.
  std::fclose(f);
  zep_config_parse(s, contents, report);
}

std::string zep_config_text(ZepSettings& s) {
  const DriveValues v = zep_settings_values(s);
  std::string text;
  for (const int n : {v.type_index, v.write_retries, v.read_retries, v.op_retries, v.gap})
    text += std::to_string(n) + "\n";
  return text;
}

bool zep_config_save(ZepSettings& s, const ConfigReport& report) {
  std::string path = zep_config_find();
  if (path.empty()) path = kConfigName;
  if (dos::rewrite_file(path, zep_config_text(s)) != 0) {
    report(op_config(), text_write_error());
    return false;
  }
  return true;
}

std::vector<std::string> zep_program_argv(const std::string& name, ZepSettings& s) {
  const DriveValues v = zep_settings_values(s);
  return {name,
          std::to_string(v.type_index),
          std::to_string(v.write_retries),
          std::to_string(v.read_retries),
          std::to_string(v.op_retries),
          std::to_string(v.gap)};
}
