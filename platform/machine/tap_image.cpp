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

// Reads the file through a window, so a scan costs a few large reads, not one per header.
class Window {
 public:
  Window(int fd, std::uint64_t size) : fd_(fd), size_(size), buffer_(1u << 20) {}
  bool u32(std::uint64_t at, std::uint32_t& value) {
    if (at + 4 > size_) return false;
    if (at < start_ || at + 4 > start_ + length_) {
      start_ = at;
      length_ = 0;
      const std::size_t want = std::size_t(std::min<std::uint64_t>(buffer_.size(), size_ - at));
      while (length_ < want) {
        const ssize_t got = ::pread(fd_, buffer_.data() + length_, want - length_, off_t(start_ + length_));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        length_ += std::size_t(got);
      }
      if (length_ < 4) return false;
    }
    const std::uint8_t* p = buffer_.data() + (at - start_);
    value = std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
    return true;
  }

 private:
  int fd_;
  std::uint64_t size_;
  std::vector<std::uint8_t> buffer_;
  std::uint64_t start_ = 0;
  std::size_t length_ = 0;
};

}  // namespace

TapImage::~TapImage() { close(); }

void TapImage::close() {
  ahead_length_ = 0;
  if (fd_ >= 0) ::close(fd_);  // closing drops the lock
  fd_ = -1;
  attached_ = false;
  objects_.clear();
  index_ = 0;
  data_end_ = file_size_ = 0;
}

TapeStatus TapImage::open(const std::string& path) {
  close();
  path_ = path;
  error_.clear();
  read_only_ = false;
  // a file without write permission is a write-protected tape, for root too
  struct stat mode {};
  const bool no_write_bits = ::stat(path.c_str(), &mode) == 0 && !(mode.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH));
  int fd = no_write_bits ? -1 : ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (no_write_bits) errno = EACCES;
  if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    read_only_ = fd >= 0;
  }
  if (fd < 0) {
    if (errno == ENOENT) {  // a blank tape until written
      attached_ = true;
      return TapeStatus::ok;
    }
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
    error_ = path + ": in use by another program";
    ::close(fd);
    return TapeStatus::unattached;
  }
  fd_ = fd;
  attached_ = true;
  return scan();
}

bool TapImage::ensure_writable() {
  if (fd_ >= 0) return true;
  int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    error_ = path_ + ": " + std::strerror(errno);
    return false;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    error_ = path_ + ": in use by another program";
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return scan() == TapeStatus::ok;
}

TapeStatus TapImage::scan() {
  ahead_length_ = 0;
  objects_.clear();
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return TapeStatus::io_error;
  file_size_ = std::uint64_t(st.st_size);
  Window window(fd_, file_size_);
  auto add = [this](ObjectKind kind, std::uint64_t at, std::uint64_t size, std::uint32_t length = 0) {
    if (!objects_.empty() && (kind == ObjectKind::gap || kind == ObjectKind::damaged) &&
        objects_.back().kind == kind) {
      objects_.back().size += size;  // one stretch of erased or damaged tape
      return;
    }
    objects_.push_back({at, size, length, kind});
  };
  std::uint64_t at = 0;
  while (at < file_size_) {
    std::uint32_t word = 0;
    if (!window.u32(at, word)) {  // a few bytes left over: a damaged end
      add(ObjectKind::damaged, at, file_size_ - at);
      at = file_size_;
      break;
    }
    if (word == MTR_EOM) break;
    if (word == MTR_GAP) {
      add(ObjectKind::gap, at, 4);
      at += 4;
      continue;
    }
    if (word == MTR_FHGAP) {
      add(ObjectKind::gap, at, 2);
      at += 2;
      continue;
    }
    if (word == MTR_TMK) {
      add(ObjectKind::tape_mark, at, 4);
      at += 4;
      continue;
    }
    const std::uint32_t record_class = word >> 28;
    if (record_class != 0 && record_class != 8) {  // a marker this system does not know
      add(ObjectKind::damaged, at, 4);
      at += 4;
      continue;
    }
    const std::uint32_t length = word & ~MTR_ERF;
    const ObjectKind kind = record_class == 8 ? ObjectKind::bad_record : ObjectKind::record;
    const std::uint64_t padded = length + (length & 1);
    std::uint32_t trailer = 0;
    if (length > MTR_MAXLEN || at + 8 + padded > file_size_) {
      // the length cannot be right: nothing behind it can be found again
      add(ObjectKind::damaged, at, file_size_ - at);
      at = file_size_;
      break;
    }
    if (window.u32(at + 4 + padded, trailer) && trailer == word) {
      add(kind, at, 8 + padded, length);
      at += 8 + padded;
    } else if ((length & 1) && window.u32(at + 4 + length, trailer) && trailer == word) {
      add(kind, at, 8 + length, length);  // the unpadded variant
      at += 8 + length;
    } else {
      add(ObjectKind::damaged, at, 8 + padded);  // trust the leading length to find the next
      at += 8 + padded;
    }
  }
  data_end_ = at;
  if (index_ > objects_.size()) index_ = objects_.size();
  return TapeStatus::ok;
}

