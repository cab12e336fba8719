// KLEMB volumes: one tape file of 8192-byte records, sixteen 512-byte blocks each, with no
// header. Blocks 1 to 23 are the catalogue (21 entries of 24 bytes in each block, the layout of
// a backup catalogue entry, sizes and starts signed); a file's data are `size` blocks from its
// start block, in the same numbering. Block 0 is never read.
//
// Files are visited in the order of their start blocks (StartBlockList), so the tape moves
// forward as far as possible.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dravin/backup/backup_catalog.h"
#include "dravin/backup/backup_transfer.h"

inline constexpr int kKlembCatalogBlocks = 23;
inline constexpr int kKlembMaxEntries = kKlembCatalogBlocks * kBackupEntriesPerBlock;  // 483
inline constexpr int kKlembCatalogRecords = 2;

// Reads the catalogue of the volume at whose first record the tape stands into `cat` (its
// capacity bounds the count). Only the bytes read are looked at. The count, or -1 after the
// error box " Чтение каталога ": a failed read, or a tape mark before the second record.
int klemb_catalog_read(BackupCatalog& cat);
// Takes the entries of one catalogue block: every slot whose Name1 does not begin with 0, whose
// length is above 0 and whose blocks lie within 0..32767. The number taken.
int klemb_catalog_sector(BackupCatalog& cat, const std::uint8_t* block);

// The chosen files in ascending order of start block; equal starts keep the order of
// insertion.
struct StartBlockList {
  struct Node {
    std::int16_t file_index = 0;
    std::int16_t start = 0;
    std::int16_t next = -1;
  };
  int capacity = kKlembMaxEntries;
  int head = 0;
  int tail = 0;
  int count = 0;
  std::unique_ptr<Node[]> nodes;
};

struct StartBlockIter {
  const StartBlockList* list = nullptr;
  int current = -1;
};

// Allocates the nodes and empties the list. 1, or -1 when memory runs out.
int start_list_alloc(StartBlockList& list, int capacity = kKlembMaxEntries);
void start_list_reset(StartBlockList& list);
// Inserts one node in order. -1 (nothing changed) when the list is full.
int start_list_insert(StartBlockList& list, int file_index, int start);
void start_list_iter_init(StartBlockIter& it, const StartBlockList& list);
bool start_list_has_next(const StartBlockIter& it);
// The current node's file index; the iterator moves on.
int start_list_next(StartBlockIter& it);

// The passes over the marked entries (mark 0) of a volume, in start-block order: copied to
// `target_dir`, or checksummed (`on_sum` gets each entry's index and sum, `total` their sum).
// The first -1 ends the pass; 1 when every marked entry was done.
int klemb_copy_selected(BackupTransfer& t, StartBlockList& order, const std::uint16_t* marks,
                        const std::vector<FileEntry>& entries, int count,
                        const std::string& target_dir);
int klemb_checksum_selected(BackupTransfer& t, StartBlockList& order, const std::uint16_t* marks,
                            const std::vector<FileEntry>& entries, int count,
                            const std::function<void(int, std::uint16_t)>& on_sum,
                            std::uint16_t& total);
