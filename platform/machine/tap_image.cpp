#include "platform/machine/tap_image.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace pc {

std::string_view to_string(TapeStatus status) {
  switch (status) {
    case TapeStatus::ok: return "ok";
    case TapeStatus::tape_mark: return "tape mark";
    case TapeStatus::bot: return "beginning of tape";
    case TapeStatus::eom: return "end of recorded data";
    case TapeStatus::invalid_record_length: return "invalid record length";
    case TapeStatus::record_error: return "bad record";
    case TapeStatus::io_error: return "image i/o error";
    case TapeStatus::write_protected: return "write protected";
    case TapeStatus::unattached: return "no tape";
  }
  return "?";
}

namespace {

void put_u32(std::uint8_t* at, std::uint32_t v) {
  at[0] = std::uint8_t(v);
  at[1] = std::uint8_t(v >> 8);
  at[2] = std::uint8_t(v >> 16);
  at[3] = std::uint8_t(v >> 24);
}

// Repeats a positional read or write (`call(bytes, size, offset)`) until all `size` bytes are
// done; false at an error, or at the end of the file for a read.
template <typename Byte, typename Call>
bool whole(Byte* p, std::size_t size, std::uint64_t at, Call call) {
  while (size > 0) {
    const ssize_t done = call(p, size, off_t(at));
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    p += done;
    size -= std::size_t(done);
    at += std::uint64_t(done);
  }
  return true;
}

}  // namespace

namespace {
// Records collected before they go to the file in one write.
constexpr std::size_t kPending = std::size_t{4} << 20;
// Objects are kept in memory from some way behind the position; every kStride-th one is a
// point from which they are found again when the tape moves back past that.
constexpr std::size_t kStride = 4096;
constexpr std::size_t kKeep = 8 * kStride;
// The read-ahead: finding the objects and reading their data both go through it, so the file
// is read once. Small enough to stay in the CPU's cache between the read and the use. A refill
// starts at the object under the head when that is at most kBehind in front of the byte
// wanted, so that its data is still there when finding the objects behind it caused the refill.
constexpr std::size_t kAhead = std::size_t{256} << 10;
constexpr std::size_t kBehind = std::size_t{64} << 10;
std::atomic<TapImage*> g_signal_image{nullptr};  // the image opened last, for flush_on_signal
}  // namespace

TapeObject* TapImage::object_at(std::size_t i) {
  return i >= base_ && i - base_ < objects_.size() ? &objects_[i - base_] : nullptr;
}

const TapeObject* TapImage::object(std::size_t i) const {
  return i >= base_ && i - base_ < objects_.size() ? &objects_[i - base_] : nullptr;
}

void TapImage::push_object(TapeObject object) {
  const std::size_t i = known();
  if (i % kStride == 0 && (checkpoints_.empty() || checkpoints_.back().index < i)) {
    // counted on from the checkpoint before when it is kept (what lies in front of it never
    // changes its count), else from the first object kept
    std::size_t from = base_, records = base_records_;
    if (!checkpoints_.empty() && checkpoints_.back().index >= base_) {
      from = checkpoints_.back().index;
      records = checkpoints_.back().records;
    }
    for (std::size_t k = from; k < i; ++k) records += objects_[k - base_].kind != ObjectKind::gap;
    checkpoints_.push_back({i, object.offset, records});
  }
  if (object.unrecorded_gap) {
    unrecorded_[i] = object.unrecorded_gap;
  } else if (!unrecorded_.empty()) {
    const auto found = unrecorded_.find(i);
    if (found != unrecorded_.end()) object.unrecorded_gap = found->second;
  }
  objects_.push_back(object);
}

// Objects from `i` on are gone (written over).
void TapImage::forget_from(std::size_t i) {
  objects_.resize(i > base_ ? i - base_ : 0);
  while (!checkpoints_.empty() && checkpoints_.back().index >= i) checkpoints_.pop_back();
  if (!unrecorded_.empty()) unrecorded_.erase(unrecorded_.lower_bound(i), unrecorded_.end());
}

