// A scratch directory for one test, removed with everything in it afterwards.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace zep_test {

class TempDir {
 public:
  // A new directory in the temporary folder, named from the prefix; the path is empty when it
  // cannot be made.
  explicit TempDir(const std::string& prefix = "zep") {
    std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    path_ = ::mkdtemp(tmpl.data()) ? tmpl : std::string();
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  // Writes a file with the given contents and mode.
  std::string write(const std::string& name, const std::string& contents, mode_t mode = 0644) const {
    const std::string p = *this / name;
    std::ofstream(p, std::ios::binary) << contents;
    ::chmod(p.c_str(), mode);
    return p;
  }

 private:
  std::string path_;
};

// Restores the current directory when it goes out of scope.
class KeepCwd {
 public:
  KeepCwd() : cwd_(std::filesystem::current_path()) {}
  ~KeepCwd() {
    std::error_code ec;
    std::filesystem::current_path(cwd_, ec);
  }

 private:
  std::filesystem::path cwd_;
};

}  // namespace zep_test
