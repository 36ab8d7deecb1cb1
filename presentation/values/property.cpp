#include "presentation/values/property.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "containers/string.h"
#include "presentation/pres_log.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PARTICIPANT;

// Appends one string with its terminator at the end of the string space; false when it does not fit.
bool appendString(PRESPropertyQosPolicy *to, const char *text, char **where) {
  if (to->_string_buffer == nullptr) {
    return false;
  }
  const size_t n = strlen(text) + 1;
  const size_t left = to->_string_maximum > to->_string_length ? to->_string_maximum - to->_string_length : 0;
  if (n > left) {
    return false;
  }
  *where = to->_string_buffer + to->_string_length;
  memcpy(*where, text, n);
  to->_string_length += static_cast<uint32_t>(n);
  return true;
}

}  // namespace

int PRESPropertyQosPolicy_compare(const PRESPropertyQosPolicy *left, const PRESPropertyQosPolicy *right) {
  PRES_precondition(SUB, "PRESPropertyQosPolicy_compare", left == nullptr || right == nullptr,
                    "left == ((void *)0) || right == ((void *)0)", return -1);
  if (left->_length != right->_length) {
    return left->_length > right->_length ? 1 : -1;
  }
  for (uint32_t i = 0; i < left->_length; ++i) {
    const PRESProperty &l = left->_buffer[i];
    const PRESProperty &r = right->_buffer[i];
    int c = strcmp(l.name, r.name);
    if (c != 0) {
      return c;
    }
    c = strcmp(l.value, r.value);
    if (c != 0) {
      return c;
    }
    if ((l.propagate != 0) != (r.propagate != 0)) {
      return -1;
    }
  }
  return 0;
}

bool PRESPropertyQosPolicy_copy(PRESPropertyQosPolicy *out, const PRESPropertyQosPolicy *in) {
  static const char *const METHOD = "PRESPropertyQosPolicy_copy";
  PRES_precondition(SUB, METHOD, out == nullptr || in == nullptr, "out == ((void *)0) || in == ((void *)0)",
                    return false);
  const PRESPropertyQosPolicy *from = in;
  PRESPropertyQosPolicy *to = out;
  PRES_precondition(SUB, METHOD,
                    (from->_length > 0 && from->_buffer == nullptr) || (from->_length > 0 && to->_buffer == nullptr) ||
                        (from->_length > to->_maximum) ||
                        (from->_string_length > 0 && (from->_string_buffer == nullptr || to->_string_buffer == nullptr)) ||
                        (from->_string_length > to->_string_maximum),
                    "from == ((void *)0) || to == ((void *)0) || (from->_length > 0 && from->_buffer == ((void *)0)) "
                    "|| (from->_length > 0 && to->_buffer == ((void *)0)) || (from->_length > to->_maximum) || "
                    "(from->_string_length > 0 && (from->_string_buffer == ((void *)0) || to->_string_buffer == "
                    "((void *)0))) || (from->_string_length > to->_string_maximum)",
                    return false);
  if (!PRESPropertyQosPolicy_copyAtMostMaximum(out, in)) {
    out->_length = 0;
    out->_string_length = 0;
    return false;
  }
  return true;
}

bool PRESPropertyQosPolicy_copyAtMostMaximum(PRESPropertyQosPolicy *out, const PRESPropertyQosPolicy *in) {
  static const char *const METHOD = "PRESPropertyQosPolicy_copyAtMostMaximum";
  PRES_precondition(SUB, METHOD, out == nullptr || in == nullptr, "out == ((void *)0) || in == ((void *)0)",
                    return false);
  const PRESPropertyQosPolicy *from = in;
  PRESPropertyQosPolicy *to = out;
  PRES_precondition(SUB, METHOD, to->_buffer == nullptr && to->_maximum > 0,
                    "to->_buffer == ((void *)0) && to->_maximum > 0", return false);
  PRES_precondition(SUB, METHOD,
                    (from->_length > 0 && from->_buffer == nullptr) ||
                        (from->_string_length > 0 && from->_string_buffer == nullptr),
                    "from == ((void *)0) || to == ((void *)0) || (from->_length > 0 && from->_buffer == ((void *)0)) "
                    "|| (from->_string_length > 0 && from->_string_buffer == ((void *)0))",
                    return false);
  to->_length = 0;
  to->_string_length = 0;
  const uint32_t n = from->_length < to->_maximum ? from->_length : to->_maximum;
  if (from->_length == 0) {
    return true;
  }
  for (uint32_t i = 0; i < n; ++i) {
    const PRESProperty &src = from->_buffer[i];
    PRESProperty &dst = to->_buffer[i];
    const uint32_t mark = to->_string_length;
    if (src.name == nullptr || src.value == nullptr || !appendString(to, src.name, &dst.name) ||
        !appendString(to, src.value, &dst.value)) {
      to->_string_length = mark;
      break;
    }
    dst.propagate = src.propagate;
    ++to->_length;
  }
  return to->_length == n;
}

const char *PRESSequenceProperty_getValue(const PRESPropertyQosPolicy *self, const char *name) {
  PRES_precondition(SUB, "PRESSequenceProperty_getValue", self == nullptr || name == nullptr,
                    "self == ((void *)0) || name == ((void *)0)", return nullptr);
  if (self->_buffer == nullptr) {
    return nullptr;
  }
  for (uint32_t i = 0; i < self->_length; ++i) {
    const PRESProperty &p = self->_buffer[i];
    if (p.name != nullptr && strcmp(p.name, name) == 0) {
      return p.value;
    }
  }
  return nullptr;
}