// Lets go of the objects far behind the position, so memory stays the same on any tape.
void TapImage::keep_near_position() {
  if (index_ < base_ + 2 * kKeep) return;
  std::size_t c = checkpoints_.size();
  while (c > 0 && checkpoints_[c - 1].index > index_ - kKeep) --c;
  if (c == 0 || checkpoints_[c - 1].index <= base_) return;
  const Checkpoint& from = checkpoints_[c - 1];
  objects_.erase(objects_.begin(), objects_.begin() + std::ptrdiff_t(from.index - base_));
  base_ = from.index;
  base_records_ = from.records;
}

// Finds the objects again from a point some way in front of `target`, through the position.
void TapImage::reload(std::size_t target) {
  const std::size_t want = target > kKeep / 2 ? target - kKeep / 2 : 0;
  std::size_t c = checkpoints_.size();
  while (c > 0 && checkpoints_[c - 1].index > want) --c;
  const Checkpoint from = c > 0 ? checkpoints_[c - 1] : Checkpoint{};
  objects_.clear();
  base_ = from.index;
  base_records_ = from.records;
  data_end_ = from.offset;
  scan_done_ = false;
  find_objects(std::max(index_, target) + 2);
}

TapImage::TapImage() = default;
TapImage::~TapImage() { close(); }

void TapImage::close() {
  flush();
  TapImage* self = this;
  g_signal_image.compare_exchange_strong(self, nullptr);
  pending_length_ = 0;
  pending_.reset();
  deferred_error_ = false;
  ahead_length_ = 0;
  if (fd_ >= 0 && created_ && file_size_ == 0) ::unlink(path_.c_str());  // made here, never written
  if (fd_ >= 0) ::close(fd_);  // closing drops the lock
  created_ = false;
  fd_ = -1;
  attached_ = false;
  objects_.clear();
  index_ = 0;
  behind_gap_ = false;
  data_end_ = file_size_ = disk_size_ = 0;
  scan_done_ = true;
}

TapeStatus TapImage::open(const std::string& path) {
  close();
  path_ = path;
  error_.clear();
  read_only_ = false;
  // The lock is the open file's: a missing image is created here, locked, and removed again at
  // close when nothing was written, so that two programs never both create it. Whoever locks a
  // file checks that it is still the one the name gives (its creator may just have removed it).
  for (int attempt = 0; attempt < 8; ++attempt) {
    struct stat named {};
    const bool exists = ::stat(path.c_str(), &named) == 0;
    if (exists && !S_ISREG(named.st_mode)) {  // a FIFO, device or directory is never opened
      error_ = path + ": not a tape image file";
      return TapeStatus::unattached;
    }
    // a file without write permission is a write-protected tape, for root too
    const bool no_write_bits = exists && !(named.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH));
    int fd = no_write_bits ? -1 : ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
    if (no_write_bits) errno = EACCES;
    bool read_only = false;
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
      fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
      read_only = fd >= 0;
    }
    bool created = false;
    if (fd < 0 && errno == ENOENT) {
      fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NONBLOCK, 0666);
      if (fd < 0 && errno == EEXIST) continue;  // made by another program meanwhile
      if (fd < 0 && errno == ENOENT) {  // no blank tape in a directory that is not there
        error_ = path + ": " + std::strerror(errno);
        return TapeStatus::unattached;
      }
      if (fd < 0) {  // a blank tape that cannot be written here: a write says why
        attached_ = true;
        return TapeStatus::ok;
      }
      created = true;
    }
    if (fd < 0) {
      error_ = path + ": " + std::strerror(errno);
      return TapeStatus::unattached;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      error_ = path + ": not a tape image file";
      ::close(fd);
      return TapeStatus::unattached;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      error_ = path + ": " + std::string(kInUse);
      ::close(fd);
      return TapeStatus::unattached;
    }
    if (::stat(path.c_str(), &named) != 0 || named.st_dev != st.st_dev || named.st_ino != st.st_ino) {
      ::close(fd);
      continue;
    }
    fd_ = fd;
    g_signal_image = this;
    read_only_ = read_only;
    created_ = created;
    attached_ = true;
    return scan();
  }
  error_ = path + ": " + std::string(kInUse);
  return TapeStatus::unattached;
}

bool TapImage::is_file(unsigned long long device, unsigned long long inode) const {
  struct stat st {};
  if (fd_ >= 0 ? ::fstat(fd_, &st) != 0 : ::stat(path_.c_str(), &st) != 0) return false;
  return static_cast<unsigned long long>(st.st_dev) == device && static_cast<unsigned long long>(st.st_ino) == inode;
}

