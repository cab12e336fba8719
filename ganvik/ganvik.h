// ganvik, the controller and drive test: the program-wide state and the screen layer that every
// test screen of the program uses. The program draws with the console calls directly (no window
// toolkit); all test output goes through mscr_printf into the current test window.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "tape/exe_settings.h"

// The records as they lie in the program's data, behind their markers; the settings form edits
// them for the run and "Сохpанить" stores them in the executable.
extern DriveSettingsBlock ganvik_drive_settings;
extern TestSettingsBlock ganvik_test_settings;

namespace ganvik {

// --- program-wide state -------------------------------------------------------------------

// 1 = a stop was requested (Esc, Ctrl-C or Break through the stop filter, or the right mouse
// button). Written whole by the filter and the stop poll; the tests poll it between steps.
extern std::atomic<std::uint16_t> abort_flag;

// The program's own executable, for the settings writer.
extern std::string program_path;

// The message log "ganvik.tst", or nullptr. Tests write to it when their log argument is set.
extern std::FILE* log_stream;
void log_printf(const char* cp866_format, ...) __attribute__((format(printf, 1, 2)));

// Opens the log anew ("ganvik.tst" in the current directory, emptied); nullptr on failure.
void log_open();
// Closes the log when it is open and removes the file when nothing was written to it.
void log_close();

// The running records.
DriveSettings& running_drive_settings();
TestSettings& running_test_settings();

// True for a key word that requests a stop: Esc, Ctrl-C, Break (4600 from a PC keyboard or a
// key script), and Ctrl-\ (1C), the key a terminal can send for Break. Escape sequences such as
// the arrows arrive as their own key words and are never taken for Esc.
bool is_stop_key(std::uint16_t key_word);
// Installs (true) or removes (false) the stop filter over the keyboard.
void stop_filter_install(bool on);

// --- screen output with the mouse cursor hidden -----------------------------------------

void mscr_clreol();
void mscr_clrscr();
void mscr_cputs(std::string_view cp866_text);
void mscr_putch(int ch);
void mscr_printf(const char* cp866_format, ...) __attribute__((format(printf, 1, 2)));
bool mscr_puttext(int left, int top, int right, int bottom, const void* src);
bool mscr_gettext(int left, int top, int right, int bottom, void* dest);

// --- the mouse driver (int 33h); without a driver every call does nothing ----------------

extern std::uint16_t mouse_present;
std::uint16_t mouse_reset();
void mouse_show();
void mouse_hide();
// Button bits (bit 0 left, bit 1 right); position in pixels.
std::uint16_t mouse_get_state(int* col_px, int* row_px);
void mouse_set_position(int col_px, int row_px);
// `button` as a bit mask (1 left, 2 right, 4 middle): presses (releases) since the last call and
// where the last one was; result the button bits.
std::uint16_t mouse_get_presses(int button, int* count, int* col_px, int* row_px);
std::uint16_t mouse_get_releases(int button, int* count, int* col_px, int* row_px);
void mouse_set_columns(int least, int greatest);
void mouse_set_rows(int least, int greatest);

// --- screens, prompts and the stop poll ---------------------------------------------------

// Saves the whole screen and draws the framed test screen; the output window is columns 10-69
// when narrow is 1 (tests), 3-72 when 0 (manual operations, register display), rows 2-23.
void test_screen_open(int narrow);
// wait_any_key, then the saved screen, window, cursor and attribute back.
void test_screen_close();
// "Для продолжения нажмите любую клавишу ..." on row 25 until a key or a click.
void wait_any_key();
// The stop hint on row 25; leaves the window set to row 25.
void show_abort_hint();
// " * title * " on row 1, centred on column 40.
void show_test_title(std::string_view cp866_title);

// 27 for a stop request; a key's code (an extended key's second code); a click as
// (row << 8) + column, both from 1.
int read_key_or_click();
inline constexpr int kClickFlag = 0xFF00;  // a result with a high byte is a click

// Toggles bit 6 of the attribute along the cursor's row of the current window.
void invert_current_line();

// 1 when a stop was requested or the right button was pressed since the last call (the press
// also sets abort_flag).
int abort_requested();

// How to stop: 0 continue, 1 stop the current subtest, 2 stop the whole test.
int abort_popup();

// --- the program's pieces -----------------------------------------------------------------

// The whole program: probe, stop filter, then the menu or the test a keyword names; the exit
// code (1 when the controller is not found, else 0).
int program_main(int argc, char** argv);
// The exit sequence: normal cursor, stop filter off, log closed, mouse reset, screen cleared.
int program_exit();

void register_display_run();
// The settings form; returns when it is left (Esc or a stop leaves the settings as they were).
void settings_form_run();
// The marks and numbers of the form's fields.
void settings_form_draw_values();
// The form's field under a click ((row << 8) + column), or -1; a hit also makes the clicked row
// the field's current row.
int settings_field_at(int click);

}  // namespace ganvik
