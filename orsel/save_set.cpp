#include "orsel/save_set.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "lador/pc_transfer.h"
#include "orsel/backup/vms_names.h"
#include "orsel/backup/vms_time.h"
#include "platform/console/cp866.h"
#include "platform/dos/ascii.h"
#include "platform/dos/directory.h"
#include "platform/dos/file.h"
#include "platform/dos/tape_name.h"
#include "tape/error_routine.h"
#include "tape/names.h"
#include "toolkit/screen.h"

using namespace vmsbackup;

namespace {

const char* const kOpRead = " Чтение набора "_cp;
const char* const kOpFrom = " Копирование с МЛ "_cp;
const char* const kOpTo = " Копирование на МЛ "_cp;
// This program's wording, with a Latin 'p' as its other texts have.
const char* const kOpenFailed = " Ошибка откpытия файла "_cp;

void report(const char* op, std::string_view text, std::string_view name = {}) {
  std::string t(text);
  if (!name.empty()) t += hot_literal(shown_tape_text(name)) + " ";
  error_box(op, t.c_str());
}

// --- The walk over the save sets of a tape ---

enum : int { SET_READ = 1, SET_LEFT = 2 };

// Calls `on_set` for each matching set (standing at its first block); it gives SET_READ when it
// read the set to its tape mark, SET_LEFT when the rest is to be passed, -1 to end the pass.
// 1 when a set matched, 0 when none did, -1 after a failure.
int walk_sets(VmsSaveSet& s, const std::string& pattern,
              const std::function<int(const std::string&)>& on_set) {
  mt_command(*s.drive, MT_CMD_REWIND, 0);
  TapeLabel vol;
  tape_label_init(vol, *s.drive, *s.buffer, LABEL_VOLUME);
  if (tape_label_read(vol) < 0) return -1;
  const bool single = pattern.find('*') == std::string::npos;
  int found = 0;
  for (;;) {
    LabelGroup h;
    const int r = read_label_group(s, "HDR", h);
    if (r < 0) return -1;
    if (r == 0) break;
    const std::string name = tape_label_file_name(h.label1);
    const bool match = set_name_matches(pattern, name);
    if (match) {
      ++found;
      const int rc = on_set(name);
      if (rc < 0) return -1;
      if (rc == SET_LEFT && skip_past_tape_mark(s) < 0) return -1;
    } else if (skip_past_tape_mark(s) < 0) {
      return -1;
    }
    LabelGroup e;
    const int t = read_label_group(s, "EOF", e);
    if (t < 0) return -1;
    if (t == 0 || (match && single)) break;
  }
  return found > 0 ? 1 : 0;
}

// Reads a set's blocks: the first must begin with the summary, whose geometry is taken (and
// handed to `summary`); then `per_block` for every data block. It gives 1 to go on, 0 to leave
// the rest of the set, -1 to end the pass. SET_READ, SET_LEFT or -1.
int read_set_blocks(VmsSaveSet& s, const std::function<int(const SummaryInfo&)>& summary,
                    const std::function<int(const std::uint8_t*, std::size_t)>& per_block) {
  BackupBlockReader r;
  bb_reader_init(r, *s.drive, *s.buffer);
  bool first = true;
  for (;;) {
    const std::uint8_t* b = nullptr;
    std::size_t n = 0;
    const int rc = bb_read_next(r, b, n);
    if (rc == BB_TAPE_MARK) return SET_READ;
    if (rc == BB_ERROR) return -1;
    if (first) {
      first = false;
      RecordWalk walk(b, n);
      RecordHeader h;
      const std::uint8_t* d = nullptr;
      std::optional<SummaryInfo> info;
      if (walk.next(h, d) && h.type == REC_SUMMARY) info = parse_summary(d, h.size);
      if (!info || !info->has_block_size) {
        error_box(kOpRead, " Недопустимые паpаметpы в summary "_cp);
        return -1;
      }
      if (bb_set_geometry(r, info->block_size, info->group_size) < 0) return -1;
      const int go = summary(*info);
      if (go <= 0) return go < 0 ? -1 : SET_LEFT;
    }
    const int go = per_block(b, n);
    if (go < 0) return -1;
    if (go == 0) return SET_LEFT;
  }
}

// --- Copy from tape: one file's data to the PC ---

class FileOut {
 public:
  FileOut(const FileInfo& info, int eight_bit, const std::string& shown)
      : info_(info), layout_(record_layout(info.attrs)), eight_bit_(eight_bit), shown_(shown) {}

