/*
 * Gives the unicast, encapsulation, multicast and multicast mapping entries their initialize,
 * finalize, copy and comparison operations, and defines the sequences that hold them. The entries
 * own their strings and nested sequences, so copies are deep and finalizers release what the entry
 * holds. Small shared helpers carry the rules for null text, refused finalization and
 * element-by-element comparison. An entry must be initialized before it is copied into or
 * finalized, because both act on the pointers and sequences already in it. The multicast settings
 * can also be written out as XML.
 */
#include "api/seq/transport_seq.h"

#include <cstring>

#include "api/base/api_log.h"
#include "api/seq/encapsulation_id_seq.h"
#include "api/seq/sequence_extras.h"
#include "api/seq/string_seq.h"
#include "korvane/dds_string.h"
#include "korvane/dds_xml_helper.h"
#include "xml/save_context.h"

DDS_SEQUENCE_DEFINE(DDS_TransportUnicastSettingsSeq);
DDS_SEQUENCE_DEFINE(DDS_TransportEncapsulationSettingsSeq);
DDS_SEQUENCE_DEFINE(DDS_TransportMulticastSettingsSeq);
DDS_SEQUENCE_DEFINE(DDS_TransportMulticastMappingSeq);

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_INFRASTRUCTURE;

// A string sequence's copy, in the form the element copies need it: success or failure.
bool copyTransports(DDS_StringSeq *dst, const DDS_StringSeq *src) { return DDS_StringSeq_copy(dst, src) != nullptr; }

// Finalizes a sequence, logging a refusal (a lent buffer) under method.
template <typename Seq>
void finalizeOrLog(Seq *seq, const char *method) {
  // A refusal goes no further than the log: the finalizers return nothing and carry on with their
  // remaining fields.
  if (!DDSSequenceOps<Seq>::finalize(seq)) DDSLog_error(SUB, method, &DDS_LOG_SEQUENCE_NOT_OWNER);
}

// Replaces *dst with a copy of src (null gives null); false when the copy failed.
bool replaceText(char **dst, const char *src) {
  // A null source releases the old text and clears the pointer, which cannot fail. The mapping
  // finalizers use this branch as their release step and so ignore the result.
  if (src == nullptr) {
    DDS_String_free(*dst);
    *dst = nullptr;
    return true;
  }
  return DDS_String_replace(dst, src) != nullptr;
}

bool sameText(const char *a, const char *b) {
  // With at least one side null, comparing the pointers is true only when both are. A null text
  // and an empty one therefore count as different, and strcmp never receives a null.
  if (a == nullptr || b == nullptr) return a == b;
  return std::strcmp(a, b) == 0;
}

// The casts are there because the string sequence comparison takes non-const pointers.
bool sameTransports(const DDS_StringSeq *a, const DDS_StringSeq *b) {
  return DDS_StringSeq_equals(const_cast<DDS_StringSeq *>(a), const_cast<DDS_StringSeq *>(b)) != DDS_BOOLEAN_FALSE;
}

// The comparison both multicast sequences share: lengths (a difference logged when asked), then
// the elements in order.
template <typename Seq, typename Equal>
DDS_Long sequencesEqual(const Seq *left, const Seq *right, bool log, const char *method, Equal equal) {
  // Both sequences must be non-null. Order matters: the same entries in another order compare as
  // different.
  const DDS_Long n = DDSSequenceOps<Seq>::get_length(const_cast<Seq *>(left));
  if (n != DDSSequenceOps<Seq>::get_length(const_cast<Seq *>(right))) {
    // Only a length difference is logged here. A differing element ends the comparison with 0 and
    // no message from this function.
    if (log) DDSLog_error(SUB, method, &DDS_LOG_IMMUTABLE_POLICY_s, "sequence length");
    return 0;
  }
  for (DDS_Long i = 0; i < n; ++i) {
    const auto *a = DDSSequenceOps<Seq>::get_reference(const_cast<Seq *>(left), i);
    const auto *b = DDSSequenceOps<Seq>::get_reference(const_cast<Seq *>(right), i);
    if (!equal(a, b)) return 0;
  }
  return 1;
}

}  // namespace

// ---- Unicast receive entries ----

void DDS_TransportUnicastSettings_t_initialize(DDS_TransportUnicastSettings_t *self) {
  (void)DDS_StringSeq_initialize(&self->transports);
  self->receive_port = 0;
}

// Releases the transports only; the port is a plain value and keeps what it held.
void DDS_TransportUnicastSettings_t_finalize(DDS_TransportUnicastSettings_t *self) {
  finalizeOrLog(&self->transports, "DDS_TransportUnicastSettings_t_finalize");
}