bool TapImage::ensure_writable() {
  if (fd_ >= 0) return true;
  // the image could not be created at open: say why now
  const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) {
    error_ = path_ + ": " + std::strerror(errno);
    return false;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    error_ = path_ + ": " + std::string(kInUse);
    ::close(fd);
    return false;
  }
  fd_ = fd;
  g_signal_image = this;
  created_ = true;
  return scan() == TapeStatus::ok;
}

// Starts finding the objects of the file afresh; they are found as the tape moves.
TapeStatus TapImage::scan() {
  ahead_length_ = 0;
  objects_.clear();
  // room for all that is ever kept at once: the list never moves as it grows (memory is
  // touched only as objects come)
  objects_.reserve(2 * kKeep + kStride);
  checkpoints_.clear();
  unrecorded_.clear();
  base_ = base_records_ = 0;
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return TapeStatus::io_error;
  file_size_ = disk_size_ = std::uint64_t(st.st_size);
  data_end_ = 0;
  scan_done_ = false;
  return TapeStatus::ok;
}

// Finds objects until there are `count` of them or the file ends. The last one found may still
// grow (erased or damaged tape runs on), so a caller asks for one more than it looks at.
void TapImage::find_objects(std::size_t count) {
  while (!scan_done_ && known() < count) scan_done_ = !scan_one();
}

// Finds the object at data_end_; false at the end of the data.
bool TapImage::scan_one() {
  auto add = [this](ObjectKind kind, std::uint64_t at, std::uint64_t size, std::uint32_t length = 0) {
    // a half gap stays an object of its own: a write behind it must find it
    if (!objects_.empty() && (kind == ObjectKind::gap || kind == ObjectKind::damaged) &&
        objects_.back().kind == kind &&
        (kind == ObjectKind::damaged || (size % 4 == 0 && objects_.back().size % 4 == 0))) {
      objects_.back().size += size;  // one stretch of erased or damaged tape
    } else {
      push_object({at, size, length, kind});
    }
    data_end_ = at + size;
  };
  const std::uint64_t at = data_end_;
  if (at >= file_size_ || fd_ < 0) return false;
  std::uint32_t word = 0;
  if (!word_at(at, word)) {  // a few bytes left over: a damaged end
    add(ObjectKind::damaged, at, file_size_ - at);
    return false;
  }
  if (word == MTR_EOM) return false;
  if (word == MTR_GAP) {
    add(ObjectKind::gap, at, 4);
    return true;
  }
  if (word == MTR_FHGAP) {
    add(ObjectKind::gap, at, 2);
    return true;
  }
  if (word == MTR_TMK) {
    add(ObjectKind::tape_mark, at, 4);
    return true;
  }
  const std::uint32_t record_class = word >> 28;
  if (record_class != 0 && record_class != 8) {  // a marker this system does not know
    add(ObjectKind::damaged, at, 4);
    return true;
  }
  const std::uint32_t length = word & ~MTR_ERF;
  const ObjectKind kind = record_class == 8 ? ObjectKind::bad_record : ObjectKind::record;
  const std::uint64_t padded = length + (length & 1);
  std::uint32_t trailer = 0;
  if (length > MTR_MAXLEN || at + 8 + padded > file_size_) {
    // the length cannot be right: nothing behind it can be found again
    add(ObjectKind::damaged, at, file_size_ - at);
    return false;
  }
  if (word_at(at + 4 + padded, trailer) && trailer == word) {
    add(kind, at, 8 + padded, length);
  } else if ((length & 1) && word_at(at + 4 + length, trailer) && trailer == word) {
    add(kind, at, 8 + length, length);  // the unpadded variant
  } else {
    add(ObjectKind::damaged, at, 8 + padded);  // trust the leading length to find the next
  }
  return true;
}

std::size_t TapImage::records_before() const {
  std::size_t n = base_records_;
  for (std::size_t i = base_; i < index_ && i < known(); ++i) n += objects_[i - base_].kind != ObjectKind::gap;
  return n;
}

std::uint64_t TapImage::offset() const {
  const TapeObject* next = object(index_);
  return next ? next->offset : index_ == 0 ? 0 : data_end_;
}