  bool open(std::string& path, const ExistingFilePolicy& policy, int& result) {
    result = open_pc_target(path, policy, kOpFrom, target_);
    if (result != PC_TARGET_OPEN) return false;
    writer_.emplace(target_.file());
    return true;
  }

  // One data record of the file: false after a write failure (shown).
  bool data(std::uint32_t vbn, const std::uint8_t* p, std::size_t n) {
    if (vbn == 0) return true;
    const std::uint64_t start = (std::uint64_t{vbn} - 1) * 512;
    if (start < next_) return true;  // the same blocks again
    if (start > next_) {
      if (!gap_reported_) report(kOpFrom, " Пропущены блоки файла "_cpv, info_.name);
      gap_reported_ = true;
      // Records are taken up again at the block boundary where the data goes on.
      end_record();
      pad_ = false;
    }
    next_ = start + n;
    if (start >= info_.size) return ok_;
    const std::size_t usable = static_cast<std::size_t>(std::min<std::uint64_t>(n, info_.size - start));
    switch (layout_) {
      case RecordLayout::raw: put(p, usable, false); break;
      case RecordLayout::stream: put(p, usable, true); break;
      case RecordLayout::variable:
      case RecordLayout::vfc: variable(start, p, usable); break;
      case RecordLayout::fixed_lines: fixed(p, usable); break;
    }
    return ok_;
  }

  // Ends a record the file's end cut short, then closes: false after a failure (shown).
  bool close() {
    end_record();
    if (!writer_) return ok_;
    // The data ended before the file did (a set cut short, a read that failed): it is named.
    if (ok_ && next_ < info_.size && !gap_reported_) report(kOpFrom, " Пропущены блоки файла "_cpv, info_.name);
    gap_reported_ = true;
    if (ok_ && !writer_->flush()) fail();
    writer_.reset();
    // the file takes its name only when whole; after a failure nothing is left of it
    if (ok_ && !target_.commit()) fail();
    target_.abandon();
    return ok_;
  }

  std::uint64_t consumed() const { return next_; }

