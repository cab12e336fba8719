// VMS file names and PC names, the text-or-binary choice and the 8-bit text code of save sets.
//
// A VMS name as a save set holds it: "[DIR.SUB]NAME.EXT;3" (the directory part may be absent).
// Names read from a save set are foreign input: they become Linux names only through the
// shared safe-name helper, one directory level at a time, and levels that would leave the
// chosen directory ("..", ".", empty, a '/' in it) are refused. Texts are CP866 bytes; Linux
// names UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vmsbackup {

// The longest VMS name a block header can carry (its 128-byte field holds a count, the name and
// a NUL).
inline constexpr std::size_t kMaxVmsName = 126;
// The deepest directory a VMS disk holds below its master directory.
inline constexpr std::size_t kMaxVmsDepth = 8;
// Name and extension each hold at most 39 characters.
inline constexpr std::size_t kMaxVmsPart = 39;
// A save-set name (the HDR1 file identifier) holds at most 17 characters.
inline constexpr std::size_t kMaxSaveSetName = 17;

struct VmsName {
  std::vector<std::string> dirs;  // the directory levels, outermost first
  std::string name;               // before the first '.'
  std::string ext;                // between the '.' and the ';'
  std::string version;            // behind the ';'
  bool has_dot = false;
};

// Splits a name: the directory between '[' (or '<') and its closing bracket, at dots; then the
// file part at the first ';' and the first '.'. A device part before the bracket is dropped.
VmsName parse_vms_name(std::string_view text);
// The file part, "NAME.EXT;3" (what the file pattern is matched against).
std::string vms_file_part(std::string_view text);

// The PC name of the file part, in CP866: the first 8 characters of the name, the version
// folded in (appended while it fits in 8, else replacing the name's last characters; at most
// 5 digits of it are used), then '.' and the extension. LOGIN.COM;3 gives LOGIN3.COM,
// LONGFILENAME.TXT;12 gives LONGFI12.TXT.
std::string vms_name_to_dos(const VmsName& name);
// The safe Linux name for it (see dos::tape_name_to_linux).
std::string vms_name_to_linux(const VmsName& name);
// The Linux directory levels for the VMS levels, each cut to 8 characters and made safe; none
// when a level is empty, "." or "..", or holds a '/'. An empty list of levels gives an empty
// result.
std::optional<std::vector<std::string>> vms_dirs_to_linux(const std::vector<std::string>& dirs);

enum class PcNameError { none, too_deep, too_long };
// The VMS name for a PC file `linux_name` in the directory levels `rel_dirs` below the
// directory the user chose (UTF-8 each): upper case, characters outside A-Z 0-9 $ _ - become
// '_' (a dot inside a directory level too), name and extension cut to 39 characters, version
// ";1"; "[A.B]NAME.EXT;1", or "NAME.EXT;1" at the top. The file's extension is behind its last
// dot. More than 8 levels, or a name longer than a block header holds, is refused.
PcNameError pc_name_to_vms(const std::vector<std::string>& rel_dirs, std::string_view linux_name,
                           std::string& out);

// True when the save-set name is 1-17 characters of A-Z 0-9 $ _ - . (upper case, no blanks).
bool valid_save_set_name(std::string_view name);

// True when the PC file goes to tape untranslated: no extension, or an extension (behind the
// last dot) that is none of `text_exts`; compared without regard to case.
bool is_binary_ext(const std::vector<std::string>& text_exts, std::string_view name);

// The 8-bit text code: tape codes 0x80-0xFF to CP866 and back; codes below 0x80 pass unchanged.
// Tape 0xB0-0xEF are the Cyrillic letters (А-Я, а-я), 0xF0/0xF1 Ё/ё; 0x80-0xAF come to the PC
// as blanks and 0xF2-0xFF as NUL; PC characters without a tape code go as blanks.
std::uint8_t tape_to_pc_char(std::uint8_t c);
std::uint8_t pc_to_tape_char(std::uint8_t c);
// Both directions over a run of bytes, in place.
void tape_to_pc_text(std::uint8_t* data, std::size_t n);
void pc_to_tape_text(std::uint8_t* data, std::size_t n);

}  // namespace vmsbackup
