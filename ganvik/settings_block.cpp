// ganvik's settings as they lie in its executable: each marker, then its record. "Сохpанить"
// in the settings form rewrites the records in the file; the next start loads the stored values.
#include "ganvik/ganvik.h"

// Factory values: 5003, 8 write retries, 8 read retries, rewrite with gap on, 2 other retries.
[[gnu::used]] DriveSettingsBlock ganvik_drive_settings = {
    {'M', 'a', 'G', 't', 'A', 'P', 'e', ' '},
    {{0x00, 0x20, 0x00, 0x08, 0x00, 0x08, 0x00, 0x01, 0x00, 0x02}},
};

[[gnu::used]] TestSettingsBlock ganvik_test_settings = {
    {'G', 'a', 'N', 'v', 'I', 'K', ' ', 'P'},
    {1, 0, 0, 2, 2, 1, 5, 1, 1, {0, 1, 0, 0, 0, 0}},
};
