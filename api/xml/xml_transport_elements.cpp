// The end-element handlers of the transport policy elements: transport_builtin, default_unicast /
// unicast, multicast, multicast_mapping, transport_selection, encapsulation and
// transport_priority.
//
// The list-valued policies are rebuilt from the stream of closing members alone: the first list
// member that closes empties the inherited list (the start-tag reader clears _appendToSequence
// when the policy element opens), the first member of an entry appends a fresh entry
// (_sequenceElementOpen 0 -> 1), later members fill that last entry, and the entry's own
// closing element (enclosed by value, so at _depth 2) ends it.
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "api/base/api_log.h"
#include "api/xml/xml_helper.h"
#include "api/xml/xml_qos.h"
#include "api/xml/xml_qos_values.h"
#include "containers/string.h"
#include "korvane/dds_transport_qos.h"
#include "korvane/dds_xml_helper.h"
#include "xml/object.h"
#include "xml/parser.h"

namespace {

constexpr uint32_t kSubmodule = DDS_SUBMODULE_MASK_XML;
// The limit counts the terminator: a mask text of 2047 characters still fits, and one of 2048 is
// refused before anything is copied.
constexpr size_t kMaskBufferSize = 2048;

// Case is ignored. The same test serves element names and the words written as values, so `udpv4`
// matches `UDPv4`.
bool tagIs(const char *tag, const char *member) { return REDAString_compareIgnoreCase(tag, member) == 0; }

template <size_t N>
bool tagIsOneOf(const char *tag, const char *const (&members)[N]) {
  for (const char *m : members) {
    if (tagIs(tag, m)) return true;
  }
  return false;
}

// The context is checked on its own first, because the second check writes the error flag through
// it. The handlers return at once on false.
bool argumentsGiven(const char *method, DDS_XMLQos *self, const char *tag, const char *text,
                    DDS_XMLContext *context) {
  DDSLog_precondition(kSubmodule, method, context == ((void *)0), return false);
  DDSLog_precondition(kSubmodule, method, self == ((void *)0) || tag == ((void *)0) || text == ((void *)0),
                      context->error = 1;
                      return false);
  return true;
}

// Empties the list the first time one of its members closes in this policy element.
template <class Seq>
bool emptyOnce(DDS_XMLQos *self, Seq &list, const char *method, DDS_XMLContext *context) {
  // Once the flag is set, later members of the same policy element add to the list instead of
  // emptying it again.
  if (self->_appendToSequence != 0) return true;
  if (!list.maximum(0)) {
    DDS_XMLQos_report_line_internal_errorI(method, context, "failed to set sequence maximum");
    return false;
  }
  if (!list.length(0)) {
    DDS_XMLQos_report_line_internal_errorI(method, context, "failed to set sequence length");
    return false;
  }
  // Both flags change only after the list is really empty, so after a failure the next member to
  // close tries again.
  self->_appendToSequence = 1;
  // An entry marked open belongs to the old content. Left at 1 with an empty list, entryToFill
  // would index element -1.
  self->_sequenceElementOpen = 0;
  return true;
}

// Grows the list by one element in its initial state; null after a reported failure.
template <class Seq>
typename Seq::Element *appendEntry(Seq &list, const char *method, DDS_XMLContext *context) {
  // The old length is the index of the new entry: a list of 2 grows to 3 and the entry is
  // `list[2]`.
  const int32_t n = list.length();
  if (!list.ensure_length(n + 1, n + 1)) {
    DDS_XMLQos_report_line_internal_errorI(method, context, "failed to ensure sequence length");
    return nullptr;
  }
  return &list[n];
}

// The entry that the closing member fills: the list emptied first if it still holds the inherited
// entries, a new entry started when none is open. Null for the container (value), which adds
// nothing, and after a reported failure.
template <class Seq>
typename Seq::Element *entryToFill(DDS_XMLQos *self, Seq &list, const char *tag, const char *method,
                                   DDS_XMLContext *context) {
  // The list is emptied before the test for `value`, so a policy written with an empty `value`
  // ends up with an empty list rather than the inherited entries.
  if (!emptyOnce(self, list, method, context)) return nullptr;
  if (tagIs(tag, "value")) return nullptr;
  // The flag is set only after the append has worked. An open entry therefore exists in the list,
  // and the index `length() - 1` below is never negative.
  if (self->_sequenceElementOpen == 0) {
    if (appendEntry(list, method, context) == nullptr) return nullptr;
    self->_sequenceElementOpen = 1;
  }
  return &list[list.length() - 1];
}

void appendString(DDS_StringSeq &list, const char *text, const char *method, DDS_XMLContext *context) {
  char **slot = appendEntry(list, method, context);
  if (slot == nullptr) return;
  // The copy is made before the slot's initial string is freed. If it fails, the slot keeps a
  // valid string and not a freed pointer.
  char *copy = DDS_String_dup(text);
  if (copy == nullptr) {
    DDS_XMLQos_report_line_internal_errorI(method, context, "duplicate string");
    return;
  }
  DDS_String_free(*slot);
  *slot = copy;
}

// The field holds one string, so a member that appears twice in an entry keeps the text that
// closed last.
void replaceString(char **field, const char *text, const char *method, DDS_XMLContext *context) {
  if (DDS_String_replace(field, text) == nullptr) {
    DDS_XMLQos_report_line_internal_errorI(method, context, "duplicate string");
  }
}

// The text is read as an unsigned number and stored in the signed field. The local starts at 0, so
// the port gets a defined value even if the reader leaves it untouched.
void readPort(DDS_Long *port, const char *text, DDS_XMLContext *context) {
  DDS_UnsignedLong value = 0;
  DDS_XMLHelper_str_to_unsigned_int(&value, text, context);
  *port = static_cast<DDS_Long>(value);
}

// A closing element or transports of a unicast or multicast entry. At _depth 2 the entry itself closed; at _depth 4 an alias of the entry's transports closed and
// is appended.
template <class Entry>
void entryMemberClosed(DDS_XMLQos *self, Entry *entry, const char *text, const char *method,
                       DDS_XMLContext *context) {
  // At other depths, such as where the `transports` list itself closes, nothing is stored. The
  // entry was already opened by entryToFill, though, so an entry with no members at all is still
  // appended in its initial state before it is closed here.
  if (self->_depth == 2) {
    self->_sequenceElementOpen = 0;
  } else if (self->_depth == 4) {
    appendString(entry->transports, text, method, context);
  }
}

// One mask word in its three accepted spellings, with the bits it stands for.
struct BuiltinName {
  const char *names[3];
  DDS_TransportBuiltinKindMask bits;
  // True for the row whose mask replaces the bits gathered so far instead of being or-ed into
  // them.
  bool all;
};
// Only MASK_ALL is marked to replace. MASK_NONE is or-ed in like the transports, so it takes
// nothing away from the names listed with it.
constexpr BuiltinName kBuiltinNames[] = {
    {{"DDS_TRANSPORTBUILTIN_UDPv4", "TRANSPORTBUILTIN_UDPv4", "UDPv4"}, DDS_TRANSPORTBUILTIN_UDPv4, false},
    {{"DDS_TRANSPORTBUILTIN_SHMEM", "TRANSPORTBUILTIN_SHMEM", "SHMEM"}, DDS_TRANSPORTBUILTIN_SHMEM, false},
    {{"DDS_TRANSPORTBUILTIN_UDPv6", "TRANSPORTBUILTIN_UDPv6", "UDPv6"}, DDS_TRANSPORTBUILTIN_UDPv6, false},
    {{"DDS_TRANSPORTBUILTIN_MASK_DEFAULT", "TRANSPORTBUILTIN_MASK_DEFAULT", "MASK_DEFAULT"},
     DDS_TRANSPORTBUILTIN_MASK_DEFAULT, false},
    {{"DDS_TRANSPORTBUILTIN_MASK_ALL", "TRANSPORTBUILTIN_MASK_ALL", "MASK_ALL"}, DDS_TRANSPORTBUILTIN_MASK_ALL, true},
    {{"DDS_TRANSPORTBUILTIN_MASK_NONE", "TRANSPORTBUILTIN_MASK_NONE", "MASK_NONE"}, DDS_TRANSPORTBUILTIN_MASK_NONE,
     false},
};

// Trims the C library's white space from both ends, in place.
char *trim(char *s) {
  while (*s != '\0' && std::isspace(static_cast<unsigned char>(*s))) ++s;
  // The end is measured after the leading blanks are skipped, and the backward walk stops at `s`,
  // so a text of blanks only becomes an empty string.
  char *end = s + std::strlen(s);
  while (end > s && std::isspace(static_cast<unsigned char>(end[-1]))) --end;
  *end = '\0';
  // The result can point past the start of the argument, so it must not be taken for the start of
  // the buffer.
  return s;
}

// `alias` is null for the names that have a single spelling, and has to be tested before it is
// compared.
struct EncapsulationName {
  const char *name;
  const char *alias;
  DDS_EncapsulationId_t id;
};
// The NATIVE name maps to 1, the same id as CDR_LE, whatever the byte order of the host.
constexpr EncapsulationName kEncapsulationNames[] = {
    {"DDS_ENCAPSULATION_ID_CDR_BE", "ENCAPSULATION_ID_CDR_BE", 0},
    {"DDS_ENCAPSULATION_ID_CDR_LE", "ENCAPSULATION_ID_CDR_LE", 1},
    {"DDS_ENCAPSULATION_ID_CDR_NATIVE", "ENCAPSULATION_ID_CDR_NATIVE", 1},
    {"METP_ENCAPSULATION_ID_SHMEM_LE", nullptr, 0x81},
    {"METP_ENCAPSULATION_ID_SHMEM_BE", nullptr, 0x80},
    {"METP_ENCAPSULATION_ID_SHMEM", nullptr, 0x82},
    {"METP_ENCAPSULATION_ID_IB_RDMA_READ_BE", nullptr, 0x83},
    {"METP_ENCAPSULATION_ID_IB_RDMA_READ_LE", nullptr, 0x84},
    {"METP_ENCAPSULATION_ID_IB_RDMA_READ", nullptr, 0x85},
};

// A name of the table, or a number from 0 to 65535 (base 16 after "0x"/"0X", else base 10).
bool encapsulationId(const char *text, DDS_EncapsulationId_t *id) {
  // Names are tried before numbers, and a match ends the search without touching errno.
  for (const EncapsulationName &n : kEncapsulationNames) {
    if (tagIs(text, n.name) || (n.alias != nullptr && tagIs(text, n.alias))) {
      *id = n.id;
      return true;
    }
  }
  // The prefix is skipped by hand and the base given outright: `0x10` is read as `10` in base 16
  // and gives 16, while `010` is read in base 10 and gives 10.
  const bool hex = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  char *end = nullptr;
  // strtoul sets errno on overflow but does not clear it on success, so an old ERANGE would reject
  // a good number.
  errno = 0;
  const unsigned long value = std::strtoul(hex ? text + 2 : text, &end, hex ? 16 : 10);
  // An end pointer still at the start means no digits were read, as with an empty text or a bare
  // `0x`. A text such as `-1` wraps to the largest unsigned long and falls to the upper limit.
  if (end == (hex ? text + 2 : text) || errno == ERANGE || value > 65535ul) return false;
  *id = static_cast<DDS_EncapsulationId_t>(value);
  return true;
}

void appendEncapsulation(DDS_EncapsulationIdSeq &list, const char *text, const char *method,
                         DDS_XMLContext *context) {
  DDS_EncapsulationId_t id = 0;
  // The text is read before the list grows, so a bad id adds no entry.
  if (!encapsulationId(text, &id)) {
    DDS_XMLHelper_report_parse_errorI(method, context, "unsigned short expected");
    return;
  }
  DDS_EncapsulationId_t *slot = appendEntry(list, method, context);
  if (slot != nullptr) *slot = id;
}

}  // namespace

