/*
 * Translates between the bytes of save-set records and the structures of the header. For reading,
 * RecordWalk steps through a block's records, and parse_attributes splits a record's data into a
 * list from which parse_summary and parse_file_record pick the codes they know. For writing, the
 * build functions append attributes in a fixed order and fill with zeros, which the parser takes
 * as the end. Record data and attribute values point into the caller's buffer, so that buffer must
 * outlive them; the parsed summary and file structures hold their own copies.
 */
#include "orsel/backup/records.h"

#include <algorithm>

namespace vmsbackup {

namespace {

// The two 16-bit words are swapped, but each is little-endian inside: 0x00012345 is stored as 01
// 00 45 23.
std::uint32_t get32_high_first(const std::uint8_t* p) {
  return std::uint32_t{get16(p)} << 16 | get16(p + 2);
}
void put32_high_first(std::uint8_t* p, std::uint32_t v) {
  put16(p, static_cast<std::uint16_t>(v >> 16));
  put16(p + 2, static_cast<std::uint16_t>(v));
}

void append16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// The head has 16 bits for the length, so a value may have at most 65535 bytes. It must not lie
// inside `out`, which can move as it grows.
void append_attr(std::vector<std::uint8_t>& out, std::uint16_t code, const void* value,
                 std::size_t length) {
  append16(out, static_cast<std::uint16_t>(length));
  append16(out, code);
  const auto* v = static_cast<const std::uint8_t*>(value);
  out.insert(out.end(), v, v + length);
}

// A text attribute filled to even length with one blank.
void append_text_attr(std::vector<std::uint8_t>& out, std::uint16_t code, std::string_view text) {
  // The blank counts in the stored length: "ABC" goes out with length 4.
  std::string v(text);
  if (v.size() % 2 != 0) v += ' ';
  append_attr(out, code, v.data(), v.size());
}

// Adds at most 15 zeros. Parsing ends there either on a zero head or because fewer than four bytes
// remain.
void pad16(std::vector<std::uint8_t>& out) {
  while (out.size() % 16 != 0) out.push_back(0);
}

}  // namespace

bool RecordWalk::next(RecordHeader& header, const std::uint8_t*& data) {
  // Fewer than 16 bytes left is a normal end, not an error. Once error_ is set, further calls keep
  // returning false.
  if (error_ || pos_ + kRecordHeaderSize > length_) return false;
  const std::uint8_t* h = block_ + pos_;
  header.size = get16(h);
  header.type = get16(h + 2);
  header.flags = get32(h + 4);
  header.vbn = get32(h + 8);
  // The header is already filled in at this point, but `data` is not set, so neither may be used
  // after a false return.
  if (pos_ + kRecordHeaderSize + header.size > length_) {
    error_ = true;
    return false;
  }
  data = h + kRecordHeaderSize;
  // Even a record with no data moves on by 16 bytes, so the walk ends.
  pos_ += kRecordHeaderSize + header.size;
  return true;
}

// Needs 16 writable bytes at `at`. The flags stay zero, and `vbn` is ignored for types other than
// REC_VBN.
void put_record_header(std::uint8_t* at, std::uint16_t size, std::uint16_t type, std::uint32_t vbn) {
  std::fill(at, at + kRecordHeaderSize, std::uint8_t{0});
  put16(at, size);
  put16(at + 2, type);
  if (type == REC_VBN) put32(at + 8, vbn);
}

// The structure level in the first two bytes is skipped without a check. Data too short to hold it
// gives an empty list, not nullopt, and a tail of one to three bytes is ignored.
std::optional<std::vector<Attribute>> parse_attributes(const std::uint8_t* data, std::size_t size) {
  std::vector<Attribute> out;
  std::size_t pos = 2;
  if (size < 2) return out;
  while (pos + 4 <= size) {
    const std::uint16_t length = get16(data + pos);
    const std::uint16_t code = get16(data + pos + 2);
    // A zero head is the zero fill at the end of the record.
    if (length == 0 && code == 0) break;
    // Checked before the attribute is stored, so a listed value lies wholly inside the record.
    if (pos + 4 + length > size) return std::nullopt;
    out.push_back({code, data + pos + 4, length});
    pos += 4 + std::size_t{length};
  }
  return out;
}

RecordAttributes decode_record_attributes(const std::uint8_t* value, std::size_t length) {
  RecordAttributes a;
  // A short value leaves the remaining bytes zero and a long one is cut at 32. The fields are then
  // read from this copy, so no read passes the end of `value`.
  std::copy_n(value, std::min<std::size_t>(length, 32), a.raw.begin());
  const std::uint8_t* r = a.raw.data();
  a.rtype = r[0];
  a.rattrib = r[1];
  a.rsize = get16(r + 2);
  a.hiblk = get32_high_first(r + 4);
  a.efblk = get32_high_first(r + 8);
  a.ffbyte = get16(r + 12);
  a.bktsize = r[14];
  a.vfcsize = r[15];
  a.maxrec = get16(r + 16);
  return a;
}

std::array<std::uint8_t, 32> encode_record_attributes(const RecordAttributes& a) {
  // Starting from `raw` carries bytes 18-31 through unchanged; the named fields overwrite the
  // rest.
  std::array<std::uint8_t, 32> out = a.raw;
  std::uint8_t* r = out.data();
  r[0] = a.rtype;
  r[1] = a.rattrib;
  put16(r + 2, a.rsize);
  put32_high_first(r + 4, a.hiblk);
  put32_high_first(r + 8, a.efblk);
  put16(r + 12, a.ffbyte);
  r[14] = a.bktsize;
  r[15] = a.vfcsize;
  put16(r + 16, a.maxrec);
  return out;
}

std::uint64_t file_size(const RecordAttributes& a) {
  // End-of-file block 0 has no block before it, and the formula below would wrap.
  if (a.efblk == 0) return a.ffbyte;
  return (std::uint64_t{a.efblk} - 1) * 512 + a.ffbyte;
}

// 1000 bytes give block 2, byte 488, and file_size returns 512 + 488. An exact multiple points at
// the start of the next block: 1024 gives block 3, byte 0.
void set_file_size(RecordAttributes& a, std::uint64_t size) {
  a.efblk = static_cast<std::uint32_t>(size / 512 + 1);
  a.ffbyte = static_cast<std::uint16_t>(size % 512);
}

// 1537 bytes use 4 blocks and are allocated 6; an empty file gets 0 for both.
std::uint64_t used_blocks(std::uint64_t size) { return (size + 511) / 512; }
std::uint64_t allocated_blocks(std::uint64_t size) { return (used_blocks(size) + 2) / 3 * 3; }

RecordLayout record_layout(const RecordAttributes& a) {
  switch (a.format()) {
    case RFM_VAR: return RecordLayout::variable;
    case RFM_VFC: return RecordLayout::vfc;
    case RFM_STM:
    case RFM_STMLF:
    case RFM_STMCR: return RecordLayout::stream;
    // A record size of 0 gives no place to put line ends, so such a file stays raw.
    case RFM_FIX: return (a.rattrib & RAT_CR) && a.rsize > 0 ? RecordLayout::fixed_lines : RecordLayout::raw;
    default: return RecordLayout::raw;
  }
}

RecordAttributes text_file_attributes(std::uint64_t size, std::uint16_t longest) {
  RecordAttributes a;
  a.rtype = RFM_VAR;
  a.rattrib = RAT_CR;
  a.rsize = longest;
  a.maxrec = longest;
  a.hiblk = static_cast<std::uint32_t>(allocated_blocks(size));
  set_file_size(a, size);
  return a;
}

// With no carriage control set, record_layout answers raw for these attributes, so the bytes come
// back without added line ends.
RecordAttributes binary_file_attributes(std::uint64_t size) {
  RecordAttributes a;
  a.rtype = RFM_FIX;
  a.rattrib = 0;
  a.rsize = 512;
  a.maxrec = 512;
  a.hiblk = static_cast<std::uint32_t>(allocated_blocks(size));
  set_file_size(a, size);
  return a;
}

// Unknown codes are skipped, and a repeated text code keeps its last value. Texts keep any fill
// blank.
std::optional<SummaryInfo> parse_summary(const std::uint8_t* data, std::size_t size) {
  const auto attrs = parse_attributes(data, size);
  if (!attrs) return std::nullopt;
  SummaryInfo s;
  for (const Attribute& at : *attrs) {
    switch (at.code) {
      case BSA_SSNAME: s.set_name = at.text(); break;
      case BSA_COMMAND: s.command = at.text(); break;
      case BSA_USERNAME: s.user = at.text(); break;
      case BSA_SYSVER: s.os_version = at.text(); break;
      case BSA_DRIVEID: s.device = at.text(); break;
      case BSA_BACKVER: s.backup_version = at.text(); break;
      case BSA_DATE:
        if (at.length >= 8) s.date = get64(at.value);
        break;
      case BSA_BLOCKSIZE:
        // Both widths are accepted; a value under two bytes counts as absent.
        if (at.length >= 4) s.block_size = get32(at.value);
        else if (at.length >= 2) s.block_size = get16(at.value);
        s.has_block_size = at.length >= 2;
        break;
      case BSA_XORSIZE:
        if (at.length >= 2) s.group_size = get16(at.value);
        s.has_group_size = at.length >= 2;
        break;
      default: break;
    }
  }
  return s;
}

std::vector<std::uint8_t> build_summary(std::string_view set_name, std::string_view command,
                                        std::uint64_t date, std::uint32_t block_size,
                                        std::uint16_t group_size) {
  std::vector<std::uint8_t> out;
  append16(out, kStructureLevel);
  append_text_attr(out, BSA_SSNAME, set_name);
  append_text_attr(out, BSA_COMMAND, command);
  std::uint8_t v[8];
  // `v` is reused for each number, which works because append_attr copies the bytes before the
  // next put.
  put64(v, date);
  append_attr(out, BSA_DATE, v, 8);
  append_attr(out, BSA_BACKVER, "V1.0", 4);
  put32(v, block_size);
  append_attr(out, BSA_BLOCKSIZE, v, 4);
  put16(v, group_size);
  append_attr(out, BSA_XORSIZE, v, 2);
  pad16(out);
  return out;
}

std::optional<FileInfo> parse_file_record(const std::uint8_t* data, std::size_t size) {
  const auto attrs = parse_attributes(data, size);
  if (!attrs) return std::nullopt;
  FileInfo f;
  bool has_name = false;
  for (const Attribute& at : *attrs) {
    switch (at.code) {
      case BSA_FILENAME:
        // The limit applies to the stored length, before trailing fill is removed.
        if (at.length == 0 || at.length > 255) return std::nullopt;
        f.name = at.text();
        has_name = true;
        break;
      case BSA_RECATTR:
        f.attrs = decode_record_attributes(at.value, at.length);
        f.has_attrs = true;
        break;
      case BSA_CREDATE:
        if (at.length >= 8) f.created = get64(at.value);
        break;
      default: break;
    }
  }
  if (!has_name) return std::nullopt;
  // A trailing NUL or blank fill is not part of the name.
  while (!f.name.empty() && (f.name.back() == '\0' || f.name.back() == ' ')) f.name.pop_back();
  // A name made only of fill is refused like a missing one.
  if (f.name.empty()) return std::nullopt;
  f.size = f.has_attrs ? file_size(f.attrs) : 0;
  return f;
}

std::vector<std::uint8_t> build_file_record(std::string_view vms_name, std::uint16_t file_number,
                                            const RecordAttributes& attrs, std::uint64_t created) {
  std::vector<std::uint8_t> out;
  append16(out, kStructureLevel);
  // Unlike the summary texts, the name gets no blank fill, so the attributes after it may start at
  // an odd offset.
  append_attr(out, BSA_FILENAME, vms_name.data(), vms_name.size());
  std::uint8_t fid[6];
  put16(fid, file_number);
  put16(fid + 2, 1);
  put16(fid + 4, 1);
  append_attr(out, BSA_FID, fid, 6);
  std::uint8_t v[8];
  // The allocation is plain little-endian here, while the same number inside BSA_RECATTR has its
  // high word first.
  put32(v, attrs.hiblk);
  append_attr(out, BSA_FILESIZE, v, 4);
  const auto ra = encode_record_attributes(attrs);
  append_attr(out, BSA_RECATTR, ra.data(), ra.size());
  put64(v, created);
  append_attr(out, BSA_CREDATE, v, 8);
  pad16(out);
  return out;
}

}  // namespace vmsbackup
