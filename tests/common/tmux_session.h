// A program on a real terminal for end-to-end tests: a private tmux server with one detached
// session, started by the constructor and killed by the destructor, with keys sent to the pane
// and its screen read back.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace zep_test {

// The standard output of a shell command line.
inline std::string command_output(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> p(::popen(command.c_str(), "r"), ::pclose);
  std::string out;
  if (!p) return out;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p.get())) > 0;) out.append(buf, n);
  return out;
}

// The word as one shell word, whatever it holds.
inline std::string shell_quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

inline bool have_tmux() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

// The terminal runs on its own clock: looks again, with short naps, until the condition holds
// or about 30 seconds have gone.
inline bool eventually(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

class TmuxSession {
 public:
  // Runs the shell command line in a session `name` of width x height cells, on a server of its
  // own that reads no configuration (a fresh socket each time, so a server still going down is
  // never reused).
  TmuxSession(const std::string& name, const std::string& command, int width = 80, int height = 25)
      : name_(name), socket_("zep-" + name + "-" + std::to_string(::getpid()) + "-" + std::to_string(++sessions_)) {
    started_ = std::system(tmux("new-session -d -s " + name_ + " -x " + std::to_string(width) + " -y " +
                                std::to_string(height) + " " + shell_quote(command))
                               .c_str()) == 0;
    if (started_) socket_path_ = display("#{socket_path}");
    if (!socket_path_.empty() && socket_path_.back() == '\n') socket_path_.pop_back();
  }
  // The server leaves its socket behind: it goes too.
  ~TmuxSession() {
    command_output(tmux("kill-server") + " 2>/dev/null");
    if (!socket_path_.empty()) ::unlink(socket_path_.c_str());
  }
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  bool started() const { return started_; }
  // A tmux command on this server (its arguments as shell words); its standard output.
  std::string run(const std::string& args) const { return command_output(tmux(args)); }
  // Keys in send-keys' words ("Enter", "C-c", "Up Up").
  void keys(const std::string& k) const { run("send-keys -t " + name_ + " " + k); }
  // The pane's text; with `colours`, the attributes as escape sequences too.
  std::string capture(bool colours = false) const {
    return run(std::string("capture-pane -p") + (colours ? " -e" : "") + " -t " + name_);
  }
  // The pane's value of a format ("#{alternate_on}"), with its newline.
  std::string display(const std::string& format) const {
    return run("display -p -t " + name_ + " " + shell_quote(format));
  }
  // Waits until the pane shows the text, or no longer shows it.
  bool wait_for(const std::string& text, bool colours = false) const {
    return eventually([&] { return capture(colours).find(text) != std::string::npos; });
  }
  bool wait_gone(const std::string& text) const {
    return eventually([&] { return capture().find(text) == std::string::npos; });
  }
  // Waits until one capture of the pane shows every text of `all` and none of `none`: a screen
  // drawn in several writes is looked at only once it is whole.
  bool wait_screen(const std::vector<std::string>& all, const std::vector<std::string>& none = {}) const {
    return eventually([&] {
      const std::string screen = capture();
      for (const std::string& t : all)
        if (screen.find(t) == std::string::npos) return false;
      for (const std::string& t : none)
        if (screen.find(t) != std::string::npos) return false;
      return true;
    });
  }

 private:
  std::string tmux(const std::string& args) const { return "tmux -L " + socket_ + " -f /dev/null " + args; }

  static inline int sessions_ = 0;  // of this process
  std::string name_, socket_, socket_path_;
  bool started_ = false;
};

}  // namespace zep_test
