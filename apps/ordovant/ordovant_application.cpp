#include "apps/ordovant/ordovant_application.h"

#include <cstdlib>
#include <new>
#include <string>
#include <string_view>

#include "apps/common/console_line.h"

void RunOrdovantApplication(const std::function<void()> &body, std::FILE *out) {
  try {
    body();
  } catch (const std::string &text) {
    static constexpr std::string_view kPrefix = "Application exception";
    try {
      WriteConsoleLine(std::string(kPrefix) + text, out);
    } catch (const std::bad_alloc &) {
      std::fwrite(kPrefix.data(), 1, kPrefix.size(), out);
      WriteConsoleLine(text, out);
    }
    std::fflush(out);
    std::_Exit(0);
  } catch (const std::bad_alloc &) {
    std::fputs("Application exceptionout of memory\n", out);
    std::fflush(out);
    std::_Exit(1);
  }
}
