/*
 * Lists directories by DOS-style masks and attributes, and handles the current directory,
 * directory creation and PATH lookup. DirSearch does the listing: its constructor reads, filters
 * and sorts everything at once, and next() merely steps through the result. findfirst(),
 * findnext() and list_directory() are built on it, so changes in the directory after the search
 * has started are not seen. The creation and change functions report failure through their result,
 * with errno giving the cause.
 */
#include "platform/dos/directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "platform/dos/ascii.h"
#include "platform/dos/file.h"

namespace dos {
namespace {

// `pattern` against `text` (see wildcard_match). With `padded`, a '?' left over at the end may
// also match nothing: a DOS name part was padded with blanks that '?' matched.
bool match(std::string_view pattern, std::string_view text, bool padded) {
  // Greedy scan with one back-up point: the last '*' seen and the text position it was tried
  // at. A later '*' makes earlier ones irrelevant, so one back-up point is enough.
  std::size_t t = 0, p = 0;
  std::size_t star = std::string_view::npos, star_t = 0;
  while (t < text.size()) {
    // '*' is tested before the literal comparison because a Linux name may itself contain '*',
    // which would otherwise use up the wildcard as a plain character.
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_t = t;
    } else if (p < pattern.size() && (pattern[p] == '?' || ascii::upper(pattern[p]) == ascii::upper(text[t]))) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      // On a mismatch the last '*' takes one more character and the scan resumes behind it. For
      // "a*bc" against "abbc", 'c' fails on the second 'b'; the star then swallows the first 'b'
      // and "bc" matches the rest.
      p = star + 1;
      t = ++star_t;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && (pattern[p] == '*' || (padded && pattern[p] == '?'))) ++p;
  return p == pattern.size();
}

void split_at_last_dot(std::string_view s, std::string_view& base, std::string_view& ext) {
  const auto dot = s.rfind('.');
  if (dot == std::string_view::npos) {
    base = s;
    ext = {};
  } else {
    base = s.substr(0, dot);
    ext = s.substr(dot + 1);
  }
}

}  // namespace

bool wildcard_match(std::string_view pattern, std::string_view text) { return match(pattern, text, false); }

bool mask_match(std::string_view mask, std::string_view name) {
  // "A?.TXT" accepts "a.txt", since the unused '?' matches nothing. "*.*" accepts "README", whose
  // extension is empty. "a.tar.gz" splits into "a.tar" and "gz".
  if (mask.find('.') == std::string_view::npos) return match(mask, name, true);
  std::string_view mbase, mext, nbase, next;
  split_at_last_dot(mask, mbase, mext);
  split_at_last_dot(name, nbase, next);
  return match(mbase, nbase, true) && match(mext, next, true);
}

DirSearch::DirSearch(const std::string& directory, std::string_view mask, unsigned attrib) {
  DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) {
    error_ = errno;
    return;
  }
  const int dfd = ::dirfd(dir);
  for (;;) {
    errno = 0;  // readdir tells the end from an error only by errno
    const dirent* d = ::readdir(dir);
    if (d == nullptr) {
      // Zero at the normal end, because errno was cleared before the call.
      error_ = errno;
      break;
    }
    const std::string_view name = d->d_name;
    if (name == "." || name == "..") continue;
    if (!mask_match(mask, name)) continue;
    struct stat st {};
    // Flags 0 follow symbolic links, so a link is listed with the type, size and time of its
    // target.
    if (::fstatat(dfd, d->d_name, &st, 0) != 0) continue;  // dangling link, vanished entry
    FindEntry e;
    if (S_ISDIR(st.st_mode)) {
      if ((attrib & kAttrDirectory) == 0) continue;
      e.attrib = kAttrDirectory;
    } else if (S_ISREG(st.st_mode)) {
      e.attrib = kAttrArchive;
      e.size = static_cast<std::uint64_t>(st.st_size);
    } else {
      continue;  // FIFOs, devices and sockets are no files to copy
    }
    if (name.front() == '.') {
      if ((attrib & kAttrHidden) == 0) continue;
      e.attrib |= kAttrHidden;
    }
    // The mode bits are tested as well as the access, because root may write to a file that has no
    // write bit. AT_EACCESS asks for the effective user, the one that an open would use.
    if ((st.st_mode & 0222) == 0 || ::faccessat(dfd, d->d_name, W_OK, AT_EACCESS) != 0)
      e.attrib |= kAttrReadOnly;
    e.name = name;
    e.modified = local_time(static_cast<std::int64_t>(st.st_mtime));
    entries_.push_back(std::move(e));
  }
  ::closedir(dir);
  std::sort(entries_.begin(), entries_.end(),
            [](const FindEntry& a, const FindEntry& b) { return a.name < b.name; });
}

