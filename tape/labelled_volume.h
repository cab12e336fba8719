// Labelled volumes as the VMS-side tools write and read them, on top of the 80-byte labels
// (tape/labels.h): a file's header and trailer label groups, the walk to the end of the recorded
// files, and the empty volume.
//
// Layout written: VOL1, then per file: HDR1 HDR2 [HDR3] TM data TM EOF1 EOF2 [EOF3] TM; after
// the last file two more tape marks. The empty volume: VOL1 HDR1 HDR2 TM TM EOF1 EOF2 TM TM
// (HDR1 with a file identifier of seven blanks, sequence 0, block count 0; HDR2 format 'F',
// lengths 0).
// Reading takes each label group up to its tape mark and names the labels by their first four
// bytes: HDR1 is required in a header group, HDR3, HDR4 and further labels (HDR5-9, user labels)
// may or may not be there. An HDR1 with sequence 0, or a tape mark where HDR1 should be, ends
// the recorded files.
//
// Results: 1 for success, 0 where noted, -1 for failure; by the time -1 comes back the failure
// has been shown through the program's error routine (tape/error_routine.h).
#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "platform/dos/clock.h"
#include "platform/machine/machine.h"
#include "tape/labels.h"
#include "tape/mt_driver.h"

// The drive and buffer a program's label operations go through, and what they leave behind.
struct LabelledVolume {
  const pc::DmaBuffer* buffer = nullptr;  // the program's tape buffer
  TapeDrive* drive = nullptr;
  int has_label4 = 1;  // of the file whose header group was read last
  // Set once a file has been begun on the tape and the closing tape marks are not yet written.
  bool volume_open = false;
  // The clock the creation dates come from.
  std::function<dos::DateTime()> clock = [] { return dos::local_now(); };
};

void labelled_volume_init(LabelledVolume& volume, const pc::DmaBuffer& buffer, TapeDrive& drive);

// One label group as read: the labels named by their first four bytes.
struct LabelGroup {
  TapeLabel label1, label2, label3, label4;
  bool has1 = false, has2 = false, has3 = false, has4 = false;
};

// Reads the label group of one file's header ("HDR") or trailer ("EOF"), up to and including
// the tape mark that ends it. 1 read; 0 the end of the recorded files (a tape mark first, or an
// HDR1 with sequence 0, which is left read: the tape stands behind it); -1 failure.
int read_label_group(LabelledVolume& volume, std::string_view prefix, LabelGroup& group);

// Passes the rest of the tape file (command 17, count 1); -1 after " Файлы МЛ ".
int skip_past_tape_mark(LabelledVolume& volume);

// Reads VOL1 and every file's label groups, and stands where the next file goes: behind the
// last file's trailer, over the closing tape mark or over the empty volume's HDR1. `sequence`
// gets the next file's number; the HDR1 file identifiers read go into `names` when it is given.
// A last file without its trailer is reported under `operation`. 1 or -1.
int find_end_of_volume(LabelledVolume& volume, int& sequence, std::set<std::string>* names = nullptr,
                       const char* operation = nullptr);

// Writes `count` tape marks; a failure is reported under `operation`. 1 or -1.
int write_tape_marks(LabelledVolume& volume, int count, const char* operation);

// The labels of one file written to tape.
struct FileLabels {
  std::string file_id;        // HDR1 file identifier (upper-cased when written)
  std::string file_set = "PC";
  int sequence = 1;
  char record_format = 'F';
  int block_length = 0;
  int record_length = 0;
  char carriage_control = 'M';
  bool label3 = true;         // HDR3/EOF3 written
};

// HDR1 (block count 0) HDR2 [HDR3] and a tape mark; sets volume_open. 1 or -1.
int write_header_group(LabelledVolume& volume, const FileLabels& file, const char* operation);
// A tape mark, EOF1 (with the block count) EOF2 [EOF3] and a tape mark. 1 or -1.
int write_trailer_group(LabelledVolume& volume, const FileLabels& file, long block_count,
                        const char* operation);
// After a tape failure inside a file: the two closing tape marks are tried (their failure is
// not shown again) and the volume counts as closed.
void close_volume_after_failure(LabelledVolume& volume);
// After a failure in the header group of file `sequence` (as find_end_of_volume gave it): from
// the load point, past VOL1 and the files before it, the volume's closing tape marks go where
// that file was to begin, over whatever of its header reached the tape (a tape written by the
// layout above then reads as before). The volume counts as closed.
// `closing_marks` are the marks the program ends a volume with behind the last trailer group's own
// tape mark, so that the volume is left as that program writes it.
// 1, or the driver's error (not shown).
int close_volume_at_file(LabelledVolume& volume, int sequence, int closing_marks = 1);
// The closing tape marks (kClosingMarks of them, behind the last trailer group's own mark) when a
// file was begun; nothing otherwise. 1 or -1.
inline constexpr int kClosingMarks = 2;
int close_volume(LabelledVolume& volume, const char* operation);

// Writes the empty volume with the given volume identifier. 1 or -1.
int write_empty_volume(LabelledVolume& volume, std::string_view volume_id, const char* operation);
