/*
 * Builds the new contents in a temporary file and swaps it in with one rename. The constructor
 * settles the target, mode and owner and opens the temporary file, write fills it, and commit or
 * abandon ends the work, which done_ records. The first error sticks in error_: it blocks further
 * writes and turns commit into abandon, so a caller may check once at the end, as the two free
 * functions do.
 */
#include "platform/dos/safe_rewrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "platform/dos/directory.h"
#include "platform/dos/tape_name.h"

namespace dos {
namespace {

std::string directory_of(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string base_of(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a path names, a symbolic link followed; the path itself when nothing is there yet.
std::string resolve(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) return path;
  std::string out(real);
  std::free(real);
  return out;
}

unsigned current_umask() {
  const mode_t m = ::umask(0);
  ::umask(m);
  return static_cast<unsigned>(m);
}

}  // namespace

SafeRewrite::SafeRewrite(const std::string& path) : target_(resolve(path)) {
  struct stat st {};
  if (::stat(target_.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) {
      fail(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
      return;
    }
    mode_ = static_cast<unsigned>(st.st_mode & 07777);
    has_owner_ = true;
    uid_ = st.st_uid;
    gid_ = st.st_gid;
  } else if (errno == ENOENT) {
    // With a umask of 022 this gives 0644.
    mode_ = 0666u & ~current_umask();
  } else {
    fail(errno);
    return;
  }

  // ".<name>.XXXXXX" beside the file, the name cut so that the whole stays one valid component.
  std::string base = base_of(target_);
  // The eight bytes are the leading dot and ".XXXXXX". A name of 250 bytes is cut to 247, which
  // makes a temporary name of exactly 255.
  const std::size_t room = kMaxLinuxName - 8;
  if (base.size() > room) base.resize(room);
  temp_ = join_path(directory_of(target_), "." + base + ".XXXXXX");
  // mkostemp replaces the X's inside temp_ itself, so temp_ then holds the real name that commit
  // renames and abandon unlinks.
  const int fd = ::mkostemp(temp_.data(), O_CLOEXEC);
  if (fd < 0) {
    // No file was created, and an empty name keeps abandon from unlinking anything.
    temp_.clear();
    fail(errno);
    return;
  }
  file_ = File::adopt(fd);
}

SafeRewrite::~SafeRewrite() {
  if (!done_) abandon();
}

bool SafeRewrite::fail(int err) {
  // Later errors are mostly consequences, so the first is kept. An errno of 0 becomes EIO, since 0
  // in error_ would read as success.
  if (error_ == 0) error_ = err != 0 ? err : EIO;
  return false;
}

bool SafeRewrite::write(const void* data, std::size_t n) {
  if (error_ != 0) return false;
  if (file_.write(data, n) < 0) return fail(file_.error());
  return true;
}

bool SafeRewrite::commit() {
  // A repeated call gives the same answer: true after a successful commit, false after abandon,
  // which leaves an error set.
  if (done_) return error_ == 0;
  if (error_ == 0) {
    const int fd = file_.fd();
    // Keep the owner where allowed (root, or a group of one's own); a refusal is no failure.
    if (has_owner_ && ::fchown(fd, uid_, gid_) != 0) errno = 0;
    // The mode follows the owner because fchown can clear the set-user-ID and set-group-ID bits.
    // The sync precedes the rename, so the name never moves to data still waiting to be written. A
    // step that fails skips the rest.
    if (::fchmod(fd, static_cast<mode_t>(mode_)) != 0) fail(errno);
    else if (!file_.sync()) fail(file_.error());
    else if (!file_.close()) fail(file_.error());
    else if (::rename(temp_.c_str(), target_.c_str()) != 0) fail(errno);
  }
  if (error_ != 0) {
    abandon();
    return false;
  }
  done_ = true;
  // Make the rename itself durable.
  const int dir = ::open(directory_of(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The new file is already in place here, so a failure to sync the directory does not change the
  // result.
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

void SafeRewrite::abandon() {
  if (done_) return;
  done_ = true;
  if (file_.is_open()) file_.close();
  if (!temp_.empty()) ::unlink(temp_.c_str());
  // Lets a later write or commit fail instead of seeming to work on a file that is gone.
  if (error_ == 0) error_ = ECANCELED;
}

int rewrite_file(const std::string& path, std::string_view data) {
  SafeRewrite out(path);
  out.write(data);
  out.commit();
  return out.error();
}

int rewrite_with_patches(const std::string& path, std::span<const BytePatch> patches) {
  File src = File::open(path, OpenMode::read);
  if (!src.is_open()) return src.error();
  const std::int64_t size = src.size();
  if (size < 0) return src.error();
  // The length is compared with what is left after the offset, because offset plus length could
  // wrap. In a file of 100 bytes, a patch at 96 may hold 4 bytes, and one at 100 only none.
  for (const BytePatch& p : patches)
    if (p.offset > static_cast<std::uint64_t>(size) ||
        p.bytes.size() > static_cast<std::uint64_t>(size) - p.offset)
      return EINVAL;

  SafeRewrite out(path);
  if (!out.ok()) return out.error();
  std::vector<std::uint8_t> chunk(1 << 16);
  std::uint64_t pos = 0;
  for (;;) {
    const std::int64_t got = src.read(chunk.data(), chunk.size());
    if (got < 0) {
      out.abandon();
      return src.error();
    }
    if (got == 0) break;
    const auto n = static_cast<std::uint64_t>(got);
    for (const BytePatch& p : patches) {
      // The part of the patch inside this chunk; from >= to means none. Four bytes at offset 65534
      // are split: the chunk at 0 takes two at its end, the chunk at 65536 takes bytes 2 and 3 at
      // its start. Where patches overlap, the later one in the list wins.
      const std::uint64_t from = std::max(p.offset, pos);
      const std::uint64_t to = std::min(p.offset + p.bytes.size(), pos + n);
      for (std::uint64_t o = from; o < to; ++o) chunk[o - pos] = p.bytes[o - p.offset];
    }
    if (!out.write(chunk.data(), static_cast<std::size_t>(n))) break;
    pos += n;
  }
  // A failed write also leaves pos short, so ok() is asked too; that case goes on to commit, which
  // cleans up and keeps the write's errno.
  if (pos != static_cast<std::uint64_t>(size) && out.ok()) {
    out.abandon();  // the file changed size while it was copied
    return EAGAIN;
  }
  out.commit();
  return out.error();
}

}  // namespace dos