// The pointer leads into entries_, so it is valid only while the DirSearch lives.
const FindEntry* DirSearch::next() {
  return pos_ < entries_.size() ? &entries_[pos_++] : nullptr;
}

bool findfirst(const std::string& pattern, unsigned attrib, FindData& data) {
  std::string directory;
  std::string mask = pattern;
  if (const auto slash = pattern.rfind('/'); slash != std::string::npos) {
    // A slash at position 0 is the root itself: "/x" must search "/", as an empty directory would
    // mean the current one.
    directory = slash == 0 ? "/" : pattern.substr(0, slash);
    mask = pattern.substr(slash + 1);
  }
  if (mask.empty()) mask = "*.*";
  // Copies of a FindData share this search and its position, so findnext() on one copy also
  // advances the others.
  data.search = std::make_shared<DirSearch>(directory, mask, attrib);
  return findnext(data);
}

bool findnext(FindData& data) {
  if (!data.search) return false;
  const FindEntry* e = data.search->next();
  if (e == nullptr) return false;
  // The entry is copied into the record; when nothing more is found, data.entry keeps its former
  // contents.
  data.entry = *e;
  return true;
}

std::vector<FindEntry> list_directory(const std::string& directory, std::string_view mask,
                                      unsigned attrib, int* error) {
  DirSearch search(directory, mask, attrib);
  if (error != nullptr) *error = search.error();
  return search.entries();
}

std::string getcwd() {
  std::string buf(256, '\0');
  for (;;) {
    if (::getcwd(buf.data(), buf.size()) != nullptr) {
      // The buffer is longer than the path, so it is cut at the terminating zero.
      buf.resize(std::char_traits<char>::length(buf.c_str()));
      return buf;
    }
    if (errno != ERANGE) return {};
    // ERANGE means only that the buffer was too small, so the call is repeated with twice the
    // size.
    buf.resize(buf.size() * 2);
  }
}

ChdirResult chdir(const std::string& path) {
  if (::chdir(path.c_str()) == 0) return ChdirResult::ok;
  switch (errno) {
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM: return ChdirResult::not_ready;
    default: return ChdirResult::invalid_name;
  }
}

bool mkdir(const std::string& path) {
  if (::mkdir(path.c_str(), 0777) == 0) return true;
  if (errno == EEXIST) {
    if (is_directory(path)) return true;
    // is_directory() may have changed errno, so the reason for the failure is put back for the
    // caller.
    errno = EEXIST;
  }
  return false;
}

bool mkdir_all(const std::string& path) {
  if (path.empty()) {
    errno = ENOENT;
    return false;
  }
  // The search starts at 1 so that the leading '/' of an absolute path does not produce an empty
  // prefix. "a//b/c" makes "a", passes over the doubled slash, makes "a//b" and finally the whole
  // path. Parents that already exist count as success in mkdir().
  for (std::size_t pos = path.find('/', 1); pos != std::string::npos;
       pos = path.find('/', pos + 1)) {
    if (path[pos - 1] == '/') continue;
    if (!mkdir(path.substr(0, pos))) return false;
  }
  return mkdir(path);
}

std::string join_path(std::string_view directory, std::string_view name) {
  std::string out(directory);
  if (!out.empty() && out.back() != '/') out += '/';
  out += name;
  return out;
}

std::string search_path(const std::string& name) {
  if (name.empty()) return {};
  if (name.find('/') != std::string::npos) return is_regular_file(name) ? name : std::string();
  if (is_regular_file(name)) {
    const std::string cwd = getcwd();
    // If the current directory cannot be read, the bare name is returned, which still reaches the
    // file.
    return cwd.empty() ? name : join_path(cwd, name);
  }
  return find_along_path(name, is_regular_file);
}

std::string find_along_path(const std::string& name, bool (*accept)(const std::string& path)) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return {};
  std::string_view rest = path;
  while (true) {
    const auto colon = rest.find(':');
    // For the last entry colon is npos, and substr then takes all that is left.
    const std::string_view dir = rest.substr(0, colon);
    if (!dir.empty()) {  // an empty entry is the current directory, already looked at
      std::string candidate = join_path(dir, name);
      if (accept(candidate)) return candidate;
    }
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return {};
}

}  // namespace dos
