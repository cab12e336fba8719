// Rewriting a file so that a failure or a kill never leaves it half written.
//
// The new contents go to a temporary file in the same directory (a dot file, so no directory
// list shows it); commit() flushes it to the disk, gives it the original's mode (and owner,
// where allowed) and renames it over the original. Until then the original is untouched; a
// failed commit, or an object destroyed without commit, removes the temporary file.
//
// A symbolic link is followed: the file it names is replaced and the link stays. A running
// executable cannot be opened for writing on Linux, but it can be replaced this way.
//
//   dos::SafeRewrite out("zep.cnf");
//   out.write(text.data(), text.size());
//   if (!out.commit()) report(out.error());
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/dos/file.h"

namespace dos {

class SafeRewrite {
 public:
  // Creates the temporary file beside `path`. The file need not exist yet: a new one gets the
  // mode 0666 less the umask. Check ok() / error().
  explicit SafeRewrite(const std::string& path);
  ~SafeRewrite();  // removes the temporary file unless committed
  SafeRewrite(const SafeRewrite&) = delete;
  SafeRewrite& operator=(const SafeRewrite&) = delete;

  bool ok() const { return error_ == 0; }
  int error() const { return error_; }  // errno of the first failure, 0 if none

  // Writes to the temporary file; a failure is kept, and commit() then fails.
  bool write(const void* data, std::size_t n);
  bool write(std::string_view text) { return write(text.data(), text.size()); }
  // The temporary file itself, for seeking and reading back.
  File& file() { return file_; }

  // Syncs, sets the mode, closes and renames over the original. False (and the original
  // untouched) on any failure, including an earlier failed write.
  bool commit();
  // Gives up: the temporary file is removed, the original stays.
  void abandon();

  const std::string& target() const { return target_; }
  const std::string& temp_path() const { return temp_; }

 private:
  bool fail(int err);

  std::string target_;  // the file replaced (a link resolved)
  std::string temp_;
  File file_;
  int error_ = 0;
  unsigned mode_ = 0;
  bool has_owner_ = false;
  unsigned uid_ = 0, gid_ = 0;
  bool done_ = false;
};

// Replaces the contents of `path` with `data` by a safe rewrite. 0, or the errno.
int rewrite_file(const std::string& path, std::string_view data);

// A run of bytes to store at `offset` of a file.
struct BytePatch {
  std::uint64_t offset = 0;
  std::span<const std::uint8_t> bytes;
};

// Copies `path` with the patches applied in place (the size never changes) and renames the
// copy over it. Every patch must lie inside the file (else EINVAL and nothing changes).
// 0, or the errno.
int rewrite_with_patches(const std::string& path, std::span<const BytePatch> patches);

}  // namespace dos