 private:
  void fail() {
    if (ok_) report(kOpFrom, " Ошибка записи  файла "_cpv, info_.name);
    ok_ = false;
  }
  // Text goes through the 8-bit table in the writer's buffer when asked.
  void put(const std::uint8_t* p, std::size_t n, bool text) {
    if (ok_ && !writer_->put(p, n, text && eight_bit_ ? tape_to_pc_text : nullptr)) fail();
  }
  void line_end() {
    static constexpr std::uint8_t kCrLf[2] = {'\r', '\n'};
    put(kCrLf, 2, false);
  }
  void end_record() {
    if (in_record_) {
      line_end();
      in_record_ = false;
      pad_ = odd_;
    }
  }
  // The pad byte that evens a record is passed over: true when it was there.
  bool skip_pad(std::size_t& pos) {
    if (!pad_) return false;
    pad_ = false;
    ++pos;
    return true;
  }
  // What of the open record p[pos, n) holds: its control bytes dropped, the rest put as text;
  // the record ends once all of it has come.
  void take(const std::uint8_t* p, std::size_t& pos, std::size_t n) {
    const std::size_t k = std::min(pending_, n - pos);
    const std::size_t skip = std::min(control_, k);
    put(p + pos + skip, k - skip, true);
    control_ -= skip;
    pending_ -= k;
    pos += k;
    if (pending_ == 0) end_record();
  }
  // Length-prefixed records; 0xFFFF: no more records in this 512-byte block.
  void variable(std::uint64_t start, const std::uint8_t* p, std::size_t n) {
    std::size_t pos = 0;
    while (pos < n && ok_) {
      if (skip_pad(pos)) continue;
      if (!in_record_) {
        if (pos + 2 > n) return;
        const std::uint16_t len = get16(p + pos);
        if (len <= kMaxTextRecord && pos + 2 + len <= n) {
          // The usual case: the whole record is here.
          const std::size_t skip =
              layout_ == RecordLayout::vfc ? std::min<std::size_t>(vfc_size(info_.attrs), len) : 0;
          put(p + pos + 2 + skip, len - skip, true);
          line_end();
          pos += 2 + std::size_t{len};
          if (len & 1) {
            if (pos < n) ++pos;
            else pad_ = true;
          }
          continue;
        }
        if (len == 0xFFFF || len > kMaxTextRecord) {
          if (len != 0xFFFF && !format_reported_) {
            report(kOpFrom, " Ошибка формата записи в файле "_cpv, info_.name);
            format_reported_ = true;
          }
          const std::uint64_t at = start + pos;
          pos = static_cast<std::size_t>((at / 512 + 1) * 512 - start);
          continue;
        }
        pos += 2;
        pending_ = len;
        odd_ = (len & 1) != 0;
        control_ = layout_ == RecordLayout::vfc ? std::min<std::size_t>(vfc_size(info_.attrs), len) : 0;
        in_record_ = true;
        if (len == 0) end_record();
        continue;
      }
      take(p, pos, n);
    }
  }
  // Fixed-length records, each a line.
  void fixed(const std::uint8_t* p, std::size_t n) {
    const std::size_t size = info_.attrs.rsize;
    std::size_t pos = 0;
    while (pos < n && ok_) {
      if (skip_pad(pos)) continue;
      if (!in_record_) {
        pending_ = size;
        odd_ = (size & 1) != 0;
        control_ = 0;
        in_record_ = true;
      }
      take(p, pos, n);
    }
  }

  FileInfo info_;
  RecordLayout layout_;
  int eight_bit_;
  std::string shown_;
  PcTarget target_;
  std::optional<PcWriter> writer_;
  std::uint64_t next_ = 0;  // file offset the next data record should start at
  bool ok_ = true;
  bool gap_reported_ = false;
  bool format_reported_ = false;
  bool in_record_ = false;
  bool odd_ = false;
  bool pad_ = false;
  std::size_t pending_ = 0;
  std::size_t control_ = 0;
};

bool is_directory_file(const VmsName& n) {
  return n.ext.size() == 3 && ascii::upper(n.ext) == "DIR";
}

// Makes (or takes) each level under `dir`; never through a symbolic link. false after a
// message.
bool make_levels(std::string& dir, const std::vector<std::string>& levels) {
  for (const std::string& level : levels) {
    dir = dos::join_path(dir, level);
    struct stat st {};
    if (::lstat(dir.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) continue;
    } else if (::mkdir(dir.c_str(), 0777) == 0) {
      continue;
    }
    report(kOpFrom, " Ошибка создания каталога "_cpv, dos::linux_name_to_cp866(dir));
    return false;
  }
  return true;
}

// --- Copy to tape: the PC files ---

struct PcEntry {
  std::string path;
  std::string shown;
  std::string vms_name;
};

struct Collected {
  std::vector<PcEntry> files;
  int unreadable = 0;
  int refused = 0;  // too deep or a name too long for a block header
};

void collect(const std::string& dir, std::vector<std::string>& rel, const std::string& pattern,
             bool subdirs, Collected& out) {
  std::vector<std::string> names;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename().string());
  // A directory that cannot be read is counted with the files that cannot: it is not passed
  // over without a word.
  if (ec) ++out.unreadable;
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    if (name.empty() || name[0] == '.') continue;  // hidden
    const std::string path = dos::join_path(dir, name);
    struct stat lst {}, st {};
    if (::lstat(path.c_str(), &lst) != 0) continue;
    const bool link = S_ISLNK(lst.st_mode);
    if (::stat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      // Symbolic links to directories are never followed.
      if (!subdirs || link) continue;
      if (rel.size() == kMaxVmsDepth) {
        ++out.refused;
        continue;
      }
      rel.push_back(name);
      collect(path, rel, pattern, subdirs, out);
      rel.pop_back();
      continue;
    }
    if (!S_ISREG(st.st_mode) || !dos::mask_match(pattern, name)) continue;
    if (::access(path.c_str(), R_OK) != 0) {
      ++out.unreadable;
      continue;
    }
    PcEntry e;
    e.path = path;
    e.shown = dos::linux_name_to_cp866(name);
    if (pc_name_to_vms(rel, name, e.vms_name) != PcNameError::none) {
      ++out.refused;
      continue;
    }
    out.files.push_back(std::move(e));
  }
}