void DDS_XMLQos_onEndTransportBuiltinElement(DDS_XMLQos *self, const char *tag, const char *text,
                                             DDS_XMLContext *context) {
  static const char *const METHOD = "DDS_XMLQos_onEndTransportBuiltinElement";
  if (!argumentsGiven(METHOD, self, tag, text, context)) return;
  // Only a participant QoS carries this policy. Another kind leaves the pointer null, and the
  // precondition below then sets the error flag.
  DDS_TransportBuiltinQosPolicy *transportBuiltin =
      self->qosKind == DDS_XML_PARTICIPANT_QOS ? &self->qos.participant.transport_builtin : nullptr;
  DDSLog_precondition(kSubmodule, METHOD, transportBuiltin == ((void *)0), context->error = 1; return);
  if (!tagIs(tag, "mask")) return;
  if (std::strlen(text) >= kMaskBufferSize) {
    DDS_XMLQos_report_line_parse_errorI(METHOD, context, "transport builtin mask too long");
    return;
  }
  char buffer[kMaskBufferSize];
  // The text is const, while splitting and trimming write terminators into it, so the work is done
  // on a copy.
  std::strcpy(buffer, text);
  // The mask starts at 0 and not at the inherited value: the element replaces the old mask as a
  // whole. A text that is too long has returned above and leaves the old mask in place.
  DDS_TransportBuiltinKindMask mask = 0;
  char *name = buffer;
  while (name != nullptr) {
    // The rest is split off first, so that the trim below sees a single name. A null rest ends the
    // loop.
    char *rest = DDS_XMLHelper_separateFirstElementFromMask(name);
    const char *word = trim(name);
    bool known = false;
    for (const BuiltinName &b : kBuiltinNames) {
      if (tagIsOneOf(word, b.names)) {
        // UDPv4 and SHMEM in one text give both bits. MASK_ALL drops what came before it by
        // assignment, and a name after it is or-ed on top.
        mask = b.all ? DDS_TRANSPORTBUILTIN_MASK_ALL : (mask | b.bits);
        known = true;
        break;
      }
    }
    if (!known) {
      // The other names still count.
      DDS_XMLQos_report_invalid_valueI(METHOD, context, "mask");
    }
    name = rest;
  }
  transportBuiltin->mask = mask;
}