DDS_TransportUnicastSettings_t *DDS_TransportUnicastSettings_t_copy(DDS_TransportUnicastSettings_t *self,
                                                                    const DDS_TransportUnicastSettings_t *from) {
  static const char *const METHOD = "DDS_TransportUnicastSettings_t_copy";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, from == nullptr, "from", return nullptr);
  // Copying an entry onto itself is done at once, so the transports are never both source and
  // target of a sequence copy.
  if (self == from) return self;
  // The transports go first because they can fail. If they do, the port keeps its old value and
  // the caller gets null.
  if (!copyTransports(&self->transports, &from->transports)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "transports");
    return nullptr;
  }
  self->receive_port = from->receive_port;
  return self;
}

DDS_ELEMENT_SPECIAL_MEMBERS_DEFINE(DDS_TransportUnicastSettings_t)

// ---- Encapsulation entries ----

void DDS_TransportEncapsulationSettings_t_initialize(DDS_TransportEncapsulationSettings_t *self) {
  (void)DDS_StringSeq_initialize(&self->transports);
  (void)DDS_EncapsulationIdSeq_initialize(&self->encapsulations);
}

// The two sequences are finalized independently, so a refusal for the transports does not keep the
// encapsulations from being released.
void DDS_TransportEncapsulationSettings_t_finalize(DDS_TransportEncapsulationSettings_t *self) {
  static const char *const METHOD = "DDS_TransportEncapsulationSettings_t_finalize";
  finalizeOrLog(&self->transports, METHOD);
  finalizeOrLog(&self->encapsulations, METHOD);
}

DDS_TransportEncapsulationSettings_t *DDS_TransportEncapsulationSettings_t_copy(
    DDS_TransportEncapsulationSettings_t *self, const DDS_TransportEncapsulationSettings_t *from) {
  static const char *const METHOD = "DDS_TransportEncapsulationSettings_t_copy";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, from == nullptr, "from", return nullptr);
  if (self == from) return self;
  if (!copyTransports(&self->transports, &from->transports)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "transports");
    return nullptr;
  }
  // When this second copy fails, the transports have already been replaced. A null result
  // therefore means the target may hold a mix of new and old content, though it must still be
  // finalized.
  if (DDS_EncapsulationIdSeq_copy(&self->encapsulations, &from->encapsulations) == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "encapsulations");
    return nullptr;
  }
  return self;
}

DDS_ELEMENT_SPECIAL_MEMBERS_DEFINE(DDS_TransportEncapsulationSettings_t)

// ---- Multicast receive entries ----

void DDS_TransportMulticastSettings_t_initialize(DDS_TransportMulticastSettings_t *self) {
  (void)DDS_StringSeq_initialize(&self->transports);
  // The address has to start as null: copy and finalize treat any other value as a string to
  // release.
  self->receive_address = nullptr;
  self->receive_port = 0;
}

void DDS_TransportMulticastSettings_t_finalize(DDS_TransportMulticastSettings_t *self) {
  finalizeOrLog(&self->transports, "DDS_TransportMulticastSettings_t_finalize");
  // The pointer is cleared after the release, so finalizing the entry again does not free the
  // address twice.
  if (self->receive_address != nullptr) {
    DDS_String_free(self->receive_address);
    self->receive_address = nullptr;
  }
  self->receive_port = 0;
}

// Unlike the unicast copy, this one logs nothing and does not check for null, so both pointers
// must be valid. It also does not stop at a failure: the transports, address and port are each
// attempted, and null is returned if either of the first two failed. After a null result the
// target may be partly updated.
DDS_TransportMulticastSettings_t *DDS_TransportMulticastSettings_t_copy(DDS_TransportMulticastSettings_t *self,
                                                                        const DDS_TransportMulticastSettings_t *from) {
  if (self == from) return self;
  const bool transportsCopied = copyTransports(&self->transports, &from->transports);
  const bool addressCopied = replaceText(&self->receive_address, from->receive_address);
  self->receive_port = from->receive_port;
  return transportsCopied && addressCopied ? self : nullptr;
}

