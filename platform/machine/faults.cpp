/*
 * Turns fault scripts into armed rules and answers, as the emulation runs, which of them apply.
 * Parsing fills one FaultRule per line, and add stamps it with the command and status-read
 * counters of that moment. From there rules go three ways: take matches command effects and uses
 * up their attempts, the status-read calls deliver each operator effect once, and find looks up
 * controller faults, which stay in force until clear. The order of the FaultEffect enumeration
 * decides which way a rule goes.
 */
#include "platform/machine/faults.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <string>

namespace pc {

namespace {

struct Name {
  std::string_view text;
  int value;
};

constexpr Name kOps[] = {
    {"any", int(FaultOp::any)},         {"read", int(FaultOp::read)},
    {"write", int(FaultOp::write)},     {"write-gap", int(FaultOp::write_gap)},
    {"mark", int(FaultOp::mark)},       {"space", int(FaultOp::space_forward)},
    {"space-back", int(FaultOp::space_back)}, {"rewind", int(FaultOp::rewind)},
    {"reset", int(FaultOp::reset)},
};

constexpr Name kEffects[] = {
    {"crc", int(FaultEffect::crc)},
    {"parity", int(FaultEffect::parity)},
    {"bad", int(FaultEffect::bad_tape)},
    {"bad-retry", int(FaultEffect::bad_tape_retry)},
    {"lost", int(FaultEffect::data_lost)},
    {"long", int(FaultEffect::long_record)},
    {"no-irq", int(FaultEffect::no_interrupt)},
    {"wrong-crc", int(FaultEffect::wrong_check)},
    {"offline", int(FaultEffect::offline)},
    {"online", int(FaultEffect::online)},
    {"unload", int(FaultEffect::unload)},
    {"load", int(FaultEffect::load)},
    {"ring-off", int(FaultEffect::ring_off)},
    {"ring-on", int(FaultEffect::ring_on)},
    {"stuck-counter", int(FaultEffect::stuck_counter_bit)},
    {"reset-keeps-errors", int(FaultEffect::reset_keeps_errors)},
    {"wrong-mark-code", int(FaultEffect::wrong_mark_code)},
    {"no-long-flag", int(FaultEffect::no_long_flag)},
    {"no-lost", int(FaultEffect::no_lost_detect)},
    {"no-busy", int(FaultEffect::no_busy_detect)},
    {"flip", int(FaultEffect::flip_byte)},
    {"erase-head", int(FaultEffect::erase_head)},
    {"drive", int(FaultEffect::drive_type)},
    {"load-point-start", int(FaultEffect::load_point_start)},
    {"write-start", int(FaultEffect::write_start)},
    {"byte-time", int(FaultEffect::byte_time)},
    {"stop-delay", int(FaultEffect::stop_delay)},
    {"stopping", int(FaultEffect::stopping)},
    {"ready-delay", int(FaultEffect::ready_delay)},
    {"extended-gap", int(FaultEffect::extended_gap)},
    {"mark-write", int(FaultEffect::mark_write)},
    {"mark-pass", int(FaultEffect::mark_pass)},
    {"record-gap", int(FaultEffect::record_gap)},
    {"backspace-gap", int(FaultEffect::backspace_gap)},
};

// A time in milliseconds (microseconds for the byte time), decimals allowed, not negative and
// below a day.
bool time_amount(std::string_view text, double& value) {
  if (text.empty() || text.size() > 32) return false;
  const std::string copy(text);
  char* end = nullptr;
  value = std::strtod(copy.c_str(), &end);
  // The whole text must be used up, and the first character must be a digit, which shuts out
  // signs, leading blanks, "inf", "nan" and forms such as ".5".
  return end == copy.c_str() + copy.size() && value >= 0 && value < 86'400'000.0 &&
         (copy[0] >= '0' && copy[0] <= '9');
}

template <std::size_t N>
std::optional<int> lookup(const Name (&names)[N], std::string_view word) {
  for (const auto& n : names)
    if (n.text == word) return n.value;
  return std::nullopt;
}

template <typename T>
bool number(std::string_view text, T& value) {
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Trailing characters fail as well as overflow, so "3x" is refused; so is an empty argument.
  return ec == std::errc{} && p == text.data() + text.size();
}

// Words may come in any order, but a line that is not blank needs exactly one effect. "read at=2
// times=3 crc" gives operation read, object 2, three attempts and a CRC error. A blank line
// succeeds with empty left true, so the caller adds nothing.
bool parse_rule(std::string_view line, FaultRule& rule, bool& empty) {
  empty = true;
  bool have_effect = false;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    std::size_t j = i;
    while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r') ++j;
    if (j == i) break;
    const std::string_view word = line.substr(i, j - i);
    i = j;
    empty = false;
    const std::size_t eq = word.find('=');
    // Without '=' eq is npos, so key becomes the whole word and arg stays empty; a bare "at" then
    // fails as a number.
    const std::string_view key = word.substr(0, eq);
    const std::string_view arg = eq == std::string_view::npos ? std::string_view{} : word.substr(eq + 1);
    if (auto op = lookup(kOps, word)) {
      rule.op = FaultOp(*op);
    } else if (word == "next") {
      rule.next = true;
    } else if (word == "moving" || word == "stopped") {
      rule.moving = word == "moving";
    } else if (word == "always") {
      rule.times = 0;
    } else if (key == "at") {
      std::size_t v = 0;
      if (!number(arg, v)) return false;
      rule.at = v;
    } else if (key == "times") {
      // Here times=0 is accepted too and means the same as always.
      if (arg == "always") rule.times = 0;
      else if (!number(arg, rule.times) || rule.times < 0) return false;
    } else if (key == "after") {
      std::uint64_t v = 0;
      if (!number(arg, v)) return false;
      rule.after_status_reads = v;
    } else if (auto effect = lookup(kEffects, key)) {
      if (have_effect) return false;
      have_effect = true;
      rule.effect = FaultEffect(*effect);
      if (rule.effect == FaultEffect::stuck_counter_bit) {
        const std::size_t colon = arg.find(':');
        // For "3:0" this reads bit 3 and the part after the colon makes the stuck value 0. Without
        // a colon the whole argument is the bit and the default value of 1 stands.
        if (!number(arg.substr(0, colon), rule.bit) || rule.bit < 0 || rule.bit > 7) return false;
        if (colon != std::string_view::npos) {
          const std::string_view v = arg.substr(colon + 1);
          if (v != "0" && v != "1") return false;
          rule.stuck_value = v == "1";
        }
      } else if (rule.effect == FaultEffect::flip_byte) {
        std::uint32_t index = 0;
        if (!number(arg, index)) return false;
        rule.amount = index;
      } else if (rule.effect == FaultEffect::drive_type) {
        static constexpr std::string_view kTypes[] = {"5300", "5003", "5306", "5309"};
        const auto* type = std::find(std::begin(kTypes), std::end(kTypes), arg);
        if (type == std::end(kTypes)) return false;
        // The position in kTypes is the type index, so 5306 is stored as 2; the order of the list
        // matters.
        rule.amount = double(type - std::begin(kTypes));
      } else if (is_timing_effect(rule.effect)) {
        if (!time_amount(arg, rule.amount)) return false;
        // time_amount lets 0 through, so the byte time needs its own lower limit of 1 us.
        if (rule.effect == FaultEffect::byte_time && rule.amount < 1) return false;
      } else if (!arg.empty()) {
        // The remaining effects take no value: "crc=1" is refused.
        return false;
      }
    } else {
      return false;
    }
  }
  return empty || have_effect;
}

}  // namespace

