// The pieces every program's dialogs are made of: the colours the programs share and small
// factories for the usual controls, the boxes the tape commands ask and report with, the
// initialise question, the text-extension settings dialog and the text-extension list.
//
// A factory makes its control with the palette's colours (the standard one unless a program
// gives its own) and hands it over like the toolkit's *_init functions: the window it is added
// to owns it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/choice.h"
#include "toolkit/input_line.h"
#include "toolkit/menu.h"
#include "toolkit/progress_bar.h"
#include "toolkit/window.h"

// Colour attributes (background << 4 | foreground).
struct Palette {
  // Dialogs: black on grey, hot letters yellow.
  int dialog = 0x70, frame = 0x7F, title = 0x7E;
  int label_hot = 0x7E, label = 0x70;
  // Input lines: white on blue when focused, black on cyan otherwise.
  int line_focused = 0x1F, line = 0x30;
  // Radio and check groups.
  int choice_hi = 0x3F, choice = 0x70, choice_hi_hot = 0x3E, choice_hot = 0x7E;
  // Buttons: on green.
  int button_focused = 0x2F, button = 0x20, button_hot = 0x2E;
  // List boxes and their scroll bars.
  int list = 0x1F, list_marked = 0x1E, list_cursor = 0x30, list_marked_cursor = 0x3E;
  int scroll_bar = 0x13;
  // Progress windows and bars.
  int progress = 0x31, progress_bar = 0x3E;
  // Menus.
  int menu_hi = 0x20, menu = 0x70, menu_hi_hot = 0x24, menu_hot = 0x74;
  // Message boxes: white on red; hot letters of the standard error box yellow.
  int box = 0x4F, box_hot = 0x4E;
};

inline constexpr Palette kPalette{};

// --- Controls ---

Label* kit_label(std::string_view text, int col, int row, const Palette& p = kPalette);
Button* kit_button(std::string_view text, int col, int row, Callback cb, const Palette& p = kPalette);
// A modal dialog with a double frame and the title in the title colour.
Window* kit_dialog(ClientData* data, std::string_view title, int left, int top, int right, int bottom,
                   const char* help_topic, const Palette& p = kPalette);
// A frameless window inside a dialog that the program writes into.
Window* kit_pane(int left, int top, int right, int bottom, int attr);
InputLine* kit_input(char* buffer, int size, int col, int row, int width, Callback on_enter = nullptr,
                     std::string_view mask = "", const Palette& p = kPalette);
CheckGroup* kit_check(int col, int row, const char* const* texts, int count, std::uint16_t* flags,
                      const Palette& p = kPalette);
RadioGroup* kit_radio(int col, int row, const char* const* texts, int count, int* selected,
                      const Palette& p = kPalette);

// Sets the label's text; draws it once its dialog is on the screen.
void kit_show_label(Label* label, const std::string& text);

// --- After an operation ---

// The console window back to the whole screen after an operation wrote into a pane.
void kit_whole_screen();
// kit_whole_screen, then the progress bar (when there is one) emptied and drawn again.
void kit_after_operation(ProgressBar* progress);

// --- Directory fields ---

// Puts `text` into a field buffer (cut to its size).
void set_field(std::vector<char>& field, const std::string& text);
// The directory field's text as a Linux path ("." when empty): the directory as first shown is
// the real one, also when its name has characters the screen cannot show.
std::string dialog_directory(const std::vector<char>& field, const std::string& real_dir,
                             const std::string& shown_dir);

// --- Boxes ---

// The text alone in a message box (help topic "Окно сообщения"), its hot letters in `hot_attr`
// (the box colour unless given).
void kit_message(const char* text, int hot_attr = -1);
// A confirmation box (help topic "Окно подтверждения"): 0 for " ~Да  ", else 1.
int kit_ask(std::string_view text);
// An input box (help topic "Окно ввода") editing `buffer` of `size` bytes: 0 accepted, 1 not.
int kit_ask_text(std::string_view title, char* buffer, int size);

// --- The initialise question ---

// "Do you want to initialise the tape?" with " ~Нет " and " ~Да  ": the dialog's upper left
// corner at (left, top); " ~Да  " runs `on_yes` and closes the dialog, " ~Нет " closes it. The
// focus starts on " ~Нет " unless `focus_yes`.
// The second line of the question stands at `second_row` (beside " ~Нет "'s shadow, or beside
// " ~Да  " at row 4).
Window* init_question_new(std::function<void()> on_yes, int left = 21, int top = 9,
                          bool focus_yes = false, int second_row = 3);

// --- Text extensions ---

inline constexpr int kTextWordMax = 20;
inline constexpr int kExtensionListSize = 100;

// The default text-extension list.
const char* default_extensions();

// Splits `text` in place into words at blanks (each blank after a word becomes NUL); at most
// `limit` word pointers go into `words`, further words are ignored. Gives the number of words.
int split_words(const char** words, char* text, int limit);

// The editable text-extension list and the words it last split into.
struct TextExtensions {
  char text[kExtensionListSize] = {};
  char split_copy[kExtensionListSize] = {};
  const char* words[kTextWordMax] = {};
  int count = 0;
  // Back to the default list.
  void reset();
  // Splits a copy of the list into `words`; gives `count`.
  int split();
  // Whether the extension of `name` (after its last '.') is one of the words, any case.
  bool is_text(std::string_view name) const;
};

// The settings dialog " ~Установка паpаметpов " of the copy to tape: the text-extension list
// and the confirmation check box, help topic `help_topic`.
Window* text_extension_dialog_new(TextExtensions& extensions, std::uint16_t* confirm,
                                  const char* help_topic);

// The check box " ~Копировать с подтверждением ".
const char* const* confirm_check_texts();