// Returns 1 for equal and 0 otherwise, checking the cheap port first and the transports last. Only
// the first difference found is named, so entries that differ in both port and address report just
// the port. The same pointer on both sides, two nulls included, is equal; a single null is a
// difference.
DDS_Long DDS_TransportMulticastSettings_is_equal(const DDS_TransportMulticastSettings_t *left,
                                                 const DDS_TransportMulticastSettings_t *right, DDS_Boolean log) {
  // The differences are named as the unicast comparison names them.
  const char *difference = nullptr;
  if (left == right) return 1;
  if (left == nullptr || right == nullptr) {
    difference = "default_unicast value";
  } else if (left->receive_port != right->receive_port) {
    difference = "default_unicast value.receive_port";
  } else if ((left->receive_address == nullptr) != (right->receive_address == nullptr)) {
    return 0;  // an address on one side only is never reported
  } else if (!sameText(left->receive_address, right->receive_address)) {
    difference = "default_unicast value.receive_address";
  } else if (!sameTransports(&left->transports, &right->transports)) {
    difference = "default_unicast value.transports";
  } else {
    return 1;
  }
  // Reached only with difference set: the equal case and the one-sided address have already
  // returned.
  if (log) DDSLog_error(SUB, "DDS_TransportMulticastSettings_is_equal", &DDS_LOG_IMMUTABLE_POLICY_s, difference);
  return 0;
}

// The quiet form of the comparison above, turning its 1 or 0 into a DDS_Boolean.
DDS_Boolean DDS_TransportMulticastSettings_t_equals(const DDS_TransportMulticastSettings_t *left,
                                                    const DDS_TransportMulticastSettings_t *right) {
  return DDS_TransportMulticastSettings_is_equal(left, right, DDS_BOOLEAN_FALSE) != 0 ? DDS_BOOLEAN_TRUE
                                                                                      : DDS_BOOLEAN_FALSE;
}

DDS_ELEMENT_SPECIAL_MEMBERS_DEFINE(DDS_TransportMulticastSettings_t)

DDS_Long DDS_TransportMulticastSettingsSeq_is_equalI(const DDS_TransportMulticastSettingsSeq *left,
                                                    const DDS_TransportMulticastSettingsSeq *right,
                                                    const char *method, DDS_Boolean log) {
  // The log flag governs the length message alone. The elements are compared with logging off, so
  // two sequences of equal length that differ in one port give 0 without a message, even when
  // logging was asked for.
  return sequencesEqual(left, right, log != DDS_BOOLEAN_FALSE, method,
                        [](const DDS_TransportMulticastSettings_t *a, const DDS_TransportMulticastSettings_t *b) {
                          return DDS_TransportMulticastSettings_is_equal(a, b, DDS_BOOLEAN_FALSE) != 0;
                        });
}

// Writes one block named tag_name with an "element" block inside it for each entry, in sequence
// order. An empty sequence still gives the opening and closing tags. Nothing is returned, so a
// caller learns of trouble from the log or from the context's failed field.
void DDS_TransportMulticastSettingsSeq_save(const char *tag_name, const DDS_TransportMulticastSettingsSeq *self,
                                            QEXXMLSaveContext *dst) {
  static const char *const METHOD = "DDS_TransportMulticastSettingsSeq_save";
  if (self == nullptr || dst == nullptr || tag_name == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_PRECONDITION_s, "(self == (0) || dst == (0) || tag_name == (0))");
    return;
  }
  // A context that has already failed gets no more output from here, and no further message.
  if (dst->failed != 0) return;
  auto *seq = const_cast<DDS_TransportMulticastSettingsSeq *>(self);
  const DDS_Long n = DDS_TransportMulticastSettingsSeq_get_length(seq);
  DDS_XMLHelper_save_tag(tag_name, DDS_XML_TAG_BLOCK_OPEN, dst);
  for (DDS_Long i = 0; i < n; ++i) {
    const DDS_TransportMulticastSettings_t *e = DDS_TransportMulticastSettingsSeq_get_reference(seq, i);
    // Every opening tag needs its closing call with the same name: this one inside the loop, the
    // outer one after it. A return added between them would leave the block open.
    DDS_XMLHelper_save_tag("element", DDS_XML_TAG_BLOCK_OPEN, dst);
    DDS_XMLHelper_save_string_seq("transports", &e->transports, dst);
    DDS_XMLHelper_save_string("receive_address", e->receive_address, dst);
    DDS_XMLHelper_save_long("receive_port", e->receive_port, dst);
    DDS_XMLHelper_save_tag("element", DDS_XML_TAG_BLOCK_CLOSE, dst);
  }
  DDS_XMLHelper_save_tag(tag_name, DDS_XML_TAG_BLOCK_CLOSE, dst);
}

// ---- Multicast mappings ----

void DDS_TransportMulticastMappingFunction_t_initialize(DDS_TransportMulticastMappingFunction_t *self) {
  self->dll = nullptr;
  self->function_name = nullptr;
}