// Bit i set where p[i] is '\n', for 64 bytes.
inline std::uint64_t newline_mask(const char* p) {
#if defined(__SSE2__)
  const __m128i nl = _mm_set1_epi8('\n');
  const auto part = [&](int i) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    return std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, nl)))};
  };
  return part(0) | part(16) << 16 | part(32) << 32 | part(48) << 48;
#else
  std::uint64_t m = 0;
  for (int i = 0; i < 64; ++i)
    if (p[i] == '\n') m |= std::uint64_t{1} << i;
  return m;
#endif
}

enum class LinesEnd { done, stopped, read_error };

// Hands each line of a text file to `on_line` (CR LF or LF at its end, taken off; the last
// line may have none) until it gives false. The file is read a buffer-full at a time and the
// line ends are found 64 bytes a step as a bit mask.
template <typename OnLine>
LinesEnd for_each_line(dos::File& f, OnLine&& on_line) {
  std::vector<char> buf(1 << 20);
  std::size_t pos = 0, len = 0;
  const auto line_to = [&](std::size_t end) {
    std::size_t n = end - pos;
    if (n > 0 && buf[pos + n - 1] == '\r') --n;
    return std::string_view(buf.data() + pos, n);
  };
  for (;;) {
    // Keep the unfinished line (it holds no line end) and read on behind it.
    std::memmove(buf.data(), buf.data() + pos, len - pos);
    len -= pos;
    pos = 0;
    if (len == buf.size()) buf.resize(buf.size() * 2);
    const std::int64_t got = f.read(buf.data() + len, buf.size() - len);
    if (got < 0) return LinesEnd::read_error;
    const bool eof = static_cast<std::size_t>(got) < buf.size() - len;
    std::size_t scan = len;
    len += static_cast<std::size_t>(got);
    const char* b = buf.data();
    for (; scan + 64 <= len; scan += 64) {
      for (std::uint64_t m = newline_mask(b + scan); m != 0; m &= m - 1) {
        const std::size_t nl = scan + static_cast<std::size_t>(__builtin_ctzll(m));
        if (!on_line(line_to(nl))) return LinesEnd::stopped;
        pos = nl + 1;
      }
    }
    for (; scan < len; ++scan) {
      if (b[scan] != '\n') continue;
      if (!on_line(line_to(scan))) return LinesEnd::stopped;
      pos = scan + 1;
    }
    if (eof) {
      if (pos < len && !on_line(line_to(len))) return LinesEnd::stopped;
      return LinesEnd::done;
    }
  }
}

enum class PutResult { ok, pc_failed, tape_failed };

struct SetWriter {
  VmsSaveSet& s;
  const CopyToOptions& options;
  BackupBlockWriter w;
  std::vector<std::uint8_t> record;
  std::uint16_t file_number = 10;

  bool put(std::uint16_t type, const std::uint8_t* data, std::size_t n, std::uint32_t vbn) {
    return bb_put_record(w, type, data, n, vbn) > 0;
  }

  bool header(const PcEntry& e, const RecordAttributes& attrs) {
    const auto rec = build_file_record(e.vms_name, file_number, attrs, s.now());
    bb_set_file_info(w, e.vms_name, encode_record_attributes(attrs), attrs.hiblk, file_number);
    ++file_number;
    return put(REC_FILE, rec.data(), rec.size(), 0);
  }

  void show_progress(const std::string& label, std::int64_t total) {
    if (s.progress) progress_start(*s.progress, label.c_str(), total);
  }
  void move_progress(std::int64_t amount) {
    if (s.progress) progress_set(*s.progress, amount);
  }