const char *PRESSequenceProperty_getBaseDerivedValue(const PRESPropertyQosPolicy *base,
                                                     const PRESPropertyQosPolicy *derived, const char *name) {
  PRES_precondition(SUB, "PRESSequenceProperty_getBaseDerivedValue", base == nullptr && derived == nullptr,
                    "base == ((void *)0) && derived == ((void *)0)", return nullptr);
  const char *value = PRESSequenceProperty_getValue(derived, name);
  if (value != nullptr) {
    return value;
  }
  return PRESSequenceProperty_getValue(base, name);
}

bool PRESSequenceProperty_getBoolean(const PRESPropertyQosPolicy *self, int *value, const char *name) {
  PRES_precondition(SUB, "PRESSequenceProperty_getBoolean", self == nullptr || name == nullptr || value == nullptr,
                    "self == ((void *)0) || name == ((void *)0) || value == ((void *)0)", return false);
  const char *text = PRESSequenceProperty_getValue(self, name);
  return text != nullptr && REDAString_strToBoolean(text, value) != 0;
}

bool PRESSequenceProperty_getBoolean2(const PRESPropertyQosPolicy *base, const PRESPropertyQosPolicy *derived,
                                      int *value, const char *name) {
  PRES_precondition(SUB, "PRESSequenceProperty_getBoolean2", derived == nullptr, "derived == ((void *)0)",
                    return false);
  if (PRESSequenceProperty_getBoolean(derived, value, name)) {
    return true;
  }
  return base != nullptr && PRESSequenceProperty_getBoolean(base, value, name);
}

bool PRESSequenceProperty_getInt(const PRESPropertyQosPolicy *self, int32_t *value, const char *name) {
  PRES_precondition(SUB, "PRESSequenceProperty_getInt", self == nullptr || name == nullptr || value == nullptr,
                    "self == ((void *)0) || name == ((void *)0) || value == ((void *)0)", return false);
  const char *text = PRESSequenceProperty_getValue(self, name);
  if (text == nullptr) {
    return false;
  }
  char *end = nullptr;
  errno = 0;
  const long v = strtol(text, &end, 0);
  if (end == text) {
    return false;
  }
  // strtol reads 64 bits here; the stored value saturates at the 32-bit limits as the text asks.
  *value = v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v));
  return true;
}

bool PRESSequenceProperty_getInt2(const PRESPropertyQosPolicy *base, const PRESPropertyQosPolicy *derived,
                                  int32_t *value, const char *name) {
  PRES_precondition(SUB, "PRESSequenceProperty_getInt2", derived == nullptr, "derived == ((void *)0)", return false);
  if (PRESSequenceProperty_getInt(derived, value, name)) {
    return true;
  }
  return base != nullptr && PRESSequenceProperty_getInt(base, value, name);
}

bool PRESPropertyValue_isTrue(const char *value) {
  int b = 0;
  return value != nullptr && REDAString_strToBoolean(value, &b) != 0 && b == 1;
}

// The reduction: with L the plug-in name's length and N the position of its last "." (0 when
// that is the first character or there is none):
// - L 0: the name whole;
// - the name begins with the plug-in name and is longer: what follows it and one separator;
// - otherwise, N 0: the name whole (unqualified names match);
// - otherwise, the name is longer than N and begins with the plug-in name's first N characters:
//   what follows those and one separator;
// - otherwise the property is not the plug-in's. A name equal to the plug-in name, or to its
//   N-character prefix, yields nothing.
const char *PRESPropertyQosPolicy_reducePluginName(const char *propertyName, const char *pluginName) {
  if (propertyName == nullptr || pluginName == nullptr) {
    return nullptr;
  }
  const size_t l = strlen(pluginName);
  if (l == 0) {
    return propertyName;
  }
  const char *lastDot = strrchr(pluginName, '.');
  const size_t n = lastDot != nullptr && lastDot != pluginName ? static_cast<size_t>(lastDot - pluginName) : 0;
  const size_t length = strlen(propertyName);
  if (strcmp(propertyName, pluginName) == 0) {
    return nullptr;
  }
  if (length > l && strncmp(propertyName, pluginName, l) == 0) {
    return propertyName + l + 1;
  }
  if (n == 0) {
    return propertyName;
  }
  if (length > n && strncmp(propertyName, pluginName, n) == 0) {
    return propertyName + n + 1;
  }
  return nullptr;
}

const char *PRESPropertyQosPolicy_getPluginValue(const PRESPropertyQosPolicy *self, const char *pluginName,
                                                 const char *unqualifiedPropertyName) {
  PRES_precondition(SUB, "PRESPropertyQosPolicy_getPluginValue",
                    self == nullptr || pluginName == nullptr || unqualifiedPropertyName == nullptr,
                    "self == ((void *)0) || pluginName == ((void *)0) || unqualifiedPropertyName == ((void *)0)",
                    return nullptr);
  if (self->_buffer == nullptr) {
    return nullptr;
  }
  for (uint32_t i = 0; i < self->_length; ++i) {
    const char *reduced = PRESPropertyQosPolicy_reducePluginName(self->_buffer[i].name, pluginName);
    if (reduced != nullptr && strcmp(reduced, unqualifiedPropertyName) == 0) {
      return self->_buffer[i].value;
    }
  }
  return nullptr;
}
