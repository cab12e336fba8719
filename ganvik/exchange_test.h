// The data exchange test ("Тест обмена данными тракта МЛ"): zones of a known pattern written to
// tape and read back through the driver, compared byte for byte, write and read errors
// corrected by repeating the operation when the settings ask for it, and the errors counted.
// Six subtests, 0 to 5, any of which can be chosen. It writes over the mounted tape from its
// load point.
#pragma once

#include <array>

#include "ganvik/test_screen.h"

struct ExchangeTestArgs {
  bool log_messages = false;
  bool stop_on_error = false;            // an error that stays waits for a key
  bool test_256_zones = true;            // false: the subtests run to the end of the tape
  int write_error_fix = 2;               // 1 rewrite, 2 rewrite with extended gap, 3 none
  bool fix_read_errors = true;
  bool compare_on_parity_error = true;   // compare the data of a zone read with an error
  int zone_length_order = 2;             // 1 increasing, 2 decreasing, 3 fixed at 2048
  int data_pattern = 5;                  // 0 to 7
  std::array<bool, 6> run{false, true, false, false, false, false};
};

// The whole test; the result of the last driver close.
int exchange_test_run(const ExchangeTestArgs& args, TestScreen& screen);

// The program's entry, with the settings in the order of the settings record.
int exchange_test_run(int log_messages, int stop_on_error, int test_256_zones, int write_error_fix,
                      int fix_read_errors, int compare_on_parity_error, int zone_length_order,
                      int data_pattern, const unsigned char run_exchange_test[6]);