  PutResult binary(const PcEntry& e, dos::File& f, std::uint64_t size) {
    constexpr std::size_t kPiece = 7680;
    // The file is read in runs of many pieces; each piece is one data record.
    constexpr std::size_t kRun = kPiece * 128;
    show_progress(e.shown, static_cast<std::int64_t>((size + kPiece - 1) / kPiece));
    if (!header(e, binary_file_attributes(size))) return PutResult::tape_failed;
    record.resize(kRun);
    std::uint32_t vbn = 1;
    std::uint64_t left = size;
    std::int64_t pieces = 0;
    while (left > 0) {
      const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, kRun));
      const std::int64_t got = f.read(record.data(), want);
      if (got != static_cast<std::int64_t>(want)) {
        report(kOpTo, " Ошибка чтения файла "_cpv, e.shown);
        return PutResult::pc_failed;
      }
      const std::size_t rounded = (want + 511) / 512 * 512;
      std::fill(record.begin() + static_cast<long>(want), record.begin() + static_cast<long>(rounded), std::uint8_t{0});
      for (std::size_t at = 0; at < rounded; at += kPiece) {
        const std::size_t n = std::min(kPiece, rounded - at);
        if (!put(REC_VBN, record.data() + at, n, vbn)) return PutResult::tape_failed;
        vbn += static_cast<std::uint32_t>(n / 512);
        move_progress(++pieces);
      }
      left -= want;
    }
    return PutResult::ok;
  }

  PutResult text(const PcEntry& e, dos::File& f) {
    constexpr std::size_t kData = 6144;
    // First pass: the size of the file in its record form and its longest record.
    show_progress(std::string(" Опpеделяется pазмеp файла "_cpv) + e.shown, 0);
    std::uint64_t size = 0;
    std::size_t longest = 0;
    const LinesEnd measured = for_each_line(f, [&](std::string_view line) {
      do {
        const std::size_t len = std::min(line.size(), kMaxTextRecord);
        size += 2 + (len + 1) / 2 * 2;
        longest = std::max(longest, len);
        line.remove_prefix(len);
      } while (!line.empty());
      return true;
    });
    if (measured != LinesEnd::done || f.seek(0) < 0) {
      report(kOpTo, " Ошибка чтения файла "_cpv, e.shown);
      return PutResult::pc_failed;
    }
    show_progress(e.shown, static_cast<std::int64_t>(size));
    if (!header(e, text_file_attributes(size, static_cast<std::uint16_t>(longest))))
      return PutResult::tape_failed;
    record.assign(kData, 0);
    std::size_t fill = 0;
    std::uint32_t vbn = 1;
    std::uint64_t packed = 0;
    bool tape_ok = true;
    const auto emit = [&](std::size_t n) {
      std::fill(record.begin() + static_cast<long>(fill), record.begin() + static_cast<long>(n), std::uint8_t{0});
      tape_ok = put(REC_VBN, record.data(), n, vbn);
      vbn += static_cast<std::uint32_t>(n / 512);
      fill = 0;
      move_progress(static_cast<std::int64_t>(packed));
      return tape_ok;
    };
    const auto bytes = [&](const std::uint8_t* p, std::size_t n, bool convert) {
      while (n > 0) {
        const std::size_t k = std::min(n, kData - fill);
        std::memcpy(record.data() + fill, p, k);
        if (convert) pc_to_tape_text(record.data() + fill, k);
        fill += k;
        packed += k;
        p += k;
        n -= k;
        if (fill == kData && !emit(kData)) return false;
      }
      return true;
    };
    const LinesEnd packed_all = for_each_line(f, [&](std::string_view line) {
      do {
        const std::size_t len = std::min(line.size(), kMaxTextRecord);
        const std::size_t whole = 2 + (len + 1) / 2 * 2;
        if (fill + whole < kData) {
          // The usual case: the record fits in the data record being filled.
          std::uint8_t* at = record.data() + fill;
          at[0] = static_cast<std::uint8_t>(len);
          at[1] = static_cast<std::uint8_t>(len >> 8);
          std::memcpy(at + 2, line.data(), len);
          if (options.eight_bit) pc_to_tape_text(at + 2, len);
          if (len & 1) at[2 + len] = 0;
          fill += whole;
          packed += whole;
          line.remove_prefix(len);
          continue;
        }
        const std::uint8_t head[2] = {static_cast<std::uint8_t>(len), static_cast<std::uint8_t>(len >> 8)};
        static const std::uint8_t zero = 0;
        if (!bytes(head, 2, false) ||
            !bytes(reinterpret_cast<const std::uint8_t*>(line.data()), len, options.eight_bit != 0) ||
            ((len & 1) && !bytes(&zero, 1, false)))
          return false;
        line.remove_prefix(len);
      } while (!line.empty());
      return true;
    });
    if (packed_all == LinesEnd::stopped) return PutResult::tape_failed;
    if (packed_all == LinesEnd::read_error) {
      report(kOpTo, " Ошибка чтения файла "_cpv, e.shown);
      return PutResult::pc_failed;
    }
    if (fill > 0) {
      const std::size_t n = (fill + 511) / 512 * 512;
      // The end mark where two bytes or more stay free in the last block.
      if (n - fill >= 2) {
        record[fill] = 0xFF;
        record[fill + 1] = 0xFF;
        fill += 2;
      }
      if (!emit(n)) return PutResult::tape_failed;
    }
    return PutResult::ok;
  }

  PutResult file(const PcEntry& e, dos::File& f) {
    const std::int64_t size = f.size();
    if (size < 0) {
      report(kOpTo, " Ошибка чтения файла "_cpv, e.shown);
      return PutResult::pc_failed;
    }
    const bool binary_file = is_binary_ext(options.text_exts, e.path.substr(e.path.rfind('/') + 1));
    return binary_file ? binary(e, f, static_cast<std::uint64_t>(size)) : text(e, f);
  }
};

}  // namespace

