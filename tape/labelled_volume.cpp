/*
 * Reads and writes the label groups around the files of a tape and finds the place for the next
 * file. Reading goes through find_end_of_volume, which passes header group, data and trailer group
 * in turn; writing is a header group, the caller's data blocks, a trailer group and at last the
 * closing marks. The calls depend on where the previous one left the tape, except
 * close_volume_at_file, which counts from the load point. Labels pass through the program's one
 * tape buffer and overwrite what stands at its start.
 */
#include "tape/labelled_volume.h"

#include "platform/console/cp866.h"
#include "tape/error_routine.h"

namespace {

// Both pointers are dereferenced here, so labelled_volume_init has to come before any label
// operation.
void init_label(LabelledVolume& volume, TapeLabel& l, int kind) {
  tape_label_init(l, *volume.drive, *volume.buffer, kind);
}

// Writes the label built by `build` with the given kind; 1 or -1.
template <typename Build>
int put_label(LabelledVolume& volume, int kind, Build build) {
  TapeLabel l;
  init_label(volume, l, kind);
  build(l);
  return tape_label_write(l);
}

}  // namespace

// The clock is left alone, so one that the caller has set survives.
void labelled_volume_init(LabelledVolume& volume, const pc::DmaBuffer& buffer, TapeDrive& drive) {
  volume.buffer = &buffer;
  volume.drive = &drive;
  volume.has_label4 = 1;
  volume.volume_open = false;
}

// One scratch label does the reading and its image is copied into the matching slot. Slots without
// a label stay blank, and their number fields then read as 0.
int read_label_group(LabelledVolume& volume, std::string_view prefix, LabelGroup& group) {
  group = LabelGroup{};
  init_label(volume, group.label1, LABEL_FILE1);
  init_label(volume, group.label2, LABEL_FILE2);
  init_label(volume, group.label3, LABEL_FILE3);
  init_label(volume, group.label4, LABEL_FILE4);
  const bool header = prefix == "HDR";
  TapeLabel l;
  // Kind 1 for the first read and kind 4 for the later ones make a tape mark come back as
  // LABEL_TAPE_MARK instead of a reported failure.
  init_label(volume, l, LABEL_FILE1);
  int r = tape_label_read(l);
  if (r == LABEL_TAPE_MARK) return 0;
  if (r < 0) return -1;
  if (header && tape_label_id(l) != "HDR1") {
    error_box(" Чтение заголовка "_cp, " Нет метки HDR1 "_cp);
    return -1;
  }
  // A group holds at most HDR1-HDR9 and nine user labels; more is not a label group.
  for (int n = 0; n < 24; ++n) {
    // Labels with another prefix, such as UHL1, are passed over but still count. The pass with n =
    // 23 can still meet the tape mark, so 24 labels are accepted and a 25th leads to the message
    // below.
    const std::string_view id = tape_label_id(l);
    if (id.substr(0, 3) == prefix) {
      // Only the image is copied, so the slot keeps its own kind; a repeated label replaces the
      // earlier one.
      switch (id[3]) {
        case '1': group.label1.image = l.image, group.has1 = true; break;
        case '2': group.label2.image = l.image, group.has2 = true; break;
        case '3': group.label3.image = l.image, group.has3 = true; break;
        case '4': group.label4.image = l.image, group.has4 = true; break;
        default: break;
      }
    }
    // Tested after the copy, so label1 holds this HDR1 although the result is 0.
    if (header && n == 0 && tape_label_file_seq(l) == 0) return 0;
    init_label(volume, l, LABEL_FILE4);
    r = tape_label_read(l);
    if (r == LABEL_TAPE_MARK) {
      volume.has_label4 = group.has4 ? 1 : 0;
      return 1;
    }
    if (r < 0) return -1;
  }
  error_box(" Чтение заголовка "_cp, " EOF вместо метки файла "_cp);
  return -1;
}

int skip_past_tape_mark(LabelledVolume& volume) {
  const int r = mt_command(*volume.drive, MT_CMD_SKIP_FILES_FWD, 1);
  if (r < 0) {
    error_box(" Файлы МЛ "_cp, mt_error_text(*volume.drive, r));
    return -1;
  }
  return 1;
}

int find_end_of_volume(LabelledVolume& volume, int& sequence, std::set<std::string>* names,
                       const char* operation) {
  // The next file's number: 1 on an empty volume, 3 after two complete files.
  sequence = 1;
  TapeLabel vol;
  init_label(volume, vol, LABEL_VOLUME);
  if (tape_label_read(vol) < 0) return -1;
  for (;;) {
    LabelGroup h;
    const int r = read_label_group(volume, "HDR", h);
    if (r < 0) return -1;
    if (r == 0) {
      // Back over the tape mark or the empty volume's HDR1: the next file goes there.
      const int back = mt_command(*volume.drive, MT_CMD_SPACE_REV, 1);
      if (back < 0 && back != MT_ERR_EOF) {  // passing the tape mark is reported as such
        error_box(" Файлы МЛ "_cp, mt_error_text(*volume.drive, back));
        return -1;
      }
      return 1;
    }
    if (names) names->insert(tape_label_file_name(h.label1));
    // The header group was read with its tape mark, so the next mark is the one that ends the
    // data.
    if (skip_past_tape_mark(volume) < 0) return -1;
    LabelGroup e;
    const int t = read_label_group(volume, "EOF", e);
    if (t < 0) return -1;
    // For "EOF" a 0 can only mean a tape mark where EOF1 was due, since the sequence test applies
    // to headers alone.
    if (t == 0) {
      error_box(operation ? operation : " Копирование на МЛ "_cp, " Последний файл МЛ не закрыт метками EOF "_cp);
      return -1;
    }
    ++sequence;
  }
}

