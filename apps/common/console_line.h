// Console output of the production line's programs. The middleware logs to the standard output
// as well, and the programs run with their output read through pipes, so every line is built
// first and then written together with its line end in one call and flushed: a line is never
// split by another thread's output nor held back in a buffer.
#pragma once

#include <cstdio>
#include <string_view>

// Writes the line and a line end in one call, then flushes the stream. A line that cannot be
// assembled (no memory) is written in two pieces instead.
void WriteConsoleLine(std::string_view line, std::FILE *out = stdout);

// Reads a decimal integer the way the programs' options do: leading blanks and a sign, then the
// leading digits; text without digits gives 0, and a value beyond the range of int is clamped to
// its nearest end.
int ReadOptionNumber(const char *text);