void DDS_XMLQos_onEndTransportUnicastElement(DDS_XMLQos *self, const char *tag, const char *text,
                                             DDS_XMLContext *context) {
  static const char *const METHOD = "DDS_XMLQos_onEndTransportUnicastElement";
  if (!argumentsGiven(METHOD, self, tag, text, context)) return;
  // Participant, writer and reader each keep the policy in a field of their own. For other kinds
  // the pointer stays null and is refused below.
  DDS_TransportUnicastQosPolicy *transportUnicast = nullptr;
  switch (self->qosKind) {
    case DDS_XML_PARTICIPANT_QOS:
      transportUnicast = &self->qos.participant.default_unicast;
      break;
    case DDS_XML_DATAWRITER_QOS:
      transportUnicast = &self->qos.writer.unicast;
      break;
    case DDS_XML_DATAREADER_QOS:
      transportUnicast = &self->qos.reader.unicast;
      break;
    default:
      break;
  }
  DDSLog_precondition(kSubmodule, METHOD, transportUnicast == ((void *)0), context->error = 1; return);
  static const char *const kMembers[] = {"value", "transports", "element", "receive_port"};
  // Foreign tags have to leave here: entryToFill would empty the inherited list and open an entry
  // for them.
  if (!tagIsOneOf(tag, kMembers)) return;
  DDS_TransportUnicastSettings_t *entry = entryToFill(self, transportUnicast->value, tag, METHOD, context);
  if (entry == nullptr) return;
  // `element` closes both an entry and an alias inside it, so the depth and not the tag tells the
  // two apart.
  if (tagIs(tag, "element") || tagIs(tag, "transports")) {
    entryMemberClosed(self, entry, text, METHOD, context);
  } else {
    // Only receive_port is left here, since `value` gave a null entry above.
    readPort(&entry->receive_port, text, context);
  }
}