void save_set_init(VmsSaveSet& s, const pc::DmaBuffer& block_buffer, const pc::DmaBuffer& xor_buffer,
                   TapeDrive& drive) {
  labelled_volume_init(s, block_buffer, drive);
  s.xor_buffer = &xor_buffer;
  if (!s.now) s.now = vms_time_now;
}

bool set_name_matches(const std::string& pattern, const std::string& name) {
  return dos::mask_match(pattern, name);
}

bool vms_file_matches(const std::string& pattern, const std::string& file_part) {
  const std::size_t ps = pattern.find(';');
  const std::size_t ns = file_part.find(';');
  const std::string name = file_part.substr(0, ns);
  const std::string version = ns == std::string::npos ? std::string() : file_part.substr(ns + 1);
  if (!dos::mask_match(pattern.substr(0, ps), name)) return false;
  return ps == std::string::npos || dos::wildcard_match(pattern.substr(ps + 1), version);
}

int ss_summary_scan(VmsSaveSet& s, const std::string& set_pattern, const std::function<void()>& clear,
                    const std::function<void(const SummaryInfo&)>& show) {
  return walk_sets(s, set_pattern, [&](const std::string&) {
    clear();
    return read_set_blocks(
        s,
        [&](const SummaryInfo& info) {
          show(info);
          return 0;
        },
        [](const std::uint8_t*, std::size_t) { return 0; });
  });
}

std::string ss_list_line(const FileInfo& f) {
  std::string name = shown_tape_text(f.name);
  if (name.size() > 30) name = name.substr(name.size() - 30);
  const VmsTm t = vms_time_to_tm(f.created);
  char out[120];
  std::snprintf(out, sizeof out, "%-30s  %8llu  %s  %s", name.c_str(),
                static_cast<unsigned long long>(used_blocks(f.size)), vms_date_text(t).c_str(),
                vms_hour_text(t).c_str());
  return out;
}

