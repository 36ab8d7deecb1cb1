// Property lists: every "dds." configuration property reaches the core as a presentation property
// list (the participant's, each writer's and reader's, the lists that discovery receives). This
// holds their comparison, their copy into preallocated space, lookups of a value, a boolean or an
// integer with a base/derived fallback, and the plug-in-qualified lookup. Lookups never allocate
// and return pointers into the list's own strings.
#pragma once

#include <cstddef>
#include <cstdint>

struct PRESProperty {
  char *name;
  char *value;
  int32_t propagate;
};

struct PRESPropertyQosPolicy {
  uint32_t _maximum;       // entries the buffer holds
  uint32_t _length;        // entries in use
  PRESProperty *_buffer;
  uint32_t _string_maximum;  // octets of string space
  uint32_t _string_length;   // octets of string space in use
  char *_string_buffer;      // names and values of copied entries, each with its terminator
};

int PRESPropertyQosPolicy_compare(const PRESPropertyQosPolicy *left, const PRESPropertyQosPolicy *right);
// A copy that must not truncate: on failure the destination is left with no entries.
bool PRESPropertyQosPolicy_copy(PRESPropertyQosPolicy *out, const PRESPropertyQosPolicy *in);
// Copies as many whole entries as the destination holds; false when the string space ran out.
bool PRESPropertyQosPolicy_copyAtMostMaximum(PRESPropertyQosPolicy *out, const PRESPropertyQosPolicy *in);

const char *PRESSequenceProperty_getValue(const PRESPropertyQosPolicy *self, const char *name);
const char *PRESSequenceProperty_getBaseDerivedValue(const PRESPropertyQosPolicy *base,
                                                     const PRESPropertyQosPolicy *derived, const char *name);
bool PRESSequenceProperty_getBoolean(const PRESPropertyQosPolicy *self, int *value, const char *name);
bool PRESSequenceProperty_getBoolean2(const PRESPropertyQosPolicy *base, const PRESPropertyQosPolicy *derived,
                                      int *value, const char *name);
// Base-0 conversion (decimal, "0x" hexadecimal, leading-0 octal), trailing text ignored; a number
// outside the 32-bit range saturates to INT32_MIN or INT32_MAX.
bool PRESSequenceProperty_getInt(const PRESPropertyQosPolicy *self, int32_t *value, const char *name);
bool PRESSequenceProperty_getInt2(const PRESPropertyQosPolicy *base, const PRESPropertyQosPolicy *derived,
                                  int32_t *value, const char *name);
bool PRESPropertyValue_isTrue(const char *value);

// The name a property has for a plug-in: null when the property is not the plug-in's (see the
// reduction rule in property.cpp), else a pointer into propertyName.
const char *PRESPropertyQosPolicy_reducePluginName(const char *propertyName, const char *pluginName);
const char *PRESPropertyQosPolicy_getPluginValue(const PRESPropertyQosPolicy *self, const char *pluginName,
                                                 const char *unqualifiedPropertyName);