int write_tape_marks(LabelledVolume& volume, int count, const char* operation) {
  const int r = mt_command(*volume.drive, MT_CMD_WRITE_TM, count);
  if (r < 0) {
    error_box(operation, mt_error_text(*volume.drive, r));
    return -1;
  }
  return 1;
}

namespace {

// The labels of one group; the header's block count is 0.
bool put_group(LabelledVolume& volume, const char* id, const FileLabels& f, long blocks) {
  const dos::DateTime now = volume.clock();
  // The && chain stops at the first label that fails, and a group without label 3 counts as
  // complete after label 2.
  return put_label(volume, LABEL_FILE1, [&](TapeLabel& l) {
           tape_label_build_file1(l, id, f.file_id, f.file_set, f.sequence, blocks, now);
         }) > 0 &&
         put_label(volume, LABEL_FILE2, [&](TapeLabel& l) {
           tape_label_build_file2(l, id, f.record_format, f.block_length, f.record_length,
                                  f.carriage_control);
         }) > 0 &&
         (!f.label3 || put_label(volume, LABEL_FILE3, [&](TapeLabel& l) { tape_label_build_file3(l, id); }) > 0);
}

}  // namespace

int write_header_group(LabelledVolume& volume, const FileLabels& file, const char* operation) {
  // Set before the first label goes out, so that a header group that fails halfway still counts as
  // an open volume.
  volume.volume_open = true;
  if (!put_group(volume, "HDR", file, 0)) return -1;
  return write_tape_marks(volume, 1, operation);
}

int write_trailer_group(LabelledVolume& volume, const FileLabels& file, long block_count,
                        const char* operation) {
  // This mark ends the data and must precede the labels: the walk skips exactly one mark to get
  // from the data to EOF1.
  if (write_tape_marks(volume, 1, operation) < 0) return -1;
  if (!put_group(volume, "EOF", file, block_count)) return -1;
  return write_tape_marks(volume, 1, operation);
}

void close_volume_after_failure(LabelledVolume& volume) {
  mt_command(*volume.drive, MT_CMD_WRITE_TM, 2);
  // A later close_volume then returns 1 without writing.
  volume.volume_open = false;
}

// With sequence 3, 3 * 2 = 6 tape files are passed, and the default single closing mark makes two
// together with the trailer's own. With sequence 1 no trailer mark precedes, so both are written
// here.
int close_volume_at_file(LabelledVolume& volume, int sequence, int closing_marks) {
  volume.volume_open = false;
  // Every file is three tape files: its header group, its data, its trailer group. Behind the
  // last trailer's tape mark the closing marks end the volume; behind VOL1 two.
  return mt_end_tape_behind(*volume.drive, 1, 3 * (sequence - 1), sequence > 1 ? closing_marks : 2);
}

int close_volume(LabelledVolume& volume, const char* operation) {
  if (!volume.volume_open) return 1;
  // Cleared before the write, so a failed close is not tried again by a later call.
  volume.volume_open = false;
  return write_tape_marks(volume, kClosingMarks, operation);
}

int write_empty_volume(LabelledVolume& volume, std::string_view volume_id, const char* operation) {
  // Taken once, so HDR1 and EOF1 carry the same date.
  const dos::DateTime now = volume.clock();
  const auto file1 = [&](const char* id) {
    return put_label(volume, LABEL_FILE1, [&](TapeLabel& l) {
      // Sequence 0 makes read_label_group report the end of the files at this HDR1;
      // find_end_of_volume then steps back over it, and the first real file is written from there.
      tape_label_build_file1(l, id, "       ", "PC", 0, 0, now);
    });
  };
  const auto file2 = [&](const char* id) {
    return put_label(volume, LABEL_FILE2, [&](TapeLabel& l) { tape_label_build_file2(l, id, 'F', 0, 0, 'M'); });
  };
  if (put_label(volume, LABEL_VOLUME, [&](TapeLabel& l) { tape_label_build_vol1(l, volume_id); }) < 0)
    return -1;
  if (file1("HDR") < 0 || file2("HDR") < 0) return -1;
  if (write_tape_marks(volume, 2, operation) < 0) return -1;
  if (file1("EOF") < 0 || file2("EOF") < 0) return -1;
  return write_tape_marks(volume, 2, operation);
}
