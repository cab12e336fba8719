// Rewriting a file so that a failure, a break or a kill never leaves it half written: the new
// contents go to a temporary file beside it (in the directory of the real file when the name
// is a symbolic link), which takes the file's mode, is synced and then renamed over it.
#pragma once

#include <sys/stat.h>

#include <string>

class SafeRewrite {
 public:
  SafeRewrite() = default;
  SafeRewrite(const SafeRewrite&) = delete;
  SafeRewrite& operator=(const SafeRewrite&) = delete;
  ~SafeRewrite() { discard(); }

  // Creates the temporary file for `path`, whose status is `original`. False on failure.
  bool begin(const std::string& path, const struct stat& original);
  int fd() const { return fd_; }
  // Syncs the temporary file and renames it over the target. False on failure (the
  // temporary file is then removed and the target is as it was).
  bool commit();
  // Removes the temporary file, if there is one.
  void discard();

 private:
  int fd_ = -1;
  std::string target_;
  std::string temp_;
};