// These three tests compare positions in the enumeration, so a new effect must be placed inside
// its group. The controller group runs to the end and therefore includes the drive type and all
// timing effects.
bool is_controller_fault(FaultEffect effect) { return effect >= FaultEffect::stuck_counter_bit; }
bool is_timing_effect(FaultEffect effect) { return effect >= FaultEffect::load_point_start; }
bool is_operator_effect(FaultEffect effect) {
  return effect >= FaultEffect::offline && effect <= FaultEffect::ring_on;
}

// Rules ahead of a bad one stay added when this returns false. The split comes before the comment
// is cut off, so a ';' also ends a comment.
bool FaultSet::parse(std::string_view script, std::string* error) {
  while (!script.empty()) {
    const std::size_t end = script.find_first_of(";\n");
    std::string_view line = script.substr(0, end);
    script = end == std::string_view::npos ? std::string_view{} : script.substr(end + 1);
    if (const std::size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    FaultRule rule;
    bool empty = true;
    if (!parse_rule(line, rule, empty)) {
      if (error) *error = "fault rule not understood: " + std::string(line);
      return false;
    }
    if (!empty) add(rule);
  }
  return true;
}

void FaultSet::add(const FaultRule& rule) {
  Armed armed{rule, 0, commands_, false};
  // Turns the relative count into an absolute one: with 10 reads so far, after=3 is stored as 13
  // and falls due on the third read from now.
  if (is_operator_effect(rule.effect) && rule.after_status_reads)
    armed.rule.after_status_reads = status_reads_ + *rule.after_status_reads;
  rules_.push_back(armed);
}

void FaultSet::clear() { rules_.clear(); }

bool FaultSet::uses_position() const {
  for (const auto& a : rules_)
    if (!a.done && a.rule.at) return true;
  return false;
}

FaultHits FaultSet::take(FaultOp op, std::size_t object_index, bool moving) {
  // Counts every command, matched or not, because the window of a "next" rule is measured with it.
  ++commands_;
  FaultHits hits;
  for (auto& a : rules_) {
    const FaultRule& r = a.rule;
    if (a.done || is_controller_fault(r.effect) || is_operator_effect(r.effect)) continue;
    // A rule armed after command 5 with times=2 covers commands 6 and 7 and is retired at 8, even
    // if neither matched its other conditions. With times 0 the window never closes.
    if (r.next && commands_ > a.from_command + std::uint64_t(r.times ? r.times : 1) && r.times != 0) {
      a.done = true;
      continue;
    }
    // A command that fails one of these conditions does not use up an attempt.
    if (r.op != FaultOp::any && r.op != op) continue;
    if (r.at && *r.at != object_index) continue;
    if (r.moving && *r.moving != moving) continue;
    // Several rules can hit the same command and their flags add up; for the flipped byte the last
    // matching rule wins.
    switch (r.effect) {
      case FaultEffect::crc: hits.crc = true; break;
      case FaultEffect::parity: hits.parity = true; break;
      case FaultEffect::bad_tape: hits.bad_tape = true; break;
      case FaultEffect::bad_tape_retry: hits.bad_tape_retry = true; break;
      case FaultEffect::data_lost: hits.data_lost = true; break;
      case FaultEffect::long_record: hits.long_record = true; break;
      case FaultEffect::no_interrupt: hits.no_interrupt = true; break;
      case FaultEffect::wrong_check: hits.wrong_check = true; break;
      case FaultEffect::flip_byte: hits.flip = std::size_t(r.amount); break;
      default: break;
    }
    // times 0 skips the count, so such a rule is never retired here; with times=2 the second hit
    // retires it.
    if (r.times != 0 && ++a.used >= r.times) a.done = true;
  }
  return hits;
}

// Runs after status_read has counted the current read, so a stored count of 13 is met by the 13th
// read. Rules without a count are due at the first read; done keeps an effect from being delivered
// twice.
std::vector<FaultEffect> FaultSet::due_at_status_read() {
  std::vector<FaultEffect> due;
  for (auto& a : rules_) {
    if (a.done || !is_operator_effect(a.rule.effect)) continue;
    if (!a.rule.after_status_reads || status_reads_ >= *a.rule.after_status_reads) {
      due.push_back(a.rule.effect);
      a.done = true;
    }
  }
  return due;
}

std::vector<FaultEffect> FaultSet::status_read_due_now() {
  std::vector<FaultEffect> due;
  for (auto& a : rules_) {
    // Rules with a read count are left armed for due_at_status_read.
    if (a.done || !is_operator_effect(a.rule.effect) || a.rule.after_status_reads) continue;
    due.push_back(a.rule.effect);
    a.done = true;
  }
  return due;
}

// The earliest added rule wins when several name the same effect. The pointer leads into rules_,
// so it must not be kept across add or clear.
const FaultRule* FaultSet::find(FaultEffect effect) const {
  for (const auto& a : rules_)
    if (a.rule.effect == effect && !a.done) return &a.rule;
  return nullptr;
}

}  // namespace pc
