// The start-up and exit that the seven format programs share.
//
// A program fills a FrameHooks with its own steps and hands it, with its FrameProfile, to
// program_frame_run from main:
//
//   int main(int argc, char** argv) {
//     FrameHooks hooks;
//     hooks.error_box = [](const char* text) { error_message(" Старт "_cp, text); };
//     hooks.allocate = [] { return allocate_buffers(); };
//     hooks.run_menu = [](TapeDrive& drive) { frame_menu_loop(make_main_menu(drive)); };
//     hooks.release = [] { free_buffers(); };
//     return program_frame_run(kFrameSolvard, hooks, argc, argv);
//   }
//
// The run:
//   1. note the heap figure;
//   2. hide the cursor (before or after step 3, per profile);
//   3. open the help file "zep" (.hlp, .hdx); on failure print "\tОшибка открытия файла
//      справки\n" on the console and end with 255, the controller untouched;
//   4. fewer than five numbers: " Недопустимое число параметров ", 255 (at once, or through
//      the exit routine, per profile);
//   5. a number out of range: " Недопустимые параметры ", exit routine, 255;
//   6./7. allocate and mt_open in the profile's order: the memory message or the driver's text,
//      exit routine, 255;
//   8. build (optional): negative ends through the exit routine with 255;
//   9. run_menu: the main menu on the window stack until the stack is empty;
//  10. exit routine with the profile's normal code.
// The exit routine: release, mt_close (nothing when not open), drop the emulated machine, close
// the help file (first of all, per profile), then the console lines: what the machine could not set up (an unreadable tape
// image, a bad fault rule) and the checks ("\tHeap corrupt\n", "\tFree memory: A B\n"), printed
// once the full screen has been left. Every way out returns through main, so the console's exit
// handler puts the terminal back on every path.
//
// The free-memory figures are the allocator's bytes in use (dos::heap_in_use), noted once the
// platform, the help file and the full screen are up, and at exit before the help file is
// closed. State that the platform or the toolkit makes on first use (the first box, the first
// machine) and the allocator's own caches show in them as a small difference.
//
// The emulated machine (pc::MachineScope, settings from the environment) is made after the
// command line has been accepted and lives until the exit routine: hooks may allocate DMA
// buffers in allocate and must free them in release.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "tape/mt_driver.h"

// The five drive settings of the command line.
struct DriveArgs {
  int type_index = 0;        // 0-3: 5300, 5003, 5306, 5309
  int write_retries = 0;     // 0-99
  int read_retries = 0;      // 0-99
  int op_retries = 0;        // 0-99, spacing
  int rewrite_with_gap = 0;  // 0 or 1
};

enum class ArgsCheck { ok, too_few, out_of_range };

// The run-time library's decimal conversion: leading blanks and tabs, an optional sign, digits
// up to the first non-digit; no digits gives 0. The whole value is kept (it saturates far beyond
// any accepted range), so "65536" stays 65536 and is refused by the range check.
long long frame_decimal(const char* text);

// argv[0] is the program name; words after the fifth number are ignored. `out` is filled when
// the result is ok.
ArgsCheck frame_parse_args(int argc, const char* const* argv, DriveArgs& out);

// Where the programs differ.
struct FrameProfile {
  const char* memory_message;   // CP866, shown when allocate fails
  int normal_exit_code;         // after the main menu's exit item
  bool allocate_first;          // allocate, then mt_open (else mt_open, then allocate)
  bool hide_cursor_first;       // hide the cursor before opening the help file
  bool count_check_via_exit;    // too few numbers end through the exit routine
  bool check_heap;              // "\tHeap corrupt\n" at exit
  bool report_free_memory;      // "\tFree memory: " at exit
  bool close_help_first = false;  // the exit routine closes the help file before the release
};

// Exit code of every start-up failure, the help file's included.
inline constexpr int kFrameFailureExitCode = 255;

extern const FrameProfile kFrameOrsel;
extern const FrameProfile kFrameSolvard;
extern const FrameProfile kFrameTivra;
extern const FrameProfile kFrameHesko;
extern const FrameProfile kFrameMenkot;
extern const FrameProfile kFrameDravin;
extern const FrameProfile kFramePrubel;

struct FrameHooks {
  // The program's error routine: shows the CP866 text alone in a message box, returns when the
  // box is closed. Required.
  std::function<void(const char* text)> error_box;
  // Allocates the program's buffers and tables once; false when one could not be had (what was
  // allocated stays for release).
  std::function<bool()> allocate;
  // Builds the tool objects over the open drive; a negative result ends with 255.
  std::function<int(TapeDrive& drive)> build;
  // Pushes the main menu and runs the event loop until the window stack is empty.
  std::function<void(TapeDrive& drive)> run_menu;
  // Deletes the tool objects and frees what allocate got; runs on every path through the exit
  // routine, also when allocate was never called.
  std::function<void()> release;
};

class Window;

// The main loop for run_menu: pushes the menu on the program's window stack and hands it every
// event until the stack is empty (or a handler asks the loop to end), then closes what is left.
// The events come from the boxes' source (box_event_source), so menu and boxes share one
// keyboard.
void frame_menu_loop(Window* main_menu);

// Runs the program; returns its exit code.
int program_frame_run(const FrameProfile& profile, const FrameHooks& hooks, int argc,
                      char** argv);

// The console report of the exit routine from the two heap figures.
std::string frame_heap_lines(bool check_heap, bool report_free_memory, std::uint64_t at_start,
                             std::uint64_t at_exit);