void DDS_XMLQos_onEndTransportMulticastElement(DDS_XMLQos *self, const char *tag, const char *text,
                                               DDS_XMLContext *context) {
  static const char *const METHOD = "DDS_XMLQos_onEndTransportMulticastElement";
  if (!argumentsGiven(METHOD, self, tag, text, context)) return;
  DDS_TransportMulticastQosPolicy *transportMulticast =
      self->qosKind == DDS_XML_DATAREADER_QOS ? &self->qos.reader.multicast : nullptr;
  DDSLog_precondition(kSubmodule, METHOD, transportMulticast == ((void *)0), context->error = 1; return);
  // The kind is not part of the list and is handled before entryToFill, so an element that gives
  // only a kind keeps the inherited entries.
  if (tagIs(tag, "kind")) {
    static const char *const kAutomatic[] = {"DDS_AUTOMATIC_TRANSPORT_MULTICAST_QOS",
                                             "AUTOMATIC_TRANSPORT_MULTICAST_QOS"};
    static const char *const kUnicastOnly[] = {"DDS_UNICAST_ONLY_TRANSPORT_MULTICAST_QOS",
                                               "UNICAST_ONLY_TRANSPORT_MULTICAST_QOS"};
    if (tagIsOneOf(text, kAutomatic)) {
      transportMulticast->kind = DDS_AUTOMATIC_TRANSPORT_MULTICAST_QOS;
    } else if (tagIsOneOf(text, kUnicastOnly)) {
      transportMulticast->kind = DDS_UNICAST_ONLY_TRANSPORT_MULTICAST_QOS;
    } else {
      // An unknown word is reported and the kind keeps its earlier value.
      DDS_XMLQos_report_line_internal_errorI(METHOD, context, "kind not valid");
    }
    return;
  }
  static const char *const kMembers[] = {"transports", "element", "receive_address", "receive_port", "value"};
  if (!tagIsOneOf(tag, kMembers)) return;
  DDS_TransportMulticastSettings_t *entry =
      entryToFill(self, transportMulticast->value, tag, METHOD, context);
  if (entry == nullptr) return;
  if (tagIs(tag, "element") || tagIs(tag, "transports")) {
    entryMemberClosed(self, entry, text, METHOD, context);
  } else if (tagIs(tag, "receive_address")) {
    replaceString(&entry->receive_address, text, METHOD, context);
  } else {
    // `value` has already returned with a null entry, which leaves receive_port as the only tag
    // for this branch.
    readPort(&entry->receive_port, text, context);
  }
}

