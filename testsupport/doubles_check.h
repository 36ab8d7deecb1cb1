// The check that keeps test doubles honest: a stand-in in a layer's tests/doubles/ folder must go as
// soon as a layer library defines the real function, so a name defined in both is a failure. Every
// layer library of the build is searched (the real function may come with a layer above the one
// whose tests link the double), and a definition counts whatever its form: a C++ function, an
// extern "C" one, a weak (inline or template) one. A doubles folder that is empty or gone (every
// double replaced by its real function) defines nothing and passes.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace korvane::test {

// Function names the doubles of a folder define: a definition line starting in column 0 with a
// return type, in a source file or in a header.
std::set<std::string> doubleNames(const std::filesystem::path &dir);

// The layer libraries of the build beside the running test program: static, or shared where the
// build makes them so.
std::vector<std::filesystem::path> layerLibraries();

// Whether a line of `nm -C --defined-only` defines name as a global function: text (T), weak (W, V)
// or indirect (i), with the demangled argument list of a C++ function or, for a C one, none.
bool definesFunction(const std::string &line, const std::string &name);

// The doubles folder of a layer, from the source tree's root: <root>/<layer>/tests/doubles.
std::filesystem::path doublesFolder(const std::filesystem::path &sourceRoot, const std::string &layer);

// Adds a test failure for each double of the folders that a layer library also defines, and one
// when a library that must be there (libkorvane_<layer>) is missing or nm cannot read a library.
void expectNoDoubleDefinedInALayer(const std::vector<std::filesystem::path> &doublesFolders,
                                   const std::vector<std::string> &requiredLayers);

}  // namespace korvane::test
