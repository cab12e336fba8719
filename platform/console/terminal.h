// The ncursesw back end: draws cells as their CP866 glyphs in the 16 CGA colours on the
// alternate screen. Input is not read here (platform/input reads the terminal's bytes).
#pragma once

#include <memory>
#include <string>

#include "platform/console/video.h"

namespace conio {

class Terminal : public Display {
 public:
  // Enters the full screen on stdin/stdout; nullptr (and a message in *error) on failure.
  static std::unique_ptr<Terminal> open(bool mouse, std::string* error);
  ~Terminal() override;

  void put(int col, int row, Cell cell) override;
  void set_cursor(int col, int row, CursorShape shape) override;
  void flush() override;

  // Leaves the full screen (mouse off, cursor visible, normal screen, cooked modes), and enters
  // it again. The bytes that leave it are also kept for a signal handler (leave_bytes()).
  void leave();
  void enter();
  bool active() const { return active_; }
  // Takes a new terminal size; the caller repaints everything.
  void resize();
  void bell();
  // Writes the screen onto the normal screen (for a child program that shares it).
  void draw_on_normal_screen(const VideoBuffer& v);
  // Clears the normal screen when a hand-over drew on it, so that the program's picture does not
  // stay behind on the user's terminal after the program has ended.
  void clear_normal_screen();

  const std::string& leave_bytes() const { return leave_bytes_; }

 private:
  Terminal() = default;
  int pair_for(std::uint8_t attr, unsigned* extra) const;
  void mouse_on();

  bool mouse_ = false;
  bool active_ = false;
  bool full_colour_ = false;  // 16 colours and 128 pairs
  bool colour_ = false;
  bool normal_screen_drawn_ = false;
  int pair_base_ = 1;
  std::string leave_bytes_;
};

}  // namespace conio
