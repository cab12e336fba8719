#include "tape/mt_driver.h"

#include <algorithm>
#include <cstdint>

#include "platform/console/cp866.h"
#include "platform/input/keyboard.h"
#include "tape/controller.h"

namespace {

using namespace tapectl;

constexpr int kEsc = 27;
constexpr int kPiece = 256;
// A controller that does not come ready after the reset of a close is given this long.
constexpr std::uint32_t kCloseReadyMs = 7000;

const char* const kMessages[16] = {
    "       Ошибка контроля      "_cp,  // -1
    "       Конец файла      "_cp,  // -2
    "       Конец ленты      "_cp,  // -3
    "       Плохая лента      "_cp,  // -4
    "       НМЛ не выбран     "_cp,  // -5
    "       Защита записи    "_cp,  // -6
    "  Найден неожидаемый маркер  "_cp,  // -7
    "       Аппаратная ошибка      "_cp,  // -8
    "       Программная ошибка     "_cp,  // -9
    "  Потеря данных при обмене с памятью  "_cp,  // -10
    "       Зона длинее      "_cp,  // -11
    "     Драйвер не загружен    "_cp,  // -12
    "       НМЛ в автономе       "_cp,  // -13
    "  Драйверу выдана неизвестная команда  "_cp,  // -14
    "     Интерфейс не обнаружен      "_cp,  // -15
    "    Прерывание по нажатию Esc   "_cp,  // -16
};

ExecParams params_of(const TapeDrive& drive, int code, int count) {
  ExecParams params;
  params.type_bits = static_cast<std::uint8_t>(drive.drive_type_bits);
  params.write_retries = drive.write_retries;
  params.read_retries = drive.read_retries;
  params.op_retries = drive.op_retries;
  params.rewrite_with_gap = drive.rewrite_with_gap == 1;
  params.timeout_ms = command_timeout_ms(code, count, 0);
  params.wait = WaitStyle::poll;
  return params;
}

bool esc_pressed() { return mt_poll_key() == kEsc; }

bool write_protected() { return (status_word() & kStWriteProtect) != 0; }

// Spaces in pieces of 256: the record counter holds 8 bits. A tape mark inside a whole piece
// does not end the space; the next piece starts behind it.
int space_in_pieces(TapeDrive& drive, int code, int count) {
  if (count <= 0) return 0;
  for (int piece = 0; piece < count / kPiece; ++piece) {
    const int result = mt_execute(drive, code, kPiece, pc::FarPtr{});
    if (esc_pressed()) return MT_ERR_ESC;
    if (result != 0 && result != MT_ERR_EOF) return result;
  }
  if (count % kPiece == 0) return 0;
  return mt_execute(drive, code, count % kPiece, pc::FarPtr{});
}

bool at_load_point() { return (status_word() & kStLoadPoint) != 0; }

// Passes count tape marks; the result is the total of data records passed (a count, never
// wrapped at 16 bits: a file of 65536 records or more is counted whole). Going back, the load
// point ends the skip with the total so far.
int skip_files(TapeDrive& drive, int count, bool back) {
  const int space = back ? MT_CMD_SPACE_REV : MT_CMD_SPACE_FWD;
  std::int64_t total = 0;
  const auto result_of = [&] { return static_cast<int>(std::min<std::int64_t>(total, INT32_MAX)); };
  for (int file = 0; file < count; ++file) {
    for (;;) {
      if (back && at_load_point()) return result_of();
      const int result = mt_execute(drive, space, kPiece, pc::FarPtr{});
      if (esc_pressed()) return MT_ERR_ESC;
      if (result == MT_ERR_EOF) {
        total += 255 - mt_execute(drive, MT_CMD_COUNT, 0, {});
        break;
      }
      if (result != 0) return result;
      if (back && at_load_point()) {
        // The piece stopped at the load point: the counter tells how far it went (it left a
        // place behind at least one record, so a counter of 0 means all 256).
        const int left = mt_execute(drive, MT_CMD_COUNT, 0, {});
        total += left == 0 ? kPiece : kPiece - left;
        return result_of();
      }
      total += kPiece;
    }
  }
  return result_of();
}

int write_record(TapeDrive& drive, int code, pc::FarPtr buffer, int length) {
  if (!dma_transfer_fits(length, buffer)) return MT_ERR_PROGRAM;
  if (write_protected()) return MT_ERR_WRITE_PROTECT;
  const int result = mt_execute(drive, code, length, buffer);
  if (esc_pressed()) return MT_ERR_ESC;
  return result;
}

}  // namespace