void TapImage::rewind() {
  if (!flush()) deferred_error_ = true;
  index_ = 0;
  behind_gap_ = false;
  if (base_ > 0) reload(0);
}

TapeStatus TapImage::take_deferred_error() {
  if (!deferred_error_) return TapeStatus::ok;
  deferred_error_ = false;
  return TapeStatus::io_error;
}

TapeStatus TapImage::ready_to_move() {
  if (!attached_) return TapeStatus::unattached;
  if (!flush() || take_deferred_error() != TapeStatus::ok) return TapeStatus::io_error;
  return TapeStatus::ok;
}

// Adds the bytes to the records collected for `at` (the end of those collected, or anywhere
// when none are). False when they do not fit.
bool TapImage::collect(std::initializer_list<Piece> pieces, std::uint64_t at) {
  std::size_t size = 0;
  for (const Piece& piece : pieces) size += piece.size;
  std::size_t length = pending_length_.load(std::memory_order_relaxed);
  if (length > 0 && at != pending_at_ + length) return false;
  if (length + size > kPending) return false;
  if (!pending_) pending_ = std::make_unique_for_overwrite<std::uint8_t[]>(kPending);  // no zeros: only what is collected is read
  if (length == 0) pending_at_ = at;
  for (const Piece& piece : pieces) {
    if (piece.size) std::memcpy(pending_.get() + length, piece.data, piece.size);
    length += piece.size;
  }
  std::atomic_signal_fence(std::memory_order_release);
  pending_length_.store(length, std::memory_order_relaxed);
  return true;
}

void TapImage::flush_on_signal() {
  const TapImage* image = g_signal_image.load(std::memory_order_relaxed);
  if (image == nullptr || image->fd_ < 0) return;
  const std::size_t length = image->pending_length_.load(std::memory_order_relaxed);
  std::atomic_signal_fence(std::memory_order_acquire);
  if (length == 0) return;
  if (image->disk_size_ > image->pending_at_ && ::ftruncate(image->fd_, off_t(image->pending_at_)) != 0) return;
  const int fd = image->fd_;
  whole(image->pending_.get(), length, image->pending_at_,
        [fd](const std::uint8_t* p, std::size_t n, off_t o) { return ::pwrite(fd, p, n, o); });
}

void TapImage::after_failed_write() {
  error_ = path_ + ": " + std::strerror(errno);
  pending_length_ = 0;
  const std::size_t keep = index_;
  scan();
  find_objects(keep + 1);
  index_ = std::min(keep, known());
}

// The file is first cut where the collected records go, so that a write cut short leaves at
// most a damaged end, never old data behind new.
bool TapImage::flush() {
  // what is collected stays published until it is written, for flush_on_signal
  const std::size_t length = pending_length_.load(std::memory_order_relaxed);
  if (length == 0) return true;
  ahead_length_ = 0;
  const bool cut = disk_size_ <= pending_at_ || ::ftruncate(fd_, off_t(pending_at_)) == 0;
  if (cut) disk_size_ = std::min(disk_size_, pending_at_);
  if (!cut || !pwrite_all(pending_.get(), length, pending_at_)) {
    after_failed_write();
    return false;
  }
  disk_size_ = pending_at_ + length;
  pending_length_ = 0;
  return true;
}

bool TapImage::pread_all(void* bytes, std::size_t size, std::uint64_t at) const {
  return whole(static_cast<std::uint8_t*>(bytes), size, at,
               [this](std::uint8_t* p, std::size_t n, off_t o) { return ::pread(fd_, p, n, o); });
}

const std::uint8_t* TapImage::ahead(std::uint64_t at, std::size_t size) {
  if (at < ahead_at_ || at + size > ahead_at_ + ahead_length_) {
    if (ahead_.size() < kAhead) ahead_.resize(kAhead);
    const TapeObject* head = object(index_);
    const std::uint64_t from = head && head->offset < at && at - head->offset <= kBehind ? head->offset : at;
    ahead_at_ = from;
    ahead_length_ = 0;
    const std::size_t want = std::size_t(std::min<std::uint64_t>(kAhead, file_size_ > from ? file_size_ - from : 0));
    while (ahead_length_ < want) {
      const ssize_t got = ::pread(fd_, ahead_.data() + ahead_length_, want - ahead_length_, off_t(from + ahead_length_));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      ahead_length_ += std::size_t(got);
    }
    if (at + size > ahead_at_ + ahead_length_) {
      ahead_length_ = 0;
      return nullptr;
    }
  }
  return ahead_.data() + (at - ahead_at_);
}

