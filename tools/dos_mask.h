// DOS wildcard masks on Linux names. Name and extension are matched apart, each split at its
// last dot, so "*.*" also matches names without a dot and "*" only matches those. Letters match
// without regard to case; '*' matches the rest of its part; '?' matches one character, or
// nothing at the end of the part. Hidden (dot) files are the caller's business.
#pragma once

#include <string_view>

bool dos_mask_match(std::string_view mask, std::string_view name);