void DDS_XMLQos_onEndTransportMulticastMappingElement(DDS_XMLQos *self, const char *tag, const char *text,
                                                      DDS_XMLContext *context) {
  static const char *const METHOD = "DDS_XMLQos_onEndTransportMulticastMappingElement";
  if (!argumentsGiven(METHOD, self, tag, text, context)) return;
  DDS_TransportMulticastMappingQosPolicy *transportMulticastMapping =
      self->qosKind == DDS_XML_PARTICIPANT_QOS ? &self->qos.participant.multicast_mapping : nullptr;
  DDSLog_precondition(kSubmodule, METHOD, transportMulticastMapping == ((void *)0), context->error = 1; return);
  static const char *const kMembers[] = {"addresses", "value", "element", "function_name", "dll",
                                         "topic_expression"};
  if (!tagIsOneOf(tag, kMembers)) return;
  DDS_TransportMulticastMapping_t *entry =
      entryToFill(self, transportMulticastMapping->value, tag, METHOD, context);
  if (entry == nullptr) return;
  if (tagIs(tag, "element") || tagIs(tag, "addresses")) {
    // `addresses` is one string and not a list, so a closing at depth 3 or 4 replaces it, where
    // the transport aliases of the unicast and multicast entries are appended.
    if (self->_depth == 2) {
      self->_sequenceElementOpen = 0;
    } else if (self->_depth == 3 || self->_depth == 4) {
      replaceString(&entry->addresses, text, METHOD, context);
    }
  } else if (tagIs(tag, "topic_expression")) {
    replaceString(&entry->topic_expression, text, METHOD, context);
  } else if (tagIs(tag, "function_name")) {
    replaceString(&entry->mapping_function.function_name, text, METHOD, context);
  } else {
    // The tags tested above and the null entry for `value` leave only `dll`.
    replaceString(&entry->mapping_function.dll, text, METHOD, context);
  }
}

