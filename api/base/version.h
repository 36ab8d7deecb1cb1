// The joining of the two build texts, for tests.
#pragma once

#include <cstddef>

// The joined form's capacity, terminator included.
inline constexpr size_t ZOVA_CONFIG_VERSION_STRING_CAPACITY = 512;

// Writes into out (ZOVA_CONFIG_VERSION_STRING_CAPACITY characters) what ZOVA_Config_Version_to_string
// gives for these two texts, reporting a text that does not fit.
void ZOVA_Config_Version_joinI(char *out, const char *core, const char *api);
