#include "apps/common/console_line.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <new>
#include <string>

void WriteConsoleLine(std::string_view line, std::FILE *out) {
  try {
    std::string text;
    text.reserve(line.size() + 1);
    text.append(line);
    text.push_back('\n');
    std::fwrite(text.data(), 1, text.size(), out);
  } catch (const std::bad_alloc &) {
    std::fwrite(line.data(), 1, line.size(), out);
    std::fputc('\n', out);
  }
  std::fflush(out);
}

int ReadOptionNumber(const char *text) {
  if (text == nullptr) {
    return 0;
  }
  const int saved = errno;
  errno = 0;
  const long value = std::strtol(text, nullptr, 10);
  errno = saved;
  if (value > INT_MAX) {
    return INT_MAX;
  }
  if (value < INT_MIN) {
    return INT_MIN;
  }
  return static_cast<int>(value);
}
