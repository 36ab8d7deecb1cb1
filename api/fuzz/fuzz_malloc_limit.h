// The start every fuzz target of the function interface shares: under libFuzzer, a malloc limit of
// 64 MB is added to the command line (unless one is given there), so that an input which makes a
// reader ask for a large block fails the run. The corpus replay program takes every argument as a
// path, so it is given none.
#pragma once

#include <cstring>
#include <vector>

// Defined by libFuzzer only; the corpus replay leaves it null.
extern "C" __attribute__((weak)) int LLVMFuzzerRunDriver(int *argc, char ***argv,
                                                         int (*callback)(const unsigned char *, size_t));

inline void ApiFuzz_addMallocLimit(int *argc, char ***argv) {
  if (LLVMFuzzerRunDriver == nullptr || argc == nullptr || argv == nullptr) {
    return;
  }
  static char limit[] = "-malloc_limit_mb=64";
  static std::vector<char *> arguments;
  arguments.assign(*argv, *argv + *argc);
  for (char *argument : arguments) {
    if (std::strncmp(argument, "-malloc_limit_mb=", 17) == 0) {
      return;
    }
  }
  arguments.push_back(limit);
  arguments.push_back(nullptr);
  *argc = static_cast<int>(arguments.size()) - 1;
  *argv = arguments.data();
}
