/*
 * Mounts the tape image and carries out load and unload, both of which leave the image rewound.
 */
#include "platform/machine/tape_drive.h"

namespace pc {

TapeDrive::TapeDrive(const std::string& image_path, bool online) : online_(online) {
  loaded_ = image_.open(image_path) != TapeStatus::unattached;
}

void TapeDrive::unload() {
  loaded_ = false;
  at_load_point = false;
  moved_back = false;
  image_.rewind();
}

void TapeDrive::load() {
  // Tried again here because the constructor's open may have failed.
  if (!image_.attached()) image_.open(image_.path());
  loaded_ = image_.attached();
  image_.rewind();
  at_load_point = true;
  moved_back = false;
  online_ = true;
}

}  // namespace pc