int ss_list_files(VmsSaveSet& s, const std::string& set_pattern, const std::string& file_pattern,
                  const std::function<void(const std::string&)>& line, int& count, std::uint64_t& total) {
  count = 0;
  total = 0;
  return walk_sets(s, set_pattern, [&](const std::string&) {
    return read_set_blocks(
        s, [](const SummaryInfo&) { return 1; },
        [&](const std::uint8_t* b, std::size_t n) {
          RecordWalk walk(b, n);
          RecordHeader h;
          const std::uint8_t* d = nullptr;
          while (walk.next(h, d)) {
            if (h.type != REC_FILE) continue;
            const auto f = parse_file_record(d, h.size);
            if (!f) {
              error_box(kOpRead, " Ошибка формата записи "_cp);
              return -1;
            }
            if (!vms_file_matches(file_pattern, vms_file_part(f->name))) continue;
            line(ss_list_line(*f));
            ++count;
            total += used_blocks(f->size) * 512;
          }
          if (walk.error()) {
            error_box(kOpRead, " Ошибка формата записи "_cp);
            return -1;
          }
          return 1;
        });
  });
}

int ss_copy_from_tape(VmsSaveSet& s, const std::string& set_pattern, const std::string& file_pattern,
                      const CopyFromOptions& options, const std::string& target_dir) {
  std::unique_ptr<FileOut> out;
  const auto finish = [&] {
    bool ok = true;
    if (out) ok = out->close();
    out.reset();
    return ok;
  };
  ExistingFilePolicy policy = existing_file_policy();
  policy.question_before = "Файл: "_cp;
  policy.question_after = " уже существует, копировать ? "_cp;
  policy.show_path = false;
  policy.field_size = 128;

  // A file record: the file it opens, or none when it is passed. -1 ends the pass.
  const auto start_file = [&](const FileInfo& f) -> int {
    if (!finish()) return -1;
    const VmsName vn = parse_vms_name(f.name);
    if (is_directory_file(vn) || !vms_file_matches(file_pattern, vms_file_part(f.name))) return 1;
    const std::string shown = shown_tape_text(f.name);
    if (options.confirm && confirm_file_copy(shown) != 0) return 1;
    std::string dir = target_dir.empty() ? "." : target_dir;
    if (options.make_dirs) {
      const auto levels = vms_dirs_to_linux(vn.dirs);
      if (!levels) {
        report(kOpFrom, " Недопустимое имя файла "_cpv, f.name);
        return 1;
      }
      if (!make_levels(dir, *levels)) return 1;
    }
    std::string path = dos::join_path(dir, vms_name_to_linux(vn));
    auto next = std::make_unique<FileOut>(f, options.eight_bit, shown);
    int result = 0;
    if (!next->open(path, policy, result)) return result == PC_TARGET_SKIP ? 1 : -1;
    out = std::move(next);
    if (s.progress) progress_start(*s.progress, shown.c_str(), static_cast<std::int64_t>(f.size));
    return 1;
  };

  const int rc = walk_sets(s, set_pattern, [&](const std::string&) {
    const int r = read_set_blocks(
        s, [](const SummaryInfo&) { return 1; },
        [&](const std::uint8_t* b, std::size_t n) {
          RecordWalk walk(b, n);
          RecordHeader h;
          const std::uint8_t* d = nullptr;
          while (walk.next(h, d)) {
            if (h.type == REC_FILE) {
              const auto f = parse_file_record(d, h.size);
              if (!f) {
                finish();
                error_box(kOpRead, " Ошибка формата записи "_cp);
                return -1;
              }
              if (start_file(*f) < 0) return -1;
            } else if (h.type == REC_VBN && out) {
              if (!out->data(h.vbn, d, h.size)) {
                finish();
                return -1;
              }
              if (s.progress) progress_set(*s.progress, static_cast<std::int64_t>(out->consumed()));
            }
          }
          if (walk.error()) {
            finish();
            error_box(kOpRead, " Ошибка формата записи "_cp);
            return -1;
          }
          return 1;
        });
    if (!finish()) return -1;
    return r;
  });
  finish();
  return rc;
}