std::size_t TapImage::records_before() const {
  std::size_t n = 0;
  for (std::size_t i = 0; i < index_; ++i) n += objects_[i].kind != ObjectKind::gap;
  return n;
}

std::uint64_t TapImage::offset() const {
  return index_ < objects_.size() ? objects_[index_].offset : data_end_;
}

bool TapImage::pread_all(void* bytes, std::size_t size, std::uint64_t at) const {
  auto* p = static_cast<std::uint8_t*>(bytes);
  while (size > 0) {
    const ssize_t got = ::pread(fd_, p, size, off_t(at));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    p += got;
    size -= std::size_t(got);
    at += std::uint64_t(got);
  }
  return true;
}

bool TapImage::read_bytes(void* bytes, std::size_t size, std::uint64_t at) {
  constexpr std::size_t kAhead = std::size_t{1} << 20;
  if (at < ahead_at_ || at + size > ahead_at_ + ahead_length_) {
    if (size >= kAhead) return pread_all(bytes, size, at);
    if (ahead_.size() < kAhead) ahead_.resize(kAhead);
    ahead_at_ = at;
    ahead_length_ = 0;
    const std::size_t want = std::size_t(std::min<std::uint64_t>(kAhead, file_size_ > at ? file_size_ - at : 0));
    while (ahead_length_ < want) {
      const ssize_t got = ::pread(fd_, ahead_.data() + ahead_length_, want - ahead_length_, off_t(at + ahead_length_));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      ahead_length_ += std::size_t(got);
    }
    if (ahead_length_ < size) {
      ahead_length_ = 0;
      return pread_all(bytes, size, at);  // says why it cannot
    }
  }
  std::memcpy(bytes, ahead_.data() + (at - ahead_at_), size);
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
  const auto* p = static_cast<const std::uint8_t*>(bytes);
  while (size > 0) {
    const ssize_t put = ::pwrite(fd_, p, size, off_t(at));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    p += put;
    size -= std::size_t(put);
    at += std::uint64_t(put);
  }
  return true;
}

