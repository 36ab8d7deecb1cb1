// How the manufacturing-execution program ends on a failure of its application code, on the main
// thread and on the monitor thread alike.
#pragma once

#include <cstdio>
#include <functional>

// Runs the body and returns when it returns. A thrown text is printed as "Application exception"
// directly followed by the text, the output is flushed and the process ends at once with status 0,
// so that neither thread can use an interface object being torn down. An allocation failure
// (std::bad_alloc, which is no text) prints "Application exceptionout of memory" and ends the
// process with status 1.
void RunOrdovantApplication(const std::function<void()> &body, std::FILE *out = stdout);
