// Console output of the production line's programs. The middleware logs to the standard output
// as well, and the programs run with their output read through pipes, so every line is built
// first and then written together with its line end in one call and flushed: a line is never
// split by another thread's output nor held back in a buffer.
#pragma once

#include <cstdio>
#include <functional>
#include <string_view>

// Writes the line and a line end in one call, then flushes the stream. A line that cannot be
// assembled (no memory) is written in two pieces instead.
void WriteConsoleLine(std::string_view line, std::FILE *out = stdout);

// Reads a decimal integer the way the programs' options do: leading blanks and a sign, then the
// leading digits; text without digits gives 0, and a value beyond the range of int is clamped to
// its nearest end.
int ReadOptionNumber(const char *text);

// Runs the body of a program's application code and returns when it returns. A thrown text is
// printed as prefix and the text, the output is flushed and the process ends at once with status
// 0: the middleware's threads may still use the program's entities, so nothing is torn down. An
// allocation failure (std::bad_alloc, which is no text) prints prefix and "out of memory" and ends
// the process with status 1.
void RunApplicationBody(const std::function<void()> &body, std::string_view prefix, std::FILE *out);
