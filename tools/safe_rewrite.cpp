/*
 * Writes new contents to a hidden sibling of the target, then swaps it in by rename. begin() opens
 * it, the caller writes through fd(), and commit() or discard() ends the attempt; fd_ is -1 and
 * temp_ empty when none is pending.
 */
#include "tools/safe_rewrite.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

bool SafeRewrite::begin(const std::string& path, const struct stat& original) {
  discard();
  std::unique_ptr<char, void (*)(void*)> real(realpath(path.c_str(), nullptr), std::free);
  if (!real) return false;
  target_ = real.get();
  const auto slash = target_.rfind('/');
  // "/a/b.txt" gives "/a/.b.txt.XXXXXX"; rename() cannot cross file systems.
  temp_ = target_.substr(0, slash + 1) + "." + target_.substr(slash + 1) + ".XXXXXX";
  fd_ = mkostemp(temp_.data(), O_CLOEXEC);
  if (fd_ < 0) {
    temp_.clear();
    return false;
  }
  if (fchown(fd_, original.st_uid, original.st_gid) != 0) {
    // Only root may give a file away; otherwise it stays ours, as the original was.
  }
  // Comes after fchown, which can clear the set-id bits.
  if (fchmod(fd_, original.st_mode & 07777) != 0) {
    discard();
    return false;
  }
  return true;
}

bool SafeRewrite::commit() {
  if (fd_ < 0) return false;
  const bool synced = fsync(fd_) == 0;
  const bool closed = close(fd_) == 0;
  // Cleared first, so discard() cannot close the descriptor twice.
  fd_ = -1;
  if (!synced || !closed || rename(temp_.c_str(), target_.c_str()) != 0) {
    discard();
    return false;
  }
  temp_.clear();
  // Make the rename itself durable.
  const std::string dir = target_.substr(0, target_.rfind('/') + 1);  // realpath: absolute
  const int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    fsync(dfd);
    close(dfd);
  }
  return true;
}

void SafeRewrite::discard() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (!temp_.empty()) unlink(temp_.c_str());
  temp_.clear();
}
