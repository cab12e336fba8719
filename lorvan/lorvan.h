// lorvan: raw tape records to and from disk files. Shared state and helpers of its commands.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/machine/machine.h"

namespace lorvan {

inline constexpr unsigned kBufferSize = 0x7E00;  // 32256 bytes, the transfer area
inline constexpr unsigned kDefaultFilesToCopy = 30000;

// Driver operations and results used here.
enum Op : int {
  kOpRead = 1,
  kOpWrite = 2,
  kOpWriteMark = 3,
  kOpSpaceForward = 4,
  kOpRewind = 15,
  kOpReset = 16,
  kOpOpen = 64,
  kOpClose = 128,
  kOpResidue = 192,
};

// A C stdio stream that is closed when it goes out of scope.
class Stream {
 public:
  Stream() = default;
  ~Stream() { close(); }
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;
  bool open(const std::string& path, const char* mode);
  std::FILE* get() const { return file_; }
  explicit operator bool() const { return file_ != nullptr; }
  // Closes the stream; false when buffered data could not be written.
  bool close();

 private:
  std::FILE* file_ = nullptr;
  std::unique_ptr<char[]> buffer_;  // stdio's buffer: large, so records go out in few writes
};

// What one run works with; the counters live for the whole run.
struct Session {
  pc::DmaBuffer* buffer = nullptr;     // tape_buffer
  std::string file_name = "mtcopy.";
  unsigned long record_number = 0;      // every record and tape mark of the run
  unsigned long file_record_number = 0; // the same within the file being copied (C)
  unsigned file_limit = 0;              // tape marks after which R and A stop; 0: no limit
  bool after_tape_mark = false;
  unsigned long files_to_skip = 0;
  unsigned long files_to_copy = kDefaultFilesToCopy;
  Stream stream;                        // the image or copy file being worked on
  std::string stream_name;              // its name, for the host's error messages
  std::string host_error;               // the tape image's host error, not yet shown
  bool lost = false;                    // a record was not kept whole: the run ends with code 1

  int op(int code, unsigned count = 0);
  // Reads one record; `length` gets the bytes moved (32256 minus the DMA residue).
  int read_record(unsigned& length);
};

// An exit code, or nothing to go on.
using Exit = std::optional<int>;

// Output: texts are CP866; they reach the terminal as UTF-8.
void out(std::string_view cp866_text);                    // to standard output, as is
void out_line(std::string_view cp866_text);               // with a line end added
void out_console(std::string_view cp866_text);            // to the terminal itself
std::string shown_name(std::string_view name);            // a path made safe to print
void wait_for_key();                                      // no wait without a terminal
// Whether someone can answer "press any key": standard input is a terminal.
bool operator_present();
// A drive off line (and, when writing, a write-protected tape) stays so until the operator acts:
// without one the run cannot go on, and retrying at once would never end.
inline bool needs_operator(int result, bool writing) {
  return result == -2 || (writing && result == -3);
}
std::string format(const char* cp866_format, ...) __attribute__((format(printf, 1, 2)));

// The message of a driver result (lorvan's table), or "" when it has none.
std::string_view read_message(int result);
std::string_view write_message(int result);
// Whether the message of a result asks for a key.
bool waits_for_key(int result);

void show_record_number(const Session& s);
void show_file_record(const Session& s, const std::string& name);

// Opens the session's stream on `path`; on failure says why with the name and ends the run.
Exit open_stream(Session& s, const std::string& path, const char* mode);
// Writes bytes to the session's stream; a short write ends the run with code 1.
Exit write_to_file(Session& s, const void* data, std::size_t length);

// Rewinds, closes the driver and the stream, says why and gives the exit code: 1 after an error,
// a host error of the tape image or a record that was not kept whole.
int program_exit(Session& s, bool error);

// What a command does beside the common answer to a driver result.
struct ResultActions {
  std::function<Exit(unsigned length)> take_record;  // a record read (also after a read error)
  std::function<void()> show_position;               // where the run is; default: the record number
  std::function<void()> discard;                     // before the run ends at a failure
  bool keeps_data = false;                           // the records go to a file (R, C)
};

// Answers a result of a read or write as every command does: messages, the reset, the key wait,
// the operator check and the end of the run. Tape marks (2) and the end of tape (3) are left to
// the caller. Gives the exit code when the run ends.
Exit handle_result(Session& s, int r, unsigned length, bool writing, const ResultActions& a);

// Reads records up to the end of the tape, two tape marks in a row or the file limit (R and A).
int read_tape(Session& s, const ResultActions& a, const std::function<Exit()>& put_tape_mark);

// Ctrl-Break (SIGINT) only sets a flag; the commands test it between records.
void install_break_handler();
bool break_requested();
int on_ctrl_break(Session& s);

// The image file's next length line: 1 to 5 digits and a line feed, at most 32256. `end` when
// the file ends before the line starts.
enum class ImageLine { record, end, bad, read_error };
ImageLine next_image_length(std::FILE* f, unsigned& length);

int read_image(Session& s);     // R
int write_image(Session& s);    // W
int analyze_tape(Session& s);   // A
int copy_tape_files(Session& s);  // C

}  // namespace lorvan