int mt_open(TapeDrive& drive, int type_index, int write_retries, int read_retries,
            int op_retries, int rewrite_with_gap) {
  drive.write_retries = static_cast<std::int16_t>(write_retries);
  drive.read_retries = static_cast<std::int16_t>(read_retries);
  drive.op_retries = static_cast<std::int16_t>(op_retries);
  drive.rewrite_with_gap = static_cast<std::int16_t>(rewrite_with_gap);
  drive.drive_type_bits =
      type_index >= 0 && type_index <= 3 ? static_cast<std::uint16_t>(type_index * 0x20) : 0;
  const int result = mt_command(drive, MT_CMD_OPEN, 0);
  if (result != 0) return result;
  return mt_command(drive, MT_CMD_REWIND, 0);
}

int mt_close(TapeDrive& drive) { return mt_command(drive, MT_CMD_CLOSE, 0); }

int mt_command(TapeDrive& drive, int code, int count) {
  switch (code) {
    case MT_CMD_WRITE_TM:
      if (write_protected()) return MT_ERR_WRITE_PROTECT;
      for (int i = 0; i < count; ++i) {
        const int result = mt_execute(drive, code, 1, pc::FarPtr{});
        if (result != 0) return result;
      }
      return 0;
    case MT_CMD_SPACE_FWD:
    case MT_CMD_SPACE_REV:
    case MT_CMD_19:
      return space_in_pieces(drive, code, count);
    case MT_CMD_REWIND:
    case MT_CMD_RESET:
    case MT_CMD_STATUS:
    case MT_CMD_OPEN:
    case MT_CMD_COUNT:
    case MT_CMD_CLOSE:
    case MT_CMD_DMA_RESIDUE:
      return mt_execute(drive, code, 0, pc::FarPtr{});
    case MT_CMD_SKIP_FILES_FWD:
    case MT_CMD_SKIP_FILES_REV:
      return skip_files(drive, count, code == MT_CMD_SKIP_FILES_REV);
    default:
      return MT_ERR_BAD_COMMAND;
  }
}

int mt_end_tape_behind(TapeDrive& drive, int leading, int files, int marks) {
  int r = mt_command(drive, MT_CMD_REWIND, 0);
  if (r >= 0 && leading > 0) r = mt_command(drive, MT_CMD_SPACE_FWD, leading);
  if (r >= 0 && files > 0) r = mt_command(drive, MT_CMD_SKIP_FILES_FWD, files);
  if (r >= 0) r = mt_command(drive, MT_CMD_WRITE_TM, marks);
  return r < 0 ? r : 1;
}

int mt_read_block(TapeDrive& drive, pc::FarPtr buffer, int size) {
  if (!dma_transfer_fits(size, buffer)) return MT_ERR_PROGRAM;
  const int result = mt_execute(drive, MT_CMD_READ, size, buffer);
  if (esc_pressed()) return MT_ERR_ESC;
  if (result == 0) return size - mt_execute(drive, MT_CMD_DMA_RESIDUE, 0, pc::FarPtr{});
  if (result == MT_ERR_EOF) return 0;
  return result;
}

int mt_write_block(TapeDrive& drive, pc::FarPtr buffer, int length) {
  return write_record(drive, MT_CMD_WRITE, buffer, length);
}

int mt_write_block_gap(TapeDrive& drive, pc::FarPtr buffer, int length) {
  return write_record(drive, MT_CMD_WRITE_GAP, buffer, length);
}

const char* mt_error_text(const TapeDrive&, int code) {
  if (code < -16 || code > -1) return "";
  return kMessages[-code - 1];
}

int mt_execute(TapeDrive& drive, int code, int count, pc::FarPtr buffer) {
  switch (code) {
    case MT_CMD_OPEN:
      if (!probe_interface()) return MT_ERR_NO_INTERFACE;
      hook_interrupt(mt_irq_handler);
      drive.is_open = 1;
      return 0;
    case MT_CMD_CLOSE: {
      if (!drive.is_open) return 0;
      const bool ready = unhook_interrupt(kCloseReadyMs);
      drive.is_open = 0;
      return ready ? 0 : MT_ERR_HARDWARE;
    }
    case MT_CMD_STATUS:
      return status_word();
    case MT_CMD_COUNT:
      return records_not_passed();
    case MT_CMD_DMA_RESIDUE:
      return dma_residue();
    default:
      break;
  }
  if (!drive.is_open) return MT_ERR_NOT_LOADED;
  const bool transfer = code == MT_CMD_READ || code == MT_CMD_WRITE || code == MT_CMD_WRITE_GAP;
  if (transfer && !dma_transfer_fits(count, buffer)) return MT_ERR_PROGRAM;
  return mt_code_of(execute(params_of(drive, code, count), code, count, buffer));
}

void mt_irq_handler() { irq_body(); }

int mt_poll_key() { return bios::key_take_if_ready() & 0xFF; }
