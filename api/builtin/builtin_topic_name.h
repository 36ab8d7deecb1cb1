// A name the service wrote into a work buffer of its own size, copied into a built-in topic
// data's string whose size the caller does not know.
#pragma once

#include <cstdint>

// Copies value into *member: a missing string gets room for the whole name length (255
// characters); an existing one is reused only when its text is at least as long (its buffer is at
// least that long), else replaced. False, logged under method and submodule as the failure to
// create name, when memory runs out.
bool DDS_BuiltinTopicData_copy_nameI(char **member, const char *value, const char *method, uint32_t submodule,
                                     const char *name);