bool TapImage::word_at(std::uint64_t at, std::uint32_t& value) {
  if (at + 4 > file_size_) return false;
  const std::uint8_t* p = ahead(at, 4);
  if (!p) return false;
  value = std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
  return true;
}

bool TapImage::read_bytes(void* bytes, std::size_t size, std::uint64_t at) {
  const std::uint8_t* p = size <= kAhead - kBehind ? ahead(at, size) : nullptr;
  if (!p) return pread_all(bytes, size, at);  // says why it cannot
  std::memcpy(bytes, p, size);
  return true;
}

bool TapImage::pwrite_all(std::initializer_list<Piece> pieces, std::uint64_t at) {
  std::vector<iovec> parts;
  parts.reserve(pieces.size());
  for (const Piece& piece : pieces)
    if (piece.size) parts.push_back({const_cast<std::uint8_t*>(piece.data), piece.size});
  std::size_t first = 0;
  while (first < parts.size()) {
    const ssize_t put = ::pwritev(fd_, parts.data() + first, int(parts.size() - first), off_t(at));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    at += std::uint64_t(put);
    auto left = std::size_t(put);
    while (first < parts.size() && left >= parts[first].iov_len) left -= parts[first++].iov_len;
    if (left) {
      parts[first].iov_base = static_cast<std::uint8_t*>(parts[first].iov_base) + left;
      parts[first].iov_len -= left;
    }
  }
  return true;
}

bool TapImage::pwrite_all(const void* bytes, std::size_t size, std::uint64_t at) {
  return whole(static_cast<const std::uint8_t*>(bytes), size, at,
               [this](const std::uint8_t* p, std::size_t n, off_t o) { return ::pwrite(fd_, p, n, o); });
}

TapeMotion TapImage::read_forward(std::vector<std::uint8_t>* data) {
  TapeMotion motion;
  motion.status = ready_to_move();
  if (motion.status != TapeStatus::ok) return motion;
  if (index_ < base_) reload(index_);
  std::size_t i = index_;
  find_objects(i + 2);
  while (i < known() && object_at(i)->kind == ObjectKind::gap) {
    motion.gap_bytes += object_at(i++)->size;
    find_objects(i + 2);
  }
  if (data) data->clear();
  if (i == known()) {
    motion.status = TapeStatus::eom;
    motion.moved = i != index_;
    index_ = i;
    return motion;
  }
  const TapeObject& object = *object_at(i);
  motion.kind = object.kind;
  motion.length = object.length;
  if (i > index_ || !behind_gap_) motion.gap_bytes += object.unrecorded_gap;
  switch (object.kind) {
    case ObjectKind::record:
    case ObjectKind::bad_record:
      if (data) {
        // straight from the read-ahead when it holds the record, else read in place
        const std::uint8_t* held = object.length && object.length <= kAhead - kBehind ? ahead(object.offset + 4, object.length) : nullptr;
        if (held) data->assign(held, held + object.length);
        else data->resize(object.length);
        errno = 0;
        if (!held && object.length && !read_bytes(data->data(), object.length, object.offset + 4)) {
          error_ = path_ + ": " + (errno ? std::strerror(errno) : "the file was cut short");
          data->clear();
          motion.status = TapeStatus::io_error;
          return motion;
        }
      }
      motion.status = object.kind == ObjectKind::record ? TapeStatus::ok : TapeStatus::record_error;
      break;
    case ObjectKind::tape_mark:
      motion.status = TapeStatus::tape_mark;
      break;
    case ObjectKind::damaged:
    case ObjectKind::gap:
      motion.status = TapeStatus::record_error;
      break;
  }
  index_ = i + 1;
  behind_gap_ = false;
  motion.moved = true;
  keep_near_position();
  return motion;
}

