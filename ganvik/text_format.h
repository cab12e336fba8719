// printf-style text for the test screens and the log, cut at 499 bytes: the screen routine
// formats into a buffer of 500.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string>

namespace ganvik {

std::string format(const char* fmt, auto... args) {
  char buffer[500];
  const int n = std::snprintf(buffer, sizeof buffer, fmt, args...);
  return std::string(buffer, n < 0 ? 0 : std::min<std::size_t>(std::size_t(n), sizeof buffer - 1));
}

}  // namespace ganvik