TapeMotion TapImage::read_forward(std::vector<std::uint8_t>* data) {
  TapeMotion motion;
  if (!attached_) {
    motion.status = TapeStatus::unattached;
    return motion;
  }
  std::size_t i = index_;
  while (i < objects_.size() && objects_[i].kind == ObjectKind::gap) motion.gap_bytes += objects_[i++].size;
  if (data) data->clear();
  if (i == objects_.size()) {
    motion.status = TapeStatus::eom;
    motion.moved = i != index_;
    index_ = i;
    return motion;
  }
  const TapeObject& object = objects_[i];
  motion.kind = object.kind;
  motion.length = object.length;
  switch (object.kind) {
    case ObjectKind::record:
    case ObjectKind::bad_record:
      if (data) {
        data->resize(object.length);
        if (object.length && !read_bytes(data->data(), object.length, object.offset + 4)) {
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
  motion.moved = true;
  return motion;
}

TapeMotion TapImage::space_reverse() {
  TapeMotion motion;
  if (!attached_) {
    motion.status = TapeStatus::unattached;
    return motion;
  }
  std::size_t i = index_;
  while (i > 0 && objects_[i - 1].kind == ObjectKind::gap) motion.gap_bytes += objects_[--i].size;
  if (i == 0) {
    motion.status = TapeStatus::bot;
    motion.moved = i != index_;
    index_ = 0;
    return motion;
  }
  const TapeObject& object = objects_[i - 1];
  motion.kind = object.kind;
  motion.length = object.length;
  motion.status = object.kind == ObjectKind::record      ? TapeStatus::ok
                  : object.kind == ObjectKind::tape_mark ? TapeStatus::tape_mark
                                                         : TapeStatus::record_error;
  index_ = i - 1;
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
  const auto length = std::uint32_t(data.size());
  const std::uint64_t padded = length + (length & 1);
  const std::vector<std::uint8_t> gap = gap_of(gap_bytes);
  std::uint8_t header[4];
  put_u32(header, length);
  std::uint8_t trailer[5] = {};  // the pad byte of an odd length, then the length again
  put_u32(trailer + (length & 1), length);
  std::vector<TapeObject> added;
  if (gap_bytes) added.push_back({0, gap_bytes, 0, ObjectKind::gap});
  added.push_back({gap_bytes, 8 + padded, length, ObjectKind::record});
  return write_object({{gap.data(), gap.size()}, {header, 4}, {data.data(), length}, {trailer, 4 + (length & 1)}},
                      std::move(added));
}

TapeStatus TapImage::write_mark(std::uint64_t gap_bytes) {
  const std::vector<std::uint8_t> gap = gap_of(gap_bytes);
  const std::uint8_t mark[4] = {};
  std::vector<TapeObject> added;
  if (gap_bytes) added.push_back({0, gap_bytes, 0, ObjectKind::gap});
  added.push_back({gap_bytes, 4, 0, ObjectKind::tape_mark});
  return write_object({{gap.data(), gap.size()}, {mark, 4}}, std::move(added));
}

// Writes `pieces`, one after the other, at the position in one call. Objects that start inside the stretch written are erased; the
// tail of one that runs on past it is kept as a bad record (or erase gap) so that everything
// wholly beyond stays where it was. A tail too short for a header takes the next object along.
TapeStatus TapImage::write_object(std::initializer_list<Piece> pieces, std::vector<TapeObject> added) {
  if (!attached_) return TapeStatus::unattached;
  if (read_only_) return TapeStatus::write_protected;
  if (!ensure_writable()) return TapeStatus::io_error;
  ahead_length_ = 0;
  const std::uint64_t start = offset();
  std::uint64_t end = start;
  for (const Piece& piece : pieces) end += piece.size;
  const std::size_t first = index_;
  std::size_t last = first;
  while (last < objects_.size() && objects_[last].offset < end) ++last;

  bool truncate = last == objects_.size();
  std::vector<TapeObject> tail;
  std::vector<std::uint8_t> tail_bytes;
  if (last > first && objects_[last - 1].offset + objects_[last - 1].size > end) {
    truncate = false;
    std::uint64_t tail_end = objects_[last - 1].offset + objects_[last - 1].size;
    ObjectKind kind = objects_[last - 1].kind;
    while (tail_end > end) {
      const std::uint64_t r = tail_end - end;
      if (r % 4 == 0 && (kind == ObjectKind::gap || r < 8)) {
        tail_bytes.assign(r, 0);
        for (std::uint64_t g = 0; g < r; g += 4) put_u32(tail_bytes.data() + g, MTR_GAP);
        tail.push_back({end, r, 0, ObjectKind::gap});
        break;
      }
      if (r >= 8) {
        tail.push_back({end, r, std::uint32_t(r - 8), ObjectKind::bad_record});
        break;
      }
      if (last == objects_.size()) {
        truncate = true;
        break;
      }
      tail_end += objects_[last].size;
      kind = objects_[last].kind;
      ++last;
    }
  }

  bool ok = pwrite_all(pieces, start);
  if (ok && truncate && end < file_size_) ok = ::ftruncate(fd_, off_t(end)) == 0;
  if (ok && !tail.empty()) {
    const TapeObject& t = tail.front();
    if (t.kind == ObjectKind::gap) {
      ok = pwrite_all(tail_bytes.data(), tail_bytes.size(), t.offset);
    } else {
      std::uint8_t header[4];
      put_u32(header, MTR_ERF | t.length);
      ok = pwrite_all(header, 4, t.offset) && pwrite_all(header, 4, t.offset + t.size - 4);
    }
  }
  if (!ok) {
    error_ = path_ + ": " + std::strerror(errno);
    const std::size_t keep = index_;
    scan();
    index_ = std::min(keep, objects_.size());
    return TapeStatus::io_error;
  }

  for (auto& object : added) object.offset += start;
  // The objects written and the tail replace those erased, moving what lies beyond at most once
  // (not at all when a record is rewritten in place).
  added.insert(added.end(), tail.begin(), tail.end());
  const std::size_t erased = last - first;
  const std::size_t kept = std::min(erased, added.size());
  std::copy(added.begin(), added.begin() + std::ptrdiff_t(kept), objects_.begin() + std::ptrdiff_t(first));
  if (added.size() < erased)
    objects_.erase(objects_.begin() + std::ptrdiff_t(first + kept), objects_.begin() + std::ptrdiff_t(last));
  else
    objects_.insert(objects_.begin() + std::ptrdiff_t(last), added.begin() + std::ptrdiff_t(kept), added.end());
  index_ = first + added.size() - tail.size();
  if (truncate) {
    data_end_ = end;
    file_size_ = end;
  } else if (end > file_size_) {
    file_size_ = end;
  }
  return TapeStatus::ok;
}

}  // namespace pc