TapeMotion TapImage::space_reverse() {
  TapeMotion motion;
  motion.status = ready_to_move();
  if (motion.status != TapeStatus::ok) return motion;
  std::size_t i = index_;
  if (i < known() && !behind_gap_) motion.gap_bytes += object_at(i)->unrecorded_gap;
  const auto reach = [this](std::size_t back) {
    if (back < base_) reload(back);
    return object_at(back);
  };
  while (i > 0 && reach(i - 1)->kind == ObjectKind::gap) motion.gap_bytes += object_at(--i)->size;
  if (i == 0) {
    motion.status = TapeStatus::bot;
    motion.moved = i != index_;
    index_ = 0;
    behind_gap_ = false;
    return motion;
  }
  const TapeObject& object = *object_at(i - 1);
  motion.kind = object.kind;
  motion.length = object.length;
  motion.status = object.kind == ObjectKind::record      ? TapeStatus::ok
                  : object.kind == ObjectKind::tape_mark ? TapeStatus::tape_mark
                                                         : TapeStatus::record_error;
  index_ = i - 1;
  behind_gap_ = true;  // the gap in front of the object reached is not passed
  motion.moved = true;
  return motion;
}

namespace {

std::vector<std::uint8_t> gap_of(std::uint64_t gap_bytes) {
  std::vector<std::uint8_t> bytes(gap_bytes, 0);
  for (std::uint64_t g = 0; g + 4 <= gap_bytes; g += 4) put_u32(bytes.data() + g, MTR_GAP);
  return bytes;
}

}  // namespace

TapeStatus TapImage::write_record(std::span<const std::uint8_t> data, std::uint64_t gap_bytes) {
  if (data.size() > MTR_MAXLEN) return TapeStatus::invalid_record_length;
  const std::uint64_t unrecorded = record_gaps_ ? 0 : gap_bytes;
  gap_bytes -= unrecorded;
  const auto length = std::uint32_t(data.size());
  const std::uint64_t padded = length + (length & 1);
  const std::vector<std::uint8_t> gap = gap_of(gap_bytes);
  std::uint8_t header[4];
  put_u32(header, length);
  std::uint8_t trailer[5] = {};  // the pad byte of an odd length, then the length again
  put_u32(trailer + (length & 1), length);
  return write_object({{gap.data(), gap.size()}, {header, 4}, {data.data(), length}, {trailer, 4 + (length & 1)}},
                      gap_bytes, {gap_bytes, 8 + padded, length, ObjectKind::record, unrecorded});
}

TapeStatus TapImage::write_mark(std::uint64_t gap_bytes) {
  const std::uint64_t unrecorded = record_gaps_ ? 0 : gap_bytes;
  gap_bytes -= unrecorded;
  const std::vector<std::uint8_t> gap = gap_of(gap_bytes);
  const std::uint8_t mark[4] = {};
  const TapeStatus status =
      write_object({{gap.data(), gap.size()}, {mark, 4}}, gap_bytes, {gap_bytes, 4, 0, ObjectKind::tape_mark, unrecorded});
  // A tape mark ends a file: what was collected goes out now, so a failure is said for it.
  if (status == TapeStatus::ok && !flush()) return TapeStatus::io_error;
  return status;
}

namespace {

// A damaged stretch, or a half gap, whose reading depends on the bytes behind it: data written
// there would be read as part of it.
bool unsettled(const TapeObject& object) {
  return object.kind == ObjectKind::damaged || (object.kind == ObjectKind::gap && object.size % 4 != 0);
}

}  // namespace

bool TapImage::settle_damage(std::size_t from, std::size_t to) {
  // The stretch becomes bad records of at most kPiece bytes each, holding its bytes in order.
  // Each moves forward by the headers in front of it, so they are moved from the last to the
  // first, every piece read before anything is written over it.
  constexpr std::uint64_t kPiece = std::uint64_t{1} << 20;
  const std::uint64_t begin = object_at(from)->offset;
  const std::uint64_t stretch = object_at(to - 1)->offset + object_at(to - 1)->size - begin;
  const std::uint64_t pieces = (stretch + kPiece - 1) / kPiece;
  std::vector<TapeObject> settled;
  settled.reserve(pieces);
  std::uint64_t at = begin;
  for (std::uint64_t i = 0; i < pieces; ++i) {
    const auto length = std::uint32_t(std::min(kPiece, stretch - i * kPiece));
    const std::uint64_t size = 8 + length + (length & 1);
    settled.push_back({at, size, length, ObjectKind::bad_record});
    at += size;
  }
  std::vector<std::uint8_t> buffer;
  for (std::uint64_t i = pieces; i-- > 0;) {
    const TapeObject& piece = settled[i];
    buffer.assign(piece.size, 0);
    if (!pread_all(buffer.data() + 4, piece.length, begin + i * kPiece)) return false;
    put_u32(buffer.data(), MTR_ERF | piece.length);
    put_u32(buffer.data() + piece.size - 4, MTR_ERF | piece.length);
    if (!pwrite_all(buffer.data(), buffer.size(), piece.offset)) return false;
  }
  forget_from(from);
  for (const TapeObject& piece : settled) push_object(piece);
  index_ = known();
  data_end_ = at;
  if (file_size_ < at) file_size_ = at;
  if (disk_size_ < at) disk_size_ = at;
  return true;
}