void DDS_XMLQos_onEndTransportSelectionElement(DDS_XMLQos *self, const char *tag, const char *text,
                                               DDS_XMLContext *context) {
  static const char *const METHOD = "DDS_XMLQos_onEndTransportSelectionElement";
  if (!argumentsGiven(METHOD, self, tag, text, context)) return;
  DDS_TransportSelectionQosPolicy *transportSelection = nullptr;
  if (self->qosKind == DDS_XML_DATAWRITER_QOS) {
    transportSelection = &self->qos.writer.transport_selection;
  } else if (self->qosKind == DDS_XML_DATAREADER_QOS) {
    transportSelection = &self->qos.reader.transport_selection;
  }
  DDSLog_precondition(kSubmodule, METHOD, transportSelection == ((void *)0), context->error = 1; return);
  if (!tagIs(tag, "element") && !tagIs(tag, "enabled_transports")) return;
  // The list holds plain strings with no entry around them, so there is nothing to open or close
  // and emptyOnce is used without entryToFill.
  if (!emptyOnce(self, transportSelection->enabled_transports, METHOD, context)) return;
  // This return has to follow the emptying: an `enabled_transports` with no children then clears
  // the inherited names.
  if (tagIs(tag, "enabled_transports")) return;
  appendString(transportSelection->enabled_transports, text, METHOD, context);
}

void DDS_XMLQos_onEndTransportEncapsulationElement(DDS_XMLQos *self, const char *tag, const char *text,
                                                   DDS_XMLContext *context) {
  static const char *const METHOD = "DDS_XMLQos_onEndTransportEncapsulationElement";
  if (!argumentsGiven(METHOD, self, tag, text, context)) return;
  DDS_TransportEncapsulationQosPolicy *transportEncapsulation = nullptr;
  if (self->qosKind == DDS_XML_DATAWRITER_QOS) {
    transportEncapsulation = &self->qos.writer.encapsulation;
  } else if (self->qosKind == DDS_XML_DATAREADER_QOS) {
    transportEncapsulation = &self->qos.reader.encapsulation;
  }
  DDSLog_precondition(kSubmodule, METHOD, transportEncapsulation == ((void *)0), context->error = 1; return);
  static const char *const kMembers[] = {"value", "transports", "encapsulations", "element"};
  if (!tagIsOneOf(tag, kMembers)) return;
  DDS_TransportEncapsulationSettings_t *entry =
      entryToFill(self, transportEncapsulation->value, tag, METHOD, context);
  if (entry == nullptr) return;
  // The depth alone decides here, without a look at the tag: 2 ends the entry, 4 is an item of one
  // of its two lists, and other depths store nothing.
  if (self->_depth == 2) {
    self->_sequenceElementOpen = 0;
  } else if (self->_depth == 4) {
    // Ids and transport aliases both close as `element` at the same depth, so the member kind has
    // to be asked for to choose the list.
    if (DDS_XMLQos_memberKindAtI(self, self->_depth) == DDS_XMLQos_MEMBER_ENCAPSULATIONS) {
      appendEncapsulation(entry->encapsulations, text, METHOD, context);
    } else {
      appendString(entry->transports, text, METHOD, context);
    }
  }
}

void DDS_XMLQos_onEndTransportPriorityElement(DDS_XMLQos *self, const char *tag, const char *text,
                                              DDS_XMLContext *context) {
  static const char *const METHOD = "DDS_XMLQos_onEndTransportPriorityElement";
  if (!argumentsGiven(METHOD, self, tag, text, context)) return;
  // Topic, writer and reader QoS carry the priority. It is a single number, so no list flag is
  // involved.
  DDS_TransportPriorityQosPolicy *transportPriority = nullptr;
  switch (self->qosKind) {
    case DDS_XML_TOPIC_QOS:
      transportPriority = &self->qos.topic.transport_priority;
      break;
    case DDS_XML_DATAWRITER_QOS:
      transportPriority = &self->qos.writer.transport_priority;
      break;
    case DDS_XML_DATAREADER_QOS:
      transportPriority = &self->qos.reader.transport_priority;
      break;
    default:
      break;
  }
  DDSLog_precondition(kSubmodule, METHOD, transportPriority == ((void *)0), context->error = 1; return);
  if (tagIs(tag, "value")) {
    DDS_XMLHelper_str_to_int(&transportPriority->value, text, context);
  }
}
