// The reel-to-reel drive behind the controller: the mounted tape image, the operator's switches
// (on line, write ring, loaded) and where the reel is: at the load point or not, last moved back
// or forward, rewinding until when. The controller sequences commands; the drive only holds this.
#pragma once

#include <cstdint>
#include <string>

#include "platform/machine/tap_image.h"

namespace pc {

class TapeDrive {
 public:
  TapeDrive(const std::string& image_path, bool online);

  TapImage& image() { return image_; }
  const TapImage& image() const { return image_; }

  bool loaded() const { return loaded_; }
  bool online() const { return online_; }
  bool selected() const { return loaded_ && online_; }
  bool write_ring() const { return ring_ && !image_.read_only(); }

  bool at_load_point = true;   // the load-point marker is under the head
  bool moved_back = false;     // the last motion was backward (a write then leaves a longer gap)
  std::uint64_t rewind_end_ns = 0;      // rewinding until then
  std::uint64_t rewind_stopped_ns = 0;  // then stopping at the load point until then
  std::uint64_t stop_end_ns = 0;        // tape stopping after a command until then
  // Blank tape run over beyond the recorded data by reads and spaces forward. The image keeps
  // no place for it (a write there lands behind the data), but it brings the end-of-tape marker
  // nearer, so that reading on into blank tape ends at the marker as on a real reel.
  std::uint64_t blank_run_bytes = 0;

  bool rewinding(std::uint64_t now) const { return now < rewind_end_ns; }
  bool rewind_busy(std::uint64_t now) const { return now < rewind_stopped_ns; }
  bool stopping(std::uint64_t now) const {
    return now < stop_end_ns || (now >= rewind_end_ns && now < rewind_stopped_ns);
  }

  // Operator actions.
  void set_online(bool online) { online_ = online; }
  void set_ring(bool ring) { ring_ = ring; }
  void unload();
  void load();

 private:
  TapImage image_;
  bool loaded_ = false;
  bool online_ = true;
  bool ring_ = true;
};

}  // namespace pc
