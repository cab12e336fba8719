/*
 * Builds the programs' dialogs by pouring palette colours into the toolkit's constructors and
 * *_init functions, then assembles some of those controls into two complete dialogs. Controls come
 * back as raw pointers, and window_add hands them to their window. The box helpers run a box to
 * its end and reduce its answer to 0 or 1. The extension list works in two stages: its text is
 * reset or edited, then split() must run before is_text() notices the change.
 */
#include "toolkit/dialog_kit.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/console/conio.h"
#include "platform/console/cp866.h"
#include "platform/dos/ascii.h"
#include "toolkit/boxes.h"
#include "toolkit/event.h"

Label* kit_label(std::string_view text, int col, int row, const Palette& p) {
  return label_init(text, col, row, p.label_hot, p.label);
}

Button* kit_button(std::string_view text, int col, int row, Callback cb, const Palette& p) {
  // The palette has a single hot-letter colour for buttons, so it fills both hot slots, focused
  // and normal.
  return button_init(text, col, row, p.button_focused, p.button, p.button_hot, p.button_hot,
                     std::move(cb), nullptr);
}

Window* kit_dialog(ClientData* data, std::string_view title, int left, int top, int right, int bottom,
                   const char* help_topic, const Palette& p) {
  return new Window(data, title_init(title, p.title, p.title), left, top, right, bottom, p.dialog, ' ',
                    FRAME_DOUBLE, p.frame, false, help_topic);
}

Window* kit_pane(int left, int top, int right, int bottom, int attr) {
  // With no frame to draw, attr simply stands in for the frame colour too.
  return new Window(nullptr, nullptr, left, top, right, bottom, attr, ' ', FRAME_NONE, attr, true,
                    nullptr);
}

InputLine* kit_input(char* buffer, int size, int col, int row, int width, Callback on_enter,
                     std::string_view mask, const Palette& p) {
  return input_init(buffer, size, col, row, width, p.line_focused, p.line, std::move(on_enter), mask,
                    nullptr);
}

CheckGroup* kit_check(int col, int row, const char* const* texts, int count, std::uint16_t* flags,
                      const Palette& p) {
  return check_init(col, row, p.choice_hi, p.choice, p.choice_hi_hot, p.choice_hot, texts, count,
                    flags);
}

RadioGroup* kit_radio(int col, int row, const char* const* texts, int count, int* selected,
                      const Palette& p) {
  return radio_init(col, row, p.choice_hi, p.choice, p.choice_hi_hot, p.choice_hot, texts, count,
                    selected);
}

void kit_show_label(Label* l, const std::string& text) {
  if (!l) return;
  l->set_text(text);
  // Off the screen only the text is stored; drawing now would write over whatever is displayed.
  // The dialog's own draw shows the new text later.
  if (l->stack() == nullptr) return;
  // Keeps the mouse cursor hidden until the function returns, so it cannot disturb the cells being
  // written.
  MouseHidden hidden;
  l->draw();
}

void kit_whole_screen() { conio::window(1, 1, conio::kCols, conio::kRows); }

void kit_after_operation(ProgressBar* progress) {
  // Comes before the null test because the console window must be restored even when there is no
  // bar.
  kit_whole_screen();
  if (!progress) return;
  MouseHidden hidden;
  progress_reset(*progress);
  progress->draw();
}

void set_field(std::vector<char>& field, const std::string& text) {
  // A field without bytes has no room for the NUL, and size() - 1 would wrap round to a huge
  // number.
  if (field.empty()) return;
  // One byte is kept for the NUL: a 13-byte field takes at most 12 bytes of text, and the rest is
  // dropped.
  const std::size_t n = std::min(text.size(), field.size() - 1);
  std::memcpy(field.data(), text.data(), n);
  field[n] = '\0';
}

std::string dialog_directory(const std::vector<char>& field, const std::string& real_dir,
                             const std::string& shown_dir) {
  // Reads up to the first NUL, so the field must be non-empty and terminated, as set_field leaves
  // it.
  const std::string typed(field.data());
  if (typed.empty()) return ".";
  // Must be tested before the conversion: a name that lost characters on its way to CP866 would
  // convert back to a different path. Only text equal to what was first shown maps to real_dir.
  if (typed == shown_dir) return real_dir;
  return cp866::to_utf8(typed);
}

void kit_message(const char* text, int hot_attr) {
  const Palette& p = kPalette;
  // A null text becomes an empty view, since a string_view must not be built from a null pointer.
  // A negative hot_attr selects the box colour, which makes hot letters look like the rest of the
  // text.
  msgbox_show(msgbox_new(title_init(text ? std::string_view(text) : std::string_view(),
                                    hot_attr < 0 ? p.box : hot_attr, p.box),
                         FRAME_DOUBLE, p.box, p.box, p.button_focused, p.button, p.button_hot,
                         p.button_hot, "Окно сообщения"_cp));
}

