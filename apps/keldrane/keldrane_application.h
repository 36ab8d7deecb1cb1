// How the station program ends on a failure of its application code.
#pragma once

#include <cstdio>
#include <functional>

// Runs the body (the station's start-up and lot loop) and returns when it returns. A thrown text
// is printed as "Application exception " and the text, the output is flushed and the process ends
// at once with status 0: the middleware's threads may still use the station's entities, so
// nothing is torn down. An allocation failure (std::bad_alloc, which is no text) prints
// "Application exception out of memory" and ends the process with status 1.
void RunKeldraneApplication(const std::function<void()> &body, std::FILE *out = stdout);
