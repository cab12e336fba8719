// The environment settings of the emulated machine, named here and nowhere else.
#pragma once

namespace pc::settings {

inline constexpr const char* kTape = "ZEP_TAPE";                  // the image in the drive
inline constexpr const char* kTapeCapacity = "ZEP_TAPE_CAPACITY";  // bytes to the end-of-tape marker
inline constexpr const char* kNoController = "ZEP_NO_CONTROLLER";  // 1: no controller card
inline constexpr const char* kOffline = "ZEP_OFFLINE";             // 1: the drive starts off line
inline constexpr const char* kFaults = "ZEP_FAULTS";               // fault rules, or @FILE
inline constexpr const char* kTrace = "ZEP_TRACE";                 // trace file, appended to
inline constexpr const char* kPace = "ZEP_PACE";                   // 1: rewinds and delays take real time
inline constexpr const char* kTapeGaps = "ZEP_TAPE_GAPS";          // 1: extended gaps written as erase-gap words

// A 2400-foot reel at 800 bytes per inch.
inline constexpr unsigned long long kDefaultCapacity = 2400ull * 12 * 800;

}  // namespace pc::settings
