// The help index and text on any bytes: the first two bytes say where the input is cut, the
// part in front is zep.hdx, the rest zep.hlp. Every entry read has a name and is found by it,
// and every topic loaded holds the whole lines of the text from its offset on, within the
// limits of the topic window. The first topic that loads and the keys window are then shown
// on the headless screen and scrolled to their ends, down and across.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <stdlib.h>

#include "fuzz_file.h"
#include "toolkit/event.h"
#include "toolkit/help.h"
#include "toolkit/help_file.h"
#include "toolkit/window_stack.h"

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// The lines of `text` from `offset` on (LF or CR LF ends), up to the first that begins with
// "@@", at most `limit` of them.
std::vector<std::string_view> lines_from(std::string_view text, std::size_t offset, std::size_t limit) {
  std::vector<std::string_view> out;
  if (offset > text.size()) return out;
  text.remove_prefix(offset);
  while (!text.empty() && out.size() < limit) {
    const std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.substr(0, 2) == "@@") break;
    out.push_back(line);
  }
  return out;
}

// The window pushed, then End, PgUp, Right as far as `across`, Down, Home and Left, Esc.
void show(const HelpFile& help, const char* topic, int across) {
  WindowStack stack;
  if (winstack_exec(stack, new HelpWindow(help, topic)) != 0) std::abort();
  const auto key = [&](std::uint16_t word) {
    Event ev = event_from_key_word(word);
    winstack_dispatch(stack, ev);
  };
  key(0x4F00);
  key(0x4900);
  for (int i = 0; i < across; ++i) key(0x4D00);
  for (std::uint16_t k : {0x5000, 0x4700, 0x4B00, 0x011B}) key(k);
  if (stack.size() != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::setenv("ZEP_SCREEN", "headless", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t cut = (data[0] | std::size_t{data[1]} << 8) % (size - 1);
  const std::string_view index(reinterpret_cast<const char*>(data + 2), cut);
  const std::string_view text(reinterpret_cast<const char*>(data + 2 + cut), size - 2 - cut);

  fuzz::ScratchFile index_file("hdx"), text_file("hlp");
  if (!index_file.write(reinterpret_cast<const std::uint8_t*>(index.data()), index.size()) ||
      !text_file.write(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()))
    return 0;
  HelpFile help;
  std::FILE* f = std::fopen(index_file.path().c_str(), "rb");
  if (!f) return 0;
  const int read = helpfile_read_index(help, f);
  std::fclose(f);
  if (read != HELP_OPEN_OK || help.names.size() != help.offsets.size()) std::abort();
  help.text.reset(std::fopen(text_file.path().c_str(), "rb"));
  if (!help.text) return 0;

  bool shown = false;
  for (std::size_t i = 0; i < help.names.size() && i < 64; ++i) {
    const std::string& name = help.names[i];
    if (trim(name).empty() || name.back() == ' ' || name.find('\n') != std::string::npos) std::abort();
    const int found = helpfile_find_topic(help, name);
    if (found < 0 || static_cast<std::size_t>(found) > i || trim(help.names[found]) != trim(name)) std::abort();

    HelpTopic topic;
    const int loaded = helpfile_load_topic(help, name, topic);
    if (loaded != 1) {
      if (loaded != -1 || !topic.lines.empty()) std::abort();
      continue;
    }
    std::size_t bytes = 0;
    for (const std::string& line : topic.lines) bytes += line.size() + 1;
    if (topic.lines.size() > kHelpMaxLines || bytes > kHelpMaxBytes) std::abort();
    const auto expected = lines_from(text, help.offsets[found], topic.lines.size());
    if (expected.size() != topic.lines.size()) std::abort();
    for (std::size_t k = 0; k < expected.size(); ++k)
      if (expected[k] != topic.lines[k]) std::abort();
    // a name with a NUL in it cannot be asked for by a window (its topic is a C string)
    if (!shown && name.find('\0') == std::string::npos) {
      show(help, name.c_str(), data[0] % 100);
      shown = true;
    }
  }
  if (!help.names.empty()) show(help, nullptr, data[1] % 100);
  return 0;
}
