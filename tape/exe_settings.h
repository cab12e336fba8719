// Settings records that ganvik and lorvan keep inside their own executable file.
//
// Each record lies in the program's initialised data directly behind an 8-byte marker:
// "MaGtAPe " in front of DriveSettings (both programs), "GaNvIK P" in front of ganvik's
// TestSettings. The marker bytes must occur exactly once in the executable, so the code keeps
// only case-flipped search keys and builds the marker from them at run time.
//
// On Linux a running executable cannot be opened for writing, so a save writes a patched copy
// beside the file (mode kept, synced) and renames it over the original.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "tape/drive_settings.h"

// ganvik's test settings; a setting is on when its byte is not 0.
struct TestSettings {
  std::uint8_t log_messages = 1;             // write test messages to the log file
  std::uint8_t stop_on_error = 0;            // stop after a command-test failure
  std::uint8_t manual_subtests = 0;          // include the operator-assisted subtests
  std::uint8_t zone_length_order = 2;        // 1: 4 to 2048, 2: 2048 to 4, 3: 2048 only
  std::uint8_t write_error_fix = 2;          // 1 rewrite, 2 rewrite with extended gap, 3 none
  std::uint8_t fix_read_errors = 1;          // correct read errors
  std::uint8_t data_pattern = 5;             // data pattern number
  std::uint8_t test_256_zones = 1;           // exchange tests stop after 256 zones
  std::uint8_t compare_on_parity_error = 1;  // compare data after a parity error
  std::uint8_t run_exchange_test[6] = {0, 1, 0, 0, 0, 0};
};
static_assert(sizeof(TestSettings) == 15);

using ExeMarker = std::array<char, 8>;

// Search keys: the markers with every non-blank byte XOR 0x20.
inline constexpr ExeMarker kDriveSettingsKey = {'m', 'A', 'g', 'T', 'a', 'p', 'E', ' '};
inline constexpr ExeMarker kTestSettingsKey = {'g', 'A', 'n', 'V', 'i', 'k', ' ', 'p'};

// Search chunk sizes of the two programs.
inline constexpr std::size_t kGanvikSearchChunk = 15360;
inline constexpr std::size_t kLorvanSearchChunk = 30720;

// The marker and its record as a program lays them out in its data, e.g.
//   [[gnu::used]] DriveSettingsBlock g_settings = {{'M','a','G','t','A','P','e',' '}, {{...}}};
// Define the block with external linkage and read it through drive_settings_of() so the
// optimiser neither drops it nor folds its bytes into code.
struct DriveSettingsBlock {
  char marker[8];
  DriveSettings record;
};
struct TestSettingsBlock {
  char marker[8];
  TestSettings record;
};
static_assert(sizeof(DriveSettingsBlock) == 18);
static_assert(sizeof(TestSettingsBlock) == 23);

// The record as it stands in the running program (the values the file held at start).
DriveSettings drive_settings_of(const DriveSettingsBlock& block);
TestSettings test_settings_of(const TestSettingsBlock& block);

// Builds the marker from a search key in a local copy (the key is read at run time, so the
// marker never appears as a constant in the code).
ExeMarker exe_marker_from_key(const ExeMarker& key);

// File offset just behind the first occurrence of `marker` in the file open on `fd`, searched
// from the start in chunks of `chunk` bytes that overlap by 8; 0 when there is none or a read
// fails. A marker in the last 8 bytes of the file is not found (a record must follow it).
std::uint32_t exe_find_marker(int fd, const ExeMarker& marker,
                              std::size_t chunk = kLorvanSearchChunk);

// One record to store: the search key of its marker and the bytes to write behind it.
struct ExeRecord {
  ExeMarker key;
  std::span<const std::uint8_t> bytes;
};

struct ExeSaveResult {
  int records_written = 0;  // records whose marker was found (the others are left alone)
  int error = 0;            // errno of a failure to read, copy or replace the file; 0 if none
  bool ok() const { return error == 0; }
};

// Writes each record behind its marker. When no marker is found the file is not touched;
// otherwise a patched copy replaces the file (dos::rewrite_with_patches: mode kept, synced,
// renamed over it; a symbolic link is followed).
ExeSaveResult exe_save_records(const std::string& path, std::span<const ExeRecord> records,
                               std::size_t chunk);

// ganvik: both records, searched in 15360-byte chunks.
ExeSaveResult settings_save_to_exe(const std::string& path, const DriveSettings& drive,
                                   const TestSettings& test);
// lorvan's S: the drive settings only, searched in 30720-byte chunks.
ExeSaveResult drive_settings_save_to_exe(const std::string& path, const DriveSettings& drive);

