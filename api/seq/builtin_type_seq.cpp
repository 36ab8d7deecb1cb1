// The built-in sample sequences and the deep copy members of their elements.
#include "api/seq/builtin_type_seq.h"

#include "korvane/dds_string.h"

namespace {

// The octets part of an assignment: a fresh array of exactly the source's length.
bool assignOctets(DDS_Long *length, DDS_Octet **value, DDS_Long srcLength, const DDS_Octet *srcValue) {
  // The old array is released before the new one is made, whatever its length, so a failed
  // duplicate cannot fall back to the old contents.
  if (*value != nullptr) {
    DDS_OctetBuffer_free(*value);
    *value = nullptr;
  }
  if (srcValue != nullptr) {
    *value = DDS_OctetBuffer_dup(srcValue, srcLength);
    // The length is cleared along with the null array, so that the pair never announces octets
    // that are not there.
    if (*value == nullptr) {
      *length = 0;
      return false;
    }
  }
  *length = srcLength;
  return true;
}

bool assignString(char **dst, const char *src) {
  if (*dst == src) return true;
  // A null result from the replace counts as a failure only when there was a text to copy; a null
  // source is a valid value.
  return DDS_String_replace(dst, src) != nullptr || src == nullptr;
}

}  // namespace

DDS_Boolean DDS_Octets_assign(DDS_Octets *dst, const DDS_Octets *src) {
  if (dst == nullptr || src == nullptr) return DDS_BOOLEAN_FALSE;
  // Self-assignment has to end here, because assignOctets would free the array and then duplicate
  // from it.
  if (dst == src) return DDS_BOOLEAN_TRUE;
  return assignOctets(&dst->length, &dst->value, src->length, src->value) ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

DDS_Boolean DDS_KeyedString_assign(DDS_KeyedString *dst, const DDS_KeyedString *src) {
  if (dst == nullptr || src == nullptr) return DDS_BOOLEAN_FALSE;
  if (dst == src) return DDS_BOOLEAN_TRUE;
  // Both parts are attempted even if the key fails, so after a false result the target may hold
  // one new part.
  const bool key = assignString(&dst->key, src->key);
  const bool value = assignString(&dst->value, src->value);
  return key && value ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

DDS_Boolean DDS_KeyedOctets_assign(DDS_KeyedOctets *dst, const DDS_KeyedOctets *src) {
  if (dst == nullptr || src == nullptr) return DDS_BOOLEAN_FALSE;
  if (dst == src) return DDS_BOOLEAN_TRUE;
  const bool key = assignString(&dst->key, src->key);
  const bool octets = assignOctets(&dst->length, &dst->value, src->length, src->value);
  return key && octets ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

// The default constructor runs first because the assignment tests and frees the old array, which
// must therefore be a set pointer.
DDS_Octets::DDS_Octets(const DDS_Octets &src) : DDS_Octets() { *this = src; }

// An assignment operator has no way to return the outcome; code that must notice a failed copy
// calls DDS_Octets_assign directly.
DDS_Octets &DDS_Octets::operator=(const DDS_Octets &src) {
  (void)DDS_Octets_assign(this, &src);
  return *this;
}

DDS_KeyedString::DDS_KeyedString(const DDS_KeyedString &src) : DDS_KeyedString() { *this = src; }

DDS_KeyedString &DDS_KeyedString::operator=(const DDS_KeyedString &src) {
  (void)DDS_KeyedString_assign(this, &src);
  return *this;
}

DDS_KeyedOctets::DDS_KeyedOctets(const DDS_KeyedOctets &src) : DDS_KeyedOctets() { *this = src; }

DDS_KeyedOctets &DDS_KeyedOctets::operator=(const DDS_KeyedOctets &src) {
  (void)DDS_KeyedOctets_assign(this, &src);
  return *this;
}

DDS_SEQUENCE_DEFINE(DDS_OctetsSeq);
DDS_SEQUENCE_DEFINE(DDS_KeyedStringSeq);
DDS_SEQUENCE_DEFINE(DDS_KeyedOctetsSeq);