int ss_copy_to_tape(VmsSaveSet& s, const std::string& pc_dir, const std::string& set_name,
                    const std::string& file_pattern, const CopyToOptions& options) {
  const std::string name = ascii::upper(set_name);
  if (!valid_save_set_name(name)) {
    error_box(kOpTo, " Недопустимое имя набора сохранения "_cp);
    return -1;
  }
  Collected found;
  std::vector<std::string> rel;
  collect(pc_dir.empty() ? "." : pc_dir, rel, file_pattern, options.subdirs, found);
  if (found.unreadable > 0) {
    const std::string t = std::string(" Нет доступа к файлам: "_cpv) + std::to_string(found.unreadable) + " ";
    error_box(kOpTo, t.c_str());
  }
  if (found.refused > 0) {
    const std::string t = std::string(" Не записаны (глубже 8 уровней или длинное имя): "_cpv) +
                          std::to_string(found.refused) + " ";
    error_box(kOpTo, t.c_str());
  }

  SetWriter sw{s, options, {}, {}, 10};
  FileLabels labels;
  bool started = false;
  PutResult failure = PutResult::ok;
  for (const PcEntry& e : found.files) {
    if (options.confirm && confirm_file_copy(e.shown) != 0) continue;
    // Opened before anything of it goes to tape: a file that cannot be opened, is no longer a
    // regular file, or is the tape image itself is refused (said) and the others go on.
    dos::File f = open_pc_source(e.path, kOpTo, kOpenFailed);
    if (!f.is_open()) continue;
    if (!started) {
      int sequence = 1;
      mt_command(*s.drive, MT_CMD_REWIND, 0);
      if (find_end_of_volume(s, sequence, nullptr, kOpTo) < 0) return -1;
      labels.file_id = name;
      labels.sequence = sequence;
      labels.record_format = 'F';
      labels.block_length = static_cast<int>(kWriteBlockSize);
      labels.record_length = static_cast<int>(kWriteBlockSize);
      labels.carriage_control = 'M';
      labels.label3 = false;
      if (write_header_group(s, labels, kOpTo) < 0) {
        // A spoilt copy of a label may be on the tape: the volume ends where the set was to begin.
        const int closed = close_volume_at_file(s, sequence);
        if (closed < 0 && closed != MT_ERR_WRITE_PROTECT)
          error_box(kOpTo, " Набор сохранения не закрыт метками EOF "_cp);
        return -1;
      }
      started = true;
      bb_writer_init(sw.w, *s.drive, *s.buffer, *s.xor_buffer, !options.crc, name);
      const std::string command = " ORSEL " + name + " " + file_pattern;
      const auto summary = build_summary(name, command, s.now(), kWriteBlockSize, kWriteGroupSize);
      if (!sw.put(REC_SUMMARY, summary.data(), summary.size(), 0)) {
        failure = PutResult::tape_failed;
        break;
      }
    }
    failure = sw.file(e, f);
    if (failure != PutResult::ok) break;
  }
  if (!started) {
    if (found.files.empty()) error_box(kOpTo, " Нет файлов для копирования "_cp);
    return 0;
  }
  const bool tape_failed = failure == PutResult::tape_failed && !sw.w.stopped_by_user;
  if (!tape_failed && bb_flush_last(sw.w) < 0 && !sw.w.stopped_by_user) {
    failure = PutResult::tape_failed;
  }
  const bool complete = failure == PutResult::ok && !sw.w.failed;
  if (write_trailer_group(s, labels, static_cast<long>(bb_block_count(sw.w)), kOpTo) < 0 ||
      write_tape_marks(s, 1, kOpTo) < 0) {
    close_volume_after_failure(s);
    s.volume_open = false;
    error_box(kOpTo, " Набор сохранения не закрыт метками EOF "_cp);
    return -1;
  }
  s.volume_open = false;
  if (sw.w.rewritten > 0) {
    const std::string t = std::string(" Число повтоpно записанных блоков - "_cpv) + std::to_string(sw.w.rewritten) + " ";
    error_box(kOpTo, t.c_str());
  }
  if (!complete) {
    error_box(kOpTo, " Набор сохранения записан не полностью "_cp);
    return -1;
  }
  return 1;
}

int ss_init_tape(VmsSaveSet& s) { return write_empty_volume(s, "PC", " Инициализация МЛ "_cp); }
