#include "tape/exe_settings.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/common/temp_dir.h"

namespace fs = std::filesystem;

namespace {

const std::string kDriveMarker = "MaGtAPe ";
const std::string kTestMarker = "GaNvIK P";

using zep_test::TempDir;

std::vector<std::uint8_t> filler(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return bytes;
}

void put(std::vector<std::uint8_t>& bytes, std::size_t at, const std::string& text) {
  std::copy(text.begin(), text.end(), bytes.begin() + static_cast<long>(at));
}

void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
}

std::vector<std::uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t find_in(const std::string& path, const std::string& marker, std::size_t chunk) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  ExeMarker m{};
  std::copy(marker.begin(), marker.end(), m.begin());
  const std::uint32_t at = exe_find_marker(fd, m, chunk);
  ::close(fd);
  return at;
}

}  // namespace

TEST(ExeSettings, MarkersAreBuiltFromTheFlippedKeys) {
  const ExeMarker drive = exe_marker_from_key(kDriveSettingsKey);
  const ExeMarker test = exe_marker_from_key(kTestSettingsKey);
  EXPECT_EQ(std::string(drive.begin(), drive.end()), kDriveMarker);
  EXPECT_EQ(std::string(test.begin(), test.end()), kTestMarker);
}

TEST(ExeSettings, FindsTheMarkerWhereverItLies) {
  struct Case {
    std::size_t chunk, file_size, at;
  };
  const std::size_t L = kLorvanSearchChunk, G = kGanvikSearchChunk;
  const Case cases[] = {
      {L, 1000, 0},               // at the very start
      {L, 100000, L - 9},         // the last position the first chunk compares
      {L, 100000, L - 8},         // ends exactly at the chunk's end: found in the next chunk
      {L, 100000, L - 4},         // straddles the boundary
      {L, 100000, L},             // starts the second read's ninth byte
      {L, 100000, 2 * (L - 8) - 3},  // straddles the second boundary
      {G, 100000, G - 5},         // ganvik's smaller chunks
      {L, L + 20, L + 2},         // in the short last chunk
      {L, L, L - 20},             // file exactly one chunk long
  };
  TempDir dir;
  for (const Case& c : cases) {
    auto bytes = filler(c.file_size);
    put(bytes, c.at, kDriveMarker);
    const std::string path = dir / "exe";
    write_file(path, bytes);
    EXPECT_EQ(find_in(path, kDriveMarker, c.chunk), c.at + 8)
        << "chunk " << c.chunk << " size " << c.file_size << " at " << c.at;
  }
}

TEST(ExeSettings, FindsOnlyTheFirstOccurrenceAndNothingWhenAbsent) {
  TempDir dir;
  const std::string path = dir / "exe";
  auto bytes = filler(70000);
  put(bytes, 40000, kDriveMarker);
  put(bytes, 50000, kDriveMarker);
  write_file(path, bytes);
  EXPECT_EQ(find_in(path, kDriveMarker, kLorvanSearchChunk), 40008u);
  EXPECT_EQ(find_in(path, kTestMarker, kLorvanSearchChunk), 0u);
  // Case matters: the flipped key itself is not the marker.
  bytes = filler(5000);
  put(bytes, 100, "mAgTapE ");
  write_file(path, bytes);
  EXPECT_EQ(find_in(path, kDriveMarker, kLorvanSearchChunk), 0u);
  write_file(path, {'M', 'a', 'G'});
  EXPECT_EQ(find_in(path, kDriveMarker, kLorvanSearchChunk), 0u);
  EXPECT_EQ(exe_find_marker(-1, exe_marker_from_key(kDriveSettingsKey)), 0u);
}

