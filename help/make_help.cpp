// Builds the shared help pair from its UTF-8 source: zep.hlp (the same text in CP866) and its
// index zep.hdx (topic count and name-buffer size, then "name offset" per topic).
//
// Source: a topic starts at a line "@@ name" and runs to the next line that begins with "@@";
// the file ends with a line "@@". The offset of a topic is the byte offset of its first text
// line in zep.hlp. Everything the viewer cannot show whole is refused here, at build time: a
// character without a CP866 code, a control character, a line wider than 80 cells, a topic of
// more than 50 lines or 4000 bytes, an empty or repeated name.
//
// Usage: zep_mkhelp SOURCE HLP HDX
#include <cstdio>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/console/cp866.h"

namespace {

constexpr std::size_t kMaxLine = 80;
constexpr std::size_t kMaxTopicLines = 50;
constexpr std::size_t kMaxTopicBytes = 4000;  // line lengths plus one NUL each

struct Topic {
  std::string name;  // CP866
  std::size_t offset = 0;
  std::size_t lines = 0;
  std::size_t bytes = 0;
  int source_line = 0;
};

bool fail(const std::string& source, int line, const std::string& what) {
  std::cerr << source << ":" << line << ": " << what << "\n";
  return false;
}

// UTF-8 to CP866; false when a character has no CP866 code or is a control character.
bool to_cp866(const std::string& utf8, std::string& out) {
  out.clear();
  std::size_t i = 0;
  while (i < utf8.size()) {
    const char32_t c = cp866::decode_utf8(utf8, i);
    const int b = cp866::from_unicode(c);
    if (b < 0x20 || c == 0xFFFD) return false;
    out += static_cast<char>(b);
  }
  return true;
}

std::string trim_right(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

bool build(const std::string& source, std::string& hlp, std::string& hdx) {
  std::ifstream in(source, std::ios::binary);
  if (!in) return fail(source, 0, "cannot open");
  std::vector<Topic> topics;
  std::set<std::string> names;
  bool closed = false;
  std::string line, text;
  int n = 0;
  while (std::getline(in, line)) {
    ++n;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (closed) {
      if (!line.empty()) return fail(source, n, "text after the closing \"@@\"");
      continue;
    }
    if (!to_cp866(line, text)) return fail(source, n, "character without a CP866 code");
    if (text.size() > kMaxLine) return fail(source, n, "line wider than 80 cells");
    hlp += text;
    hlp += '\n';
    if (text.rfind("@@", 0) == 0) {
      std::string name = text.substr(2);
      const auto first = name.find_first_not_of(' ');
      name = first == std::string::npos ? std::string() : trim_right(name.substr(first));
      if (name.empty()) {
        closed = true;
        continue;
      }
      if (!names.insert(name).second) return fail(source, n, "topic named twice");
      topics.push_back({name, hlp.size(), 0, 0, n});
      continue;
    }
    if (topics.empty()) return fail(source, n, "text before the first topic");
    Topic& t = topics.back();
    ++t.lines;
    t.bytes += text.size() + 1;
    if (t.lines > kMaxTopicLines) return fail(source, t.source_line, "topic longer than 50 lines");
    if (t.bytes > kMaxTopicBytes) return fail(source, t.source_line, "topic larger than 4000 bytes");
  }
  if (!closed) return fail(source, n, "the last topic is not closed by a line \"@@\"");

  std::size_t size = 0;
  for (const Topic& t : topics) size += t.name.size() + 2;
  std::ostringstream index;
  index << topics.size() << ' ' << size << '\n';
  for (const Topic& t : topics) {
    std::ostringstream entry;
    entry << t.name << ' ' << t.offset;
    if (entry.str().size() > kMaxLine) return fail(source, t.source_line, "index line too long");
    index << entry.str() << '\n';
  }
  hdx = index.str();
  return true;
}

bool write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  out.close();
  if (!out) {
    std::cerr << path << ": cannot write\n";
    std::remove(path.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: zep_mkhelp SOURCE HLP HDX\n";
    return 2;
  }
  std::string hlp, hdx;
  if (!build(argv[1], hlp, hdx)) return 1;
  return write_file(argv[2], hlp) && write_file(argv[3], hdx) ? 0 : 1;
}
