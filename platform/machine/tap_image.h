// A reel of tape kept in a SIMH .tap file, positional: every object occupies the stretch of the
// file it is stored in. Writing ends the recorded data behind the object written, except that an
// object overwritten by one of exactly the same length (a record of the same length, a tape mark
// over a tape mark) is updated in place and what follows is kept: some tapes rewrite their
// directory at the load point. A damaged stretch in front of a write is first made into bad
// records holding its bytes, so everything written behind it reads back. Extended gaps are
// written as erase-gap words only when asked for (most other readers refuse them).
//
// Records written at the end of the data collect in memory and go to the file in large writes:
// before any read or motion, at each tape mark, at rewind and close, and when a few MiB have
// collected. The file on disk is a valid image of what was sent out; a program killed without
// warning loses at most the records written since the last tape mark (at most a few MiB), never
// what lies in front of them. The objects are found as the tape moves, not by a scan at open.
//
// File format: each record is a 32-bit little-endian length, the data padded to even, and the
// length again (the unpadded variant is read too); 0 is a tape mark, 0xFFFFFFFE an erase gap,
// 0xFFFFFFFF the end of the medium; the top bit of a length marks a bad record. A damaged image
// (a length running past the end, leading and trailing lengths that disagree, an absurd length)
// reads as bad tape over the damaged stretch; reading never changes the file.
//
// Nothing here prints or logs: every operation returns a TapeStatus.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pc {

inline constexpr std::uint32_t MTR_TMK = 0x00000000;
inline constexpr std::uint32_t MTR_EOM = 0xFFFFFFFF;
inline constexpr std::uint32_t MTR_GAP = 0xFFFFFFFE;
inline constexpr std::uint32_t MTR_FHGAP = 0xFFFEFFFF;  // half gap (two bytes of erased tape)
inline constexpr std::uint32_t MTR_ERF = 0x80000000;    // bad-record flag
inline constexpr std::uint32_t MTR_MAXLEN = 0x00FFFFFF;
constexpr std::uint32_t MTR_L(std::uint32_t x) { return x & MTR_MAXLEN; }

enum class TapeStatus {
  ok,
  tape_mark,
  bot,                    // the load point was reached moving back
  eom,                    // no recorded data here (blank tape)
  invalid_record_length,
  record_error,           // a bad or damaged record
  io_error,
  write_protected,
  unattached,
};
std::string_view to_string(TapeStatus status);

// The error text of an image another program holds.
inline constexpr std::string_view kInUse = "in use by another program";

enum class ObjectKind : std::uint8_t { record, bad_record, tape_mark, gap, damaged };

struct TapeObject {
  std::uint64_t offset = 0;  // where it starts in the file
  std::uint64_t size = 0;    // the bytes it occupies there
  std::uint32_t length = 0;  // data bytes of a record
  ObjectKind kind = ObjectKind::record;
  // Erase gap in front that the file does not hold (written while gaps are not recorded): it
  // takes time to pass until the image is opened again.
  std::uint64_t unrecorded_gap = 0;
};

// What one motion passed over.
struct TapeMotion {
  TapeStatus status = TapeStatus::ok;
  ObjectKind kind = ObjectKind::record;  // of the object passed (not meaningful for bot/eom)
  std::uint32_t length = 0;              // data bytes of the record passed
  std::uint64_t gap_bytes = 0;           // erase gaps passed on the way
  bool moved = false;                    // false: position not updated
};

class TapImage {
 public:
  TapImage();
  ~TapImage();
  TapImage(const TapImage&) = delete;
  TapImage& operator=(const TapImage&) = delete;

  // Opens `path` for reading and writing, or for reading only when it may not be written (the
  // tape is then write-protected). A missing file is a blank tape: it is created and locked at
  // once, and removed at close when nothing was written. A file locked by another program, and
  // anything but a regular file (never waited on), give `unattached` with the reason in error().
  TapeStatus open(const std::string& path);
  void close();
  bool attached() const { return attached_; }
  bool read_only() const { return read_only_; }
  const std::string& path() const { return path_; }
  const std::string& error() const { return error_; }
  // The error of the last failed operation, cleared.
  std::string take_error() { return std::exchange(error_, {}); }
  // Whether the open file with this device and inode is the image itself.
  bool is_file(unsigned long long device, unsigned long long inode) const;
  // Whether the gaps asked for by writes are recorded as erase-gap words (off: timing only).
  void set_record_gaps(bool on) { record_gaps_ = on; }

  // Position: the index of the next object, and its offset in the file.
  std::size_t index() const { return index_; }
  std::uint64_t offset() const;
  // The objects kept in memory, from index first_object() on: those some way in front of the
  // position, the one behind it (when there is one) and possibly more. object(i) is the one of
  // index i, or null when it is not kept.
  const std::vector<TapeObject>& objects() const { return objects_; }
  std::size_t first_object() const { return base_; }
  const TapeObject* object(std::size_t i) const;
  void rewind();
  // Sends the records collected in memory to the file; false (with error()) when that failed.
  bool flush();
  // The same for the image opened last, from a handler of a signal that ends the program
  // (async-signal safe; the whole records collected go out, nothing else changes).
  static void flush_on_signal();
  // Records and tape marks in front of the position (erase gaps not counted).
  std::size_t records_before() const;

