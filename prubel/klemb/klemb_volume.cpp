/*
 * Reads a volume's catalogue from tape and runs copy and checksum passes over the chosen files.
 * Reading fills the catalogue record by record, filtering out unusable slots. Each pass rebuilds a
 * linked list sorted by start block from the marks, then walks it with an iterator and hands the
 * files to the transfer one at a time. The list's nodes must be allocated before a pass begins.
 */
#include "prubel/klemb/klemb_volume.h"

#include <cstring>
#include <new>

#include "lador/checksum.h"
#include "platform/console/cp866.h"
#include "tape/error_routine.h"

namespace {

std::int16_t le16s(const std::uint8_t* p) {
  // The bytes are joined unsigned and then reinterpreted, so 0xFF 0xFF gives -1. Values from
  // 0x8000 up turn negative, which the slot check relies on to refuse them.
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | p[1] << 8));
}

// Reads catalogue record `r` and takes blocks `first` to `last` of it; the bytes behind what
// was read are zeroed, so no stale block is ever taken. 1 or -1.
int read_catalog_record(BackupCatalog& cat, int first, int last) {
  const int n = mt_read_block(*cat.drive, cat.buffer->far(), kBackupRecordSize);
  // Zero means a tape mark came where a record was due; a negative value is an error code for
  // mt_error_text.
  if (n <= 0) {
    error_box(" Чтение каталога "_cp,
              n == 0 ? " Неожиданный конец каталога "_cp : mt_error_text(*cat.drive, n));
    return -1;
  }
  std::memset(cat.buffer->data() + n, 0, static_cast<std::size_t>(kBackupRecordSize - n));
  ++cat.records_read;
  cat.last_record_bytes = n;
  // A block that was read in part is still taken: with n = 1000, block 1 starts at 512 and is
  // decoded, block 2 at 1024 is not. The zero fill makes the slots behind the data look empty.
  for (int b = first; b <= last && b * kBackupBlockSize < n; ++b)
    klemb_catalog_sector(cat, cat.buffer->data() + b * kBackupBlockSize);
  return 1;
}

// The marked entries into the order list by their start blocks.
void order_selected(StartBlockList& order, const std::uint16_t* marks,
                    const std::vector<FileEntry>& entries, int count) {
  start_list_reset(order);
  for (int i = 0; i < count; ++i)
    if (marks[i] == 0) start_list_insert(order, i, entries[static_cast<std::size_t>(i)].start_block);
}

}  // namespace

int klemb_catalog_sector(BackupCatalog& cat, const std::uint8_t* block) {
  int taken = 0;
  for (int slot = 0; slot < kBackupEntriesPerBlock; ++slot) {
    const std::uint8_t* p = block + slot * kBackupEntrySize;
    const int length = le16s(p);
    const int start = le16s(p + 2);
    // The sum is done in int and cannot wrap. Start 32760 with length 8 ends at 32767 and is
    // taken; length 9 ends at 32768 and is skipped.
    if (p[4] == 0 || length <= 0 || start < 0 || start + length - 1 > 32767) continue;
    if (cat.count >= cat.capacity) {
      // Set when a usable slot finds the catalogue full, so a catalogue that fits exactly is not
      // reported as cut.
      cat.truncated = true;
      break;
    }
    backup_catalog_add_entry(cat, backup_entry_decode(p));
    cat.total_bytes += static_cast<std::uint32_t>(length) * kBackupBlockSize;
    ++taken;
  }
  return taken;
}

int klemb_catalog_read(BackupCatalog& cat) {
  backup_catalog_clear(cat);
  if (read_catalog_record(cat, 1, kBackupBlocksPerRecord - 1) < 0) return -1;
  // Blocks 16 to 23 of the volume are blocks 0 to 7 of the second record, hence 23 - 16 = 7 as the
  // last one.
  if (read_catalog_record(cat, 0, kKlembCatalogBlocks - kBackupBlocksPerRecord) < 0) return -1;
  return cat.count;
}

// --- StartBlockList ---