// Writes `pieces`, one after the other, at the position in one call. An object overwritten by
// one of exactly the same length (a record over a record, a mark over a mark) is updated in
// place and everything behind it kept; any other write ends the recorded data behind what it
// wrote. A damaged stretch in front of the position is first made into bad records that hold its
// bytes, so that what is written behind it reads back.
TapeStatus TapImage::write_object(std::initializer_list<Piece> pieces, std::uint64_t gap_bytes, TapeObject now) {
  if (!attached_) return TapeStatus::unattached;
  if (read_only_) return TapeStatus::write_protected;
  if (!ensure_writable()) return TapeStatus::io_error;
  if (take_deferred_error() != TapeStatus::ok) return TapeStatus::io_error;
  ahead_length_ = 0;
  const auto failed = [this] {
    after_failed_write();
    return TapeStatus::io_error;
  };
  if (index_ < base_) reload(index_);
  find_objects(index_ + 2);

  std::uint64_t written = 0;
  for (const Piece& piece : pieces) written += piece.size;
  const std::size_t first = index_;
  // an unrecorded gap between the position and the object before stays in front of the new one
  if (behind_gap_ && first < known()) now.unrecorded_gap += object_at(first)->unrecorded_gap;
  behind_gap_ = false;
  if (gap_bytes == 0 && first < known()) {
    const TapeObject& old = *object_at(first);
    const bool same = now.kind == ObjectKind::tape_mark
                          ? old.kind == ObjectKind::tape_mark
                          : (old.kind == ObjectKind::record || old.kind == ObjectKind::bad_record) &&
                                old.length == now.length && old.size == now.size;
    if (same) {
      if (!flush()) return TapeStatus::io_error;
      if (!pwrite_all(pieces, old.offset)) return failed();
      ahead_length_ = 0;
      *object_at(first) = {old.offset, now.size, now.length, now.kind, now.unrecorded_gap};
      if (now.unrecorded_gap) unrecorded_[first] = now.unrecorded_gap;
      else unrecorded_.erase(first);
      ++index_;
      // the caller may look past erased tape at what follows
      std::size_t next = index_;
      find_objects(next + 2);
      while (next < known() && object_at(next)->kind == ObjectKind::gap) find_objects(++next + 2);
      return TapeStatus::ok;
    }
  }

  std::size_t damaged = first;
  while (damaged > base_ && unsettled(*object_at(damaged - 1))) --damaged;
  if (damaged < first) {
    if (!flush()) return TapeStatus::io_error;
    forget_from(first);  // what lies behind the position is ended by this write anyway
    if (!settle_damage(damaged, first)) return failed();
  }
  const std::uint64_t start = offset();
  const std::uint64_t end = start + written;
  if (!collect(pieces, start)) {
    if (!flush()) return TapeStatus::io_error;
    if (!collect(pieces, start)) {  // larger than the whole buffer: written at once
      if (start < disk_size_ && ::ftruncate(fd_, off_t(start)) != 0) return failed();
      if (!pwrite_all(pieces, start)) return failed();
      disk_size_ = end;
    }
  }

  ahead_length_ = 0;  // the objects found on the way may have read what is now written over
  forget_from(index_);
  if (gap_bytes) push_object({start, gap_bytes, 0, ObjectKind::gap});
  now.offset += start;
  push_object(now);
  index_ = known();
  data_end_ = file_size_ = end;
  scan_done_ = true;
  keep_near_position();
  return TapeStatus::ok;
}

}  // namespace pc
