#include "tape/test_driver.h"

#include "tape/controller.h"

namespace {

using namespace tapectl;

constexpr int kOpStatus = 32;
constexpr int kOpOpen = 64;
constexpr int kOpCount = 96;
constexpr int kOpClose = 128;
constexpr int kOpResidue = 192;
constexpr unsigned kPiece = 256;
constexpr std::uint32_t kGanvikResetMs = 10;
constexpr std::uint32_t kCloseReadyMs = 7000;

TapeDrvFlavour g_flavour = TapeDrvFlavour::ganvik;
const DriveSettings* g_running = nullptr;
TapeDrvSettings g_settings;
bool g_open = false;

int one_operation(int op, unsigned count, pc::FarPtr buffer) {
  ExecParams params;
  params.type_bits = g_settings.type_code;
  params.write_retries = g_settings.write_retries;
  params.read_retries = g_settings.read_retries;
  params.op_retries = g_settings.op_retries;
  params.rewrite_with_gap = g_settings.rewrite_with_gap != 0;
  const std::uint32_t reset_ms = g_flavour == TapeDrvFlavour::ganvik ? kGanvikResetMs : 0;
  params.timeout_ms = command_timeout_ms(op, static_cast<int>(count), reset_ms);
  params.wait = WaitStyle::millisecond;
  return variant_code_of(execute(params, op, static_cast<int>(count), buffer));
}

}  // namespace

void tape_drv_set_flavour(TapeDrvFlavour flavour) { g_flavour = flavour; }

void tape_drv_use_settings(const DriveSettings* running) { g_running = running; }

TapeDrvSettings& tape_drv_settings() { return g_settings; }

bool tape_drv_is_open() { return g_open; }

int tape_drv_op(int op, unsigned count, pc::FarPtr buffer) {
  switch (op) {
    case kOpOpen:
      if (!probe_interface()) return variant_code_of(Outcome::no_interface);
      hook_interrupt(tape_drv_irq5);
      g_settings = TapeDrvSettings{};
      if (g_running != nullptr) {
        g_settings.type_code = g_running->type_code();
        g_settings.write_retries = g_running->write_retries();
        g_settings.read_retries = g_running->read_retries();
        g_settings.rewrite_with_gap = g_running->rewrite_with_gap();
        g_settings.op_retries = g_running->op_retries();
      }
      g_open = true;
      return 0;
    case kOpClose: {
      if (!g_open) return 0;
      const bool ready = unhook_interrupt(kCloseReadyMs);
      g_open = false;
      return ready ? 0 : variant_code_of(Outcome::timed_out);
    }
    case kOpStatus:
      return status_word();
    case kOpCount:
      return records_not_passed();
    case kOpResidue:
      return dma_residue();
    default:
      break;
  }
  if (!g_open) return variant_code_of(Outcome::not_open);
  if (op == kCmdSpaceForward || op == kCmdSpaceBack) {
    // The record counter holds 8 bits: longer spaces go in pieces.
    while (count > 0) {
      const unsigned piece = count < kPiece ? count : kPiece;
      const int result = one_operation(op, piece, buffer);
      if (result != 0) return result;
      count -= piece;
    }
    return 0;
  }
  if ((op == kCmdRead || op == kCmdWrite || op == kCmdWriteGap) &&
      !dma_transfer_fits(static_cast<long>(count), buffer))
    return variant_code_of(Outcome::programming);
  return one_operation(op, count, buffer);
}

void tape_dma_start(int direction, unsigned count, pc::FarPtr buffer) {
  dma_program(direction == 1, count, buffer);
}

void tape_drv_irq5() { irq_body(); }