  // Read forward: erase gaps are passed, then one object.
  //   ok / record_error   data in `data` (a bad record gives what it holds), behind the object
  //   tape_mark           behind the mark
  //   eom                 no object left: behind the gaps passed
  //   io_error            position not updated
  TapeMotion read_forward(std::vector<std::uint8_t>* data);
  // Space forward over one object: as read_forward without the data.
  TapeMotion space_forward() { return read_forward(nullptr); }
  // Space back over one object: erase gaps before it are passed too, but those before the
  // object reached are not (a write from there keeps them).
  //   ok / record_error / tape_mark   in front of the object
  //   bot                             nothing before: at the start (gaps passed)
  TapeMotion space_reverse();

  // Write at the position, after `gap_bytes` of erase gap (a multiple of 4; recorded only with
  // set_record_gaps).
  //   ok                position behind the object written
  //   write_protected   position not updated
  //   io_error          position not updated; the file is as before or truncated at the position
  // A record collected in memory whose write fails later makes the operation that sends it out
  // (or, after a rewind, the next one) give io_error.
  TapeStatus write_record(std::span<const std::uint8_t> data, std::uint64_t gap_bytes = 0);
  TapeStatus write_mark(std::uint64_t gap_bytes = 0);

 private:
  TapeStatus scan();
  bool scan_one();
  void find_objects(std::size_t count);
  TapeStatus take_deferred_error();
  // Before the tape moves: no tape, or what is collected not written or an error kept for this
  // motion (io_error); else ok.
  TapeStatus ready_to_move();
  // After a write that failed: the host's error kept, what was collected dropped, and the image
  // found again as the file now holds it, the head where it was (or at its end).
  void after_failed_write();
  std::size_t known() const { return base_ + objects_.size(); }
  TapeObject* object_at(std::size_t i);
  void push_object(TapeObject object);
  void forget_from(std::size_t i);
  void keep_near_position();
  void reload(std::size_t target);
  struct Piece {
    const std::uint8_t* data;
    std::size_t size;
  };
  bool collect(std::initializer_list<Piece> pieces, std::uint64_t at);
  // `now` (its offset counted from the start of what is written) behind `gap_bytes` of
  // recorded erase gap.
  TapeStatus write_object(std::initializer_list<Piece> pieces, std::uint64_t gap_bytes, TapeObject now);
  bool ensure_writable();
  bool settle_damage(std::size_t from, std::size_t to);
  bool pwrite_all(const void* bytes, std::size_t size, std::uint64_t at);
  bool pwrite_all(std::initializer_list<Piece> pieces, std::uint64_t at);
  bool pread_all(void* bytes, std::size_t size, std::uint64_t at) const;
  bool read_bytes(void* bytes, std::size_t size, std::uint64_t at);
  // `size` bytes of the file at `at` in the read-ahead buffer, read in when they are not there;
  // null when the file does not hold them all.
  const std::uint8_t* ahead(std::uint64_t at, std::size_t size);
  // The 32-bit little-endian word at `at`; false when the file ends before it.
  bool word_at(std::uint64_t at, std::uint32_t& value);

  std::string path_;
  std::string error_;
  int fd_ = -1;
  bool attached_ = false;
  bool read_only_ = false;
  bool created_ = false;      // the file was made by this open
  bool record_gaps_ = false;
  std::vector<TapeObject> objects_;  // objects base_ on
  std::size_t base_ = 0;
  std::size_t base_records_ = 0;     // records and tape marks in front of base_
  struct Checkpoint {
    std::size_t index = 0;
    std::uint64_t offset = 0;
    std::size_t records = 0;         // records and tape marks in front of it
  };
  std::vector<Checkpoint> checkpoints_;  // every kStride-th object found
  // The gaps in front of objects that the file does not hold, by object index.
  std::map<std::size_t, std::uint64_t> unrecorded_;
  std::uint64_t data_end_ = 0;   // end of the objects found (an end-of-medium marker starts there)
  bool scan_done_ = true;        // every object of the file found
  std::uint64_t file_size_ = 0;  // as it will be once the collected records are written
  std::uint64_t disk_size_ = 0;  // as it is now
  // Records collected for one write at pending_at_; the file is cut there first when longer.
  std::unique_ptr<std::uint8_t[]> pending_;
  // published only when whole records are in, for flush_on_signal
  std::atomic<std::size_t> pending_length_ = 0;
  std::uint64_t pending_at_ = 0;
  bool deferred_error_ = false;  // a write that failed where no status could say so
  std::size_t index_ = 0;
  bool behind_gap_ = false;  // spaced back: the object's unrecorded gap lies in front of the position
  // Bytes read ahead of the position, so that finding objects and reading on cost few large
  // reads; forgotten whenever the file changes.
  std::vector<std::uint8_t> ahead_;
  std::uint64_t ahead_at_ = 0;
  std::size_t ahead_length_ = 0;
};

}  // namespace pc
