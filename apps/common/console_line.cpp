/*
 * Builds each console line in memory so that one write and a flush put it out whole, parses option
 * numbers with clamping, and turns exceptions from an application body into a last printed line
 * and an immediate exit.
 */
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
  // strtol reports overflow through errno, so the caller's value is kept and put back afterwards.
  errno = 0;
  const long value = std::strtol(text, nullptr, 10);
  errno = saved;
  // With a 64-bit long, 3000000000 arrives here unchanged and becomes 2147483647.
  if (value > INT_MAX) {
    return INT_MAX;
  }
  if (value < INT_MIN) {
    return INT_MIN;
  }
  return static_cast<int>(value);
}

void RunApplicationBody(const std::function<void()> &body, std::string_view prefix, std::FILE *out) {
  try {
    body();
  } catch (const std::string &text) {
    try {
      WriteConsoleLine(std::string(prefix) + text, out);
    } catch (const std::bad_alloc &) {
      std::fwrite(prefix.data(), 1, prefix.size(), out);
      WriteConsoleLine(text, out);
    }
    std::fflush(out);
    std::_Exit(0);
  } catch (const std::bad_alloc &) {
    // Built without the heap, and written in one call like every other line.
    char line[96];
    const int n = std::snprintf(line, sizeof line, "%.*sout of memory\n", static_cast<int>(prefix.size()),
                                prefix.data());
    // snprintf returns the length it wanted, not what fitted: for 120 the 95 characters in the
    // buffer are written.
    if (n > 0) std::fwrite(line, 1, static_cast<size_t>(n) < sizeof line ? static_cast<size_t>(n) : sizeof line - 1, out);
    std::fflush(out);
    std::_Exit(1);
  }
}