// Both pointers are null afterwards, so the struct can be finalized again or copied into.
void DDS_TransportMulticastMappingFunction_t_finalize(DDS_TransportMulticastMappingFunction_t *self) {
  (void)replaceText(&self->dll, nullptr);
  (void)replaceText(&self->function_name, nullptr);
}

// Both strings are attempted even when the first fails, and the results are combined only at the
// end. Null therefore means at least one string was not copied, while the other may already be the
// new one.
DDS_TransportMulticastMappingFunction_t *DDS_TransportMulticastMappingFunction_t_copy(
    DDS_TransportMulticastMappingFunction_t *self, const DDS_TransportMulticastMappingFunction_t *from) {
  if (self == from) return self;
  const bool dll = replaceText(&self->dll, from->dll);
  const bool name = replaceText(&self->function_name, from->function_name);
  return dll && name ? self : nullptr;
}

// Compares the text, not the pointers, so separately allocated copies are equal. A function with
// no dll differs from one that names a dll, even if the function names match.
DDS_Boolean DDS_TransportMulticastMappingFunction_t_is_equal(const DDS_TransportMulticastMappingFunction_t *left,
                                                             const DDS_TransportMulticastMappingFunction_t *right) {
  if (left == right) return DDS_BOOLEAN_TRUE;
  if (left == nullptr || right == nullptr) return DDS_BOOLEAN_FALSE;
  return sameText(left->dll, right->dll) && sameText(left->function_name, right->function_name) ? DDS_BOOLEAN_TRUE
                                                                                                 : DDS_BOOLEAN_FALSE;
}

void DDS_TransportMulticastMapping_t_initialize(DDS_TransportMulticastMapping_t *self) {
  self->addresses = nullptr;
  self->topic_expression = nullptr;
  DDS_TransportMulticastMappingFunction_t_initialize(&self->mapping_function);
}

// Releases the mapping's own two strings and then those of the nested function, leaving all four
// pointers null.
void DDS_TransportMulticastMapping_t_finalize(DDS_TransportMulticastMapping_t *self) {
  (void)replaceText(&self->addresses, nullptr);
  (void)replaceText(&self->topic_expression, nullptr);
  DDS_TransportMulticastMappingFunction_t_finalize(&self->mapping_function);
}

// Follows the same pattern as the mapping function's copy, which it calls for the nested part:
// each piece is attempted, and one failure makes the result null. Neither pointer is checked, so
// both must be valid.
DDS_TransportMulticastMapping_t *DDS_TransportMulticastMapping_t_copy(DDS_TransportMulticastMapping_t *self,
                                                                      const DDS_TransportMulticastMapping_t *from) {
  if (self == from) return self;
  const bool addresses = replaceText(&self->addresses, from->addresses);
  const bool topics = replaceText(&self->topic_expression, from->topic_expression);
  const bool function =
      DDS_TransportMulticastMappingFunction_t_copy(&self->mapping_function, &from->mapping_function) != nullptr;
  return addresses && topics && function ? self : nullptr;
}

DDS_Boolean DDS_TransportMulticastMapping_t_equals(const DDS_TransportMulticastMapping_t *left,
                                                   const DDS_TransportMulticastMapping_t *right) {
  if (left == right) return DDS_BOOLEAN_TRUE;
  if (left == nullptr || right == nullptr) return DDS_BOOLEAN_FALSE;
  // The strings are compared as written. Two address lists that mean the same but differ in
  // spacing or order are different here.
  return sameText(left->addresses, right->addresses) && sameText(left->topic_expression, right->topic_expression) &&
                 DDS_TransportMulticastMappingFunction_t_is_equal(&left->mapping_function, &right->mapping_function)
             ? DDS_BOOLEAN_TRUE
             : DDS_BOOLEAN_FALSE;
}

DDS_ELEMENT_SPECIAL_MEMBERS_DEFINE(DDS_TransportMulticastMapping_t)

DDS_Long DDS_TransportMulticastMappingSeq_is_equalI(const DDS_TransportMulticastMappingSeq *left,
                                                   const DDS_TransportMulticastMappingSeq *right, DDS_Long log,
                                                   const char *method) {
  // The mapping comparison has no logging of its own, so a length difference is the one thing
  // reported when log is nonzero.
  return sequencesEqual(left, right, log != 0, method,
                        [](const DDS_TransportMulticastMapping_t *a, const DDS_TransportMulticastMapping_t *b) {
                          return DDS_TransportMulticastMapping_t_equals(a, b) != DDS_BOOLEAN_FALSE;
                        });
}
