// The machine's settings on any bytes; the first byte chooses.
//   even: the bytes as ZEP_TAPE_CAPACITY: a byte count with k, M or G is taken at its value,
//         anything else is refused with a message and no capacity.
//   odd:  the bytes up to a NUL as a ZEP_FAULTS script, the bytes behind it as tape commands
//         given through the driver to a small tape with those faults: the rules taken hold
//         values the controller can use, every command ends with a result the driver knows,
//         and a read never writes past the bytes it asked for.
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_file.h"
#include "platform/machine/faults.h"
#include "platform/machine/machine.h"
#include "platform/machine/settings.h"
#include "tape/error_routine.h"
#include "tape/mt_driver.h"

namespace {

void capacity(std::string_view text) {
  const std::string value(text.substr(0, text.find('\0')));
  ::setenv(pc::settings::kTapeCapacity, value.c_str(), 1);
  const pc::MachineConfig c = pc::MachineConfig::from_environment();
  ::unsetenv(pc::settings::kTapeCapacity);
  // digits, then at most one of k, M, G (either case), the product within 64 bits
  std::size_t i = 0;
  unsigned __int128 n = 0;
  bool fits = true;
  while (i < value.size() && value[i] >= '0' && value[i] <= '9') {
    n = n * 10 + static_cast<unsigned>(value[i++] - '0');
    if (n > ~std::uint64_t{0}) fits = false, n = 0;
  }
  const bool digits = i > 0;
  unsigned shift = 0;
  if (i < value.size()) {
    switch (value[i++]) {
      case 'k': case 'K': shift = 10; break;
      case 'm': case 'M': shift = 20; break;
      case 'g': case 'G': shift = 30; break;
      default: fits = false;
    }
  }
  n <<= shift;
  const bool valid = digits && fits && i == value.size() && n <= ~std::uint64_t{0};
  if (value.empty()) {
    if (!c.error.empty() || c.capacity_bytes != 0) std::abort();
  } else if (valid) {
    if (!c.error.empty() || c.capacity_bytes != static_cast<std::uint64_t>(n)) std::abort();
  } else if (c.error.empty() || c.capacity_bytes != 0) {
    std::abort();
  }
}

void check_rules(const pc::FaultSet& set) {
  using pc::FaultEffect;
  for (int e = int(FaultEffect::stuck_counter_bit); e <= int(FaultEffect::backspace_gap); ++e) {
    const pc::FaultRule* r = set.controller_fault(FaultEffect(e));
    if (!r) continue;
    if (r->effect == FaultEffect::stuck_counter_bit && (r->bit < 0 || r->bit > 7)) std::abort();
    if (r->effect == FaultEffect::drive_type && !(r->amount == 0 || r->amount == 1 || r->amount == 2 || r->amount == 3))
      std::abort();
    if (pc::is_timing_effect(r->effect) &&
        !(r->amount >= 0 && r->amount < 86'400'000.0 && (r->effect != FaultEffect::byte_time || r->amount >= 1)))
      std::abort();
  }
}

// A record of `n` bytes in the image form, or a tape mark for 0.
void put_record(std::vector<std::uint8_t>& tap, std::size_t n) {
  const auto word = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) tap.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  word(static_cast<std::uint32_t>(n));
  if (n == 0) return;
  for (std::size_t i = 0; i < n; ++i) tap.push_back(static_cast<std::uint8_t>(i * 7));
  word(static_cast<std::uint32_t>(n));
}

bool known_result(int r) { return r >= MT_ERR_ESC; }

constexpr std::size_t kLargest = 2048, kGuard = 256;

void commands(const std::string& script, std::string_view ops) {
  pc::FaultSet set;
  if (!set.parse(script)) return;
  check_rules(set);
  // a script from a file (@FILE) would read the file system
  if (script.empty() || script.front() == '@') return;

  std::vector<std::uint8_t> tap;
  for (std::size_t n : {80u, 512u, 0u, 2048u, 0u, 0u}) put_record(tap, n);
  fuzz::ScratchFile file("tap");
  if (!file.write(tap.data(), tap.size())) return;
  pc::MachineConfig config;
  config.tape_path = file.path();
  config.fault_script = script;
  pc::MachineScope machine(config);
  pc::DmaBuffer buffer(kLargest + kGuard);
  TapeDrive drive;
  if (!known_result(mt_open(drive, 0, 2, 2, 2, 1))) std::abort();
  std::uint8_t* bytes = buffer.data();
  for (std::size_t k = 0; k < ops.size() && k < 48; ++k) {
    const auto b = static_cast<std::uint8_t>(ops[k]);
    const int arg = b >> 3;
    int r = 0;
    switch (b & 7) {
      case 0: {
        const int size = (arg + 1) * 64;
        for (std::size_t i = static_cast<std::size_t>(size); i < buffer.size(); ++i) bytes[i] = 0xA5;
        r = mt_read_block(drive, buffer.far(), size);
        if (r > size) std::abort();
        for (std::size_t i = static_cast<std::size_t>(size); i < buffer.size(); ++i)
          if (bytes[i] != 0xA5) std::abort();
        break;
      }
      case 1: r = mt_write_block(drive, buffer.far(), (arg + 1) * 16); break;
      case 2: r = mt_command(drive, MT_CMD_WRITE_TM, 0); break;
      case 3: r = mt_command(drive, MT_CMD_SPACE_FWD, arg + 1); break;
      case 4: r = mt_command(drive, MT_CMD_SPACE_REV, arg + 1); break;
      case 5: r = mt_command(drive, MT_CMD_REWIND, 0); break;
      case 6: r = mt_write_block_gap(drive, buffer.far(), (arg + 1) * 16); break;
      default: r = mt_command(drive, (arg & 1) ? MT_CMD_SKIP_FILES_REV : MT_CMD_SKIP_FILES_FWD, (arg >> 1) + 1); break;
    }
    if (!known_result(r)) std::abort();
  }
  mt_close(drive);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::setenv("ZEP_SCREEN", "headless", 1);
  set_error_routine([](const char*, const char*) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  if ((data[0] & 1) == 0) {
    capacity(rest);
    return 0;
  }
  const std::size_t nul = rest.find('\0');
  commands(std::string(rest.substr(0, nul)), nul == std::string_view::npos ? std::string_view{} : rest.substr(nul + 1));
  return 0;
}