int kit_ask(std::string_view text) {
  const Palette& p = kPalette;
  // Any result other than 0 counts as a refusal, so callers need to test for 0 only.
  return confirm_show(confirm_new(title_init(text, p.title, p.dialog), FRAME_DOUBLE, p.dialog, p.frame,
                                  p.button_focused, p.button, p.button_hot, p.button_hot,
                                  "Окно подтверждения"_cp)) == 0
             ? 0
             : 1;
}

int kit_ask_text(std::string_view title, char* buffer, int size) {
  const Palette& p = kPalette;
  return inputbox_show(inputbox_new(title_init(title, p.title, p.dialog), buffer, size, FRAME_DOUBLE,
                                    p.dialog, p.frame, p.line_focused, p.line, p.button_focused,
                                    p.button, p.button_hot, p.button_hot, "Окно ввода"_cp)) == 0
             ? 0
             : 1;
}

Window* init_question_new(std::function<void()> on_yes, int left, int top, bool focus_yes, int second_row) {
  // The size is fixed and only the corner moves: the default (21, 9) puts the lower right corner
  // at (63, 13).
  Window* w = kit_dialog(nullptr, " ~Инициализация МЛ "_cpv, left, top, left + 42, top + 4,
                         "Инициализация МЛ"_cp);
  Button* no = kit_button(" ~Нет "_cpv, 30, 2, stop_owner_cb);
  // The callback is moved into the lambda, so it lives as long as the button's handler and not
  // just for this call. It runs before the dialog is told to stop; an empty on_yes just closes the
  // dialog.
  Button* yes = kit_button(" ~Да  "_cpv, 30, 4, [on_yes = std::move(on_yes)](ClientData* target, Event& ev) {
    if (on_yes) on_yes();
    stop_owner_cb(target, ev);
  });
  window_add(*w, kit_label("~Вы хотите выполнить"_cpv, 4, 2), kit_label("  инициализацию МЛ ? "_cpv, 4, second_row));
  // The order of adding decides the starting focus: the button added first gets it.
  if (focus_yes)
    window_add(*w, yes, no);
  else
    window_add(*w, no, yes);
  return w;
}

const char* default_extensions() { return "TXT DOC C H CPP FOR PAS"; }

int split_words(const char** words, char* text, int limit) {
  int n = 0;
  bool in_word = false;
  for (char* p = text; *p != '\0'; ++p) {
    if (*p == ' ') {
      // Only the first blank after a word becomes NUL. Further blanks of a run stay as they are
      // and are skipped, so no empty word is ever stored.
      if (in_word) *p = '\0';
      in_word = false;
    } else if (!in_word) {
      in_word = true;
      // Words past the limit are still walked but not stored, so the last stored word gets its
      // NUL. With limit 1, "TXT DOC" gives the word "TXT" and the result 1.
      if (n < limit) words[n++] = p;
    }
  }
  return n;
}

void TextExtensions::reset() {
  // Changes the text only; words and count keep the former list until split() is called.
  std::strncpy(text, default_extensions(), sizeof text - 1);
  text[sizeof text - 1] = '\0';
}

int TextExtensions::split() {
  // split_words writes NULs into its input, so it works on a copy and the editable text stays
  // whole. The words point into this object's split_copy: the next split overwrites them, and a
  // copied object must call split() itself.
  std::memcpy(split_copy, text, sizeof split_copy);
  split_copy[sizeof split_copy - 1] = '\0';
  count = split_words(words, split_copy, kTextWordMax);
  return count;
}

bool TextExtensions::is_text(std::string_view name) const {
  const std::size_t dot = name.rfind('.');
  // A name without a dot has no extension and is never text. Only the last dot counts: "a.tar.txt"
  // is looked up as "TXT", and a name ending in a dot matches nothing.
  if (dot == std::string_view::npos) return false;
  const std::string ext = ascii::upper(name.substr(dot + 1));
  for (int i = 0; i < count && i < kTextWordMax; ++i) {
    if (words[i] && ascii::upper(words[i]) == ext) return true;
  }
  return false;
}

const char* const* confirm_check_texts() {
  // Static because the check group keeps the pointer to the array and copies the strings only when
  // it opens.
  static const char* const kTexts[] = {" ~Копировать с подтверждением "_cp};
  return kTexts;
}

Window* text_extension_dialog_new(TextExtensions& extensions, std::uint16_t* confirm,
                                  const char* help_topic) {
  // The input line and the check box work on the caller's storage, so extensions and confirm must
  // outlive the window. The caller has to run split() after the dialog for an edited list to take
  // effect.
  Window* w = kit_dialog(nullptr, " ~Установка паpаметpов "_cpv, 16, 8, 63, 15, help_topic);
  window_add(*w, kit_label("~Расшиpения текстовых файлов"_cpv, 4, 2),
             kit_input(extensions.text, kExtensionListSize, 4, 3, 42),
             kit_check(7, 5, confirm_check_texts(), 1, confirm),
             kit_button(" ~Выход  "_cpv, 19, 7, stop_owner_cb));
  return w;
}