TEST(ExeSettings, SaveChangesOnlyTheRecordBytesAndKeepsTheMode) {
  TempDir dir;
  const std::string path = dir / "prog";
  auto before = filler(90000);
  const std::size_t drive_at = kGanvikSearchChunk - 3;  // straddles ganvik's first boundary
  const std::size_t test_at = 61000;
  put(before, drive_at, kDriveMarker);
  put(before, test_at, kTestMarker);
  write_file(path, before);
  ASSERT_EQ(::chmod(path.c_str(), 0751), 0);

  DriveSettings drive;
  drive.set(0x80, 3, 8, 1, 8);
  TestSettings test;
  test.stop_on_error = 1;
  test.run_exchange_test[5] = 1;
  const ExeSaveResult r = settings_save_to_exe(path, drive, test);
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(r.records_written, 2);

  const auto after = read_file(path);
  ASSERT_EQ(after.size(), before.size());
  std::vector<std::size_t> differing;
  for (std::size_t i = 0; i < after.size(); ++i)
    if (after[i] != before[i]) differing.push_back(i);
  for (std::size_t i : differing) {
    const bool in_drive = i >= drive_at + 8 && i < drive_at + 18;
    const bool in_test = i >= test_at + 8 && i < test_at + 23;
    EXPECT_TRUE(in_drive || in_test) << "byte " << i << " changed";
  }
  const std::vector<std::uint8_t> drive_bytes(after.begin() + drive_at + 8,
                                              after.begin() + drive_at + 18);
  EXPECT_EQ(drive_bytes, (std::vector<std::uint8_t>{0, 0x80, 0, 3, 0, 8, 0, 1, 0, 8}));
  const std::vector<std::uint8_t> test_bytes(after.begin() + test_at + 8,
                                             after.begin() + test_at + 23);
  EXPECT_EQ(test_bytes,
            (std::vector<std::uint8_t>{1, 1, 0, 2, 2, 1, 5, 1, 1, 0, 1, 0, 0, 0, 1}));

  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0751u);
  // No temporary copy is left beside the file.
  EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(path).parent_path()),
                          fs::directory_iterator()),
            1);
}

TEST(ExeSettings, MissingMarkersWriteNothing) {
  TempDir dir;
  const std::string path = dir / "prog";
  const auto before = filler(40000);
  write_file(path, before);
  struct stat st_before {};
  ASSERT_EQ(::stat(path.c_str(), &st_before), 0);

  DriveSettings drive;
  drive.set(0x40, 1, 2, 0, 3);
  const ExeSaveResult r = drive_settings_save_to_exe(path, drive);
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.records_written, 0);
  struct stat st_after {};
  ASSERT_EQ(::stat(path.c_str(), &st_after), 0);
  EXPECT_EQ(st_after.st_ino, st_before.st_ino);  // not replaced
  EXPECT_EQ(read_file(path), before);

  // One marker missing: the other record is still written.
  auto with_drive = before;
  put(with_drive, 500, kDriveMarker);
  write_file(path, with_drive);
  const ExeSaveResult both = settings_save_to_exe(path, drive, TestSettings{});
  EXPECT_TRUE(both.ok());
  EXPECT_EQ(both.records_written, 1);
  EXPECT_EQ(read_file(path)[509], 0x40);
}

TEST(ExeSettings, FailuresAreReported) {
  TempDir dir;
  DriveSettings drive;
  EXPECT_NE(drive_settings_save_to_exe(dir / "absent", drive).error, 0);

  // A disk that cannot take the patched copy: the file stays as it was, no copy is left.
  auto bytes = filler(10000);
  put(bytes, 10, kDriveMarker);
  write_file(dir / "prog", bytes);
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 4096;
  ::setrlimit(RLIMIT_FSIZE, &small);
  const ExeSaveResult r = drive_settings_save_to_exe(dir / "prog", drive);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(r.error, EFBIG);
  EXPECT_EQ(read_file(dir / "prog"), bytes);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(ExeSettings, SaveFollowsASymbolicLink) {
  TempDir dir;
  auto bytes = filler(2000);
  put(bytes, 100, kDriveMarker);
  write_file(dir / "real", bytes);
  fs::create_symlink(dir / "real", dir / "link");
  DriveSettings drive;
  drive.set(0x20, 9, 9, 1, 9);
  ASSERT_TRUE(drive_settings_save_to_exe(dir / "link", drive).ok());
  EXPECT_TRUE(fs::is_symlink(dir / "link"));
  EXPECT_EQ(read_file(dir / "real")[111], 9);
}

TEST(ExeSettings, RunningRecordsAreReadFromTheBlock) {
  DriveSettingsBlock block = {{'x'}, {{0, 0x20, 0, 1, 0, 8, 0, 1, 0, 8}}};
  const DriveSettings d = drive_settings_of(block);
  EXPECT_EQ(d.type_code(), 0x20);
  EXPECT_EQ(d.write_retries(), 1);
  EXPECT_EQ(d.op_retries(), 8);
  TestSettingsBlock tblock = {{'x'}, TestSettings{}};
  tblock.record.data_pattern = 9;
  EXPECT_EQ(test_settings_of(tblock).data_pattern, 9);
  EXPECT_EQ(test_settings_of(tblock).run_exchange_test[1], 1);
}
