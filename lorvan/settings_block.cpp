// lorvan's drive settings as they lie in its executable: the marker, then the 10-byte record.
// S rewrites the record in the file; the next start loads the stored values.
#include "tape/exe_settings.h"

// Factory values: 5003, 1 write retry, 8 read retries, rewrite with gap on, 8 other retries.
[[gnu::used]] DriveSettingsBlock lorvan_drive_settings = {
    {'M', 'a', 'G', 't', 'A', 'P', 'e', ' '},
    {{0x00, 0x20, 0x00, 0x01, 0x00, 0x08, 0x00, 0x01, 0x00, 0x08}},
};
