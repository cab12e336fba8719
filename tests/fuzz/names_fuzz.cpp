// Names and templates on any bytes: the input is cut at its first NUL into a template and a
// name (the name alone when there is no NUL).
// - The wildcard rule agrees with a plain table of which prefixes match which, and the match
//   of DOS names, the tape programs' templates and the file masks all keep to it: a name
//   matches itself, "*" and "*.*" match every name.
// - A tape name becomes a Linux name that opens inside the chosen directory (no '/', no control
//   byte, not "." or "..", at most 255 bytes, whole UTF-8 characters), and one without control
//   bytes or '/' that fits comes back to the same CP866 bytes for the screen.
// - A Linux name shown in CP866 holds no control byte.
// - A date field read from a label gives a month and a day that exist, or none.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/cp866.h"
#include "platform/dos/ascii.h"
#include "platform/dos/directory.h"
#include "platform/dos/tape_name.h"
#include "tape/names.h"
#include "tape/strings.h"

namespace {

// '*' any run, '?' one character, ASCII letters in any case: the table of which pattern
// prefixes match which text prefixes.
bool reference_match(std::string_view p, std::string_view t) {
  std::vector<char> row(t.size() + 1, 0), next(t.size() + 1, 0);
  row[0] = 1;
  for (std::size_t j = 1; j <= t.size(); ++j) row[j] = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    next[0] = row[0] && p[i] == '*';
    for (std::size_t j = 1; j <= t.size(); ++j) {
      const char c = t[j - 1];
      if (p[i] == '*') next[j] = row[j] || next[j - 1];
      else next[j] = row[j - 1] && (p[i] == '?' || ascii::upper(p[i]) == ascii::upper(c));
    }
    row.swap(next);
  }
  return row[t.size()];
}

bool valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t at = i;
    const char32_t c = cp866::decode_utf8(s, i);
    std::string again;
    cp866::append_utf8(again, static_cast<std::uint8_t>(cp866::from_unicode(c)));
    if (cp866::from_unicode(c) < 0 || s.substr(at, i - at) != again) return false;
  }
  return true;
}

void matching(std::string_view tmpl, std::string_view name) {
  const bool match = dos::wildcard_match(tmpl, name);
  if (tmpl.size() <= 64 && name.size() <= 64 && match != reference_match(tmpl, name)) std::abort();
  if ((wildcard_mismatch(name, tmpl) == 0) != match) std::abort();
  if (!dos::wildcard_match(name, name) || !dos::mask_match(name, name)) std::abort();
  if (!dos::mask_match("*", name) || !dos::mask_match("*.*", name)) std::abort();
  (void)dos::mask_match(tmpl, name);
  std::string base, ext;
  split_template(tmpl, base, ext);
  (void)name_matches(name, base, ext);
  std::string nbase, next;
  split_dos_name(name, nbase, next);
  if (!name_matches(name, nbase, next)) std::abort();
}

void tape_names(std::string_view name) {
  const std::string linux_name = dos::tape_name_to_linux(name);
  if (linux_name.empty() || linux_name.size() > dos::kMaxLinuxName || linux_name == "." || linux_name == ".." ||
      linux_name.find('/') != std::string::npos || !valid_utf8(linux_name))
    std::abort();
  for (char c : linux_name)
    if (ascii::is_control(c)) std::abort();
  // every CP866 byte but the control bytes and '/' is a character of its own on Linux
  bool plain = !name.empty() && name != "." && name != "..";
  std::size_t bytes = 0;
  for (char c : name) {
    const auto b = static_cast<unsigned char>(c);
    plain = plain && !ascii::is_control(c) && c != '/';
    bytes += b < 0x80 ? 1 : cp866::kToUnicode[b] < 0x800 ? 2 : 3;
  }
  if (plain && bytes <= dos::kMaxLinuxName && dos::linux_name_to_cp866(linux_name) != name) std::abort();

  for (const std::string& shown : {dos::linux_name_to_cp866(name), shown_tape_text(name)})
    for (char c : shown)
      if (ascii::is_control(c)) std::abort();
}

void dates(const std::uint8_t* data, std::size_t size) {
  long value = 0;
  std::memcpy(&value, data, size < sizeof value ? size : sizeof value);
  int year = 0, month = 0, day = 0;
  decode_julian_date(value, year, month, day, size > sizeof value ? 1900 + data[sizeof value] : 1900);
  static constexpr int kLongest[13] = {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 0 || month > 12 || day < 0 || day > kLongest[month] || ((month == 0) != (day == 0))) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = input.find('\0');
  const std::string_view tmpl = nul == std::string_view::npos ? std::string_view{} : input.substr(0, nul);
  const std::string_view name = nul == std::string_view::npos ? input : input.substr(nul + 1);
  matching(tmpl, name);
  tape_names(name);
  dates(data, size);
  return 0;
}