int start_list_alloc(StartBlockList& list, int capacity) {
  // With nothrow a failed allocation gives null, which becomes the -1 below instead of an
  // exception.
  list.nodes.reset(new (std::nothrow) StartBlockList::Node[static_cast<std::size_t>(capacity)]);
  if (!list.nodes) return -1;
  list.capacity = capacity;
  start_list_reset(list);
  return 1;
}

// The nodes stay allocated; later insertions overwrite them from slot 0. Head and tail at 0
// already fit the first node to come.
void start_list_reset(StartBlockList& list) {
  list.count = 0;
  list.head = 0;
  list.tail = 0;
}

// Nodes are stored in order of arrival and never move; only the links are sorted. Starts 30, 10,
// 20 fill slots 0, 1, 2, and the walk from head 1 goes 1, 2, 0, with the tail at 0.
int start_list_insert(StartBlockList& list, int file_index, int start) {
  const int m = list.count;
  if (m >= list.capacity) return -1;
  StartBlockList::Node node{static_cast<std::int16_t>(file_index), static_cast<std::int16_t>(start), -1};
  StartBlockList::Node* nodes = list.nodes.get();
  if (m > 0) {
    int prev = -1;
    int at = list.head;
    // Passing equal starts as well puts the new node behind them, which keeps their order of
    // insertion.
    while (at != -1 && nodes[static_cast<std::size_t>(at)].start <= start) {
      prev = at;
      at = nodes[static_cast<std::size_t>(at)].next;
    }
    node.next = static_cast<std::int16_t>(at);
    if (prev == -1) list.head = m;
    else nodes[static_cast<std::size_t>(prev)].next = static_cast<std::int16_t>(m);
    if (at == -1) list.tail = m;
  }
  nodes[static_cast<std::size_t>(m)] = node;
  list.count = m + 1;
  return 1;
}

void start_list_iter_init(StartBlockIter& it, const StartBlockList& list) {
  it.list = &list;
  // An empty list has head 0, not -1, so the count decides.
  it.current = list.count > 0 ? list.head : -1;
}

bool start_list_has_next(const StartBlockIter& it) {
  return it.list != nullptr && it.list->count != 0 && it.current != -1;
}

// Call it only after start_list_has_next() returned true: at the end current is -1, which is no
// valid index.
int start_list_next(StartBlockIter& it) {
  const StartBlockList::Node& n = it.list->nodes[static_cast<std::size_t>(it.current)];
  it.current = n.next;
  return n.file_index;
}

// --- Passes ---

int klemb_copy_selected(BackupTransfer& t, StartBlockList& order, const std::uint16_t* marks,
                        const std::vector<FileEntry>& entries, int count,
                        const std::string& target_dir) {
  order_selected(order, marks, entries, count);
  StartBlockIter it;
  // The loop has no step of its own, as start_list_next() in the body moves the iterator on.
  for (start_list_iter_init(it, order); start_list_has_next(it);) {
    const FileEntry& e = entries[static_cast<std::size_t>(start_list_next(it))];
    if (copy_file_to_dos(t, e, target_dir, backup_entry_pc_name(e.name1, e.name2)) < 0) return -1;
  }
  return 1;
}

int klemb_checksum_selected(BackupTransfer& t, StartBlockList& order, const std::uint16_t* marks,
                            const std::vector<FileEntry>& entries, int count,
                            const std::function<void(int, std::uint16_t)>& on_sum,
                            std::uint16_t& total) {
  // Cleared first, so after a failure the total holds the sums of the files finished before it.
  total = 0;
  order_selected(order, marks, entries, count);
  StartBlockIter it;
  for (start_list_iter_init(it, order); start_list_has_next(it);) {
    const int i = start_list_next(it);
    std::uint16_t sum = 0;
    if (file_checksum(t, entries[static_cast<std::size_t>(i)], sum) < 0) return -1;
    if (on_sum) on_sum(i, sum);
    checksum_add(total, sum);
  }
  return 1;
}
