/*
 * Compares, copies, converts and searches plain identity and QoS values. Locator lists come in two
 * types that share one set of templates, and the octet and transport sequences share a comparison
 * that looks at lengths first. Copies differ in ownership: locator, name and octet copies write
 * into room the destination already has, while PRESSequenceString_copy may free and replace the
 * destination's buffer. Comparison results should be read by their sign, since several come
 * straight from memcmp or a subtraction.
 */
#include "presentation/values/value_types.h"

#include <cstring>

#include "netio/configurator.h"
#include "platform/heap.h"
#include "presentation/pres_log.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PARTICIPANT;

// Writes the most significant octet first whatever the host's byte order: 0x01020304 becomes 01 02
// 03 04.
void putWord(uint8_t *out, uint32_t w) {
  out[0] = static_cast<uint8_t>(w >> 24);
  out[1] = static_cast<uint8_t>(w >> 16);
  out[2] = static_cast<uint8_t>(w >> 8);
  out[3] = static_cast<uint8_t>(w);
}

uint32_t getWord(const uint8_t *in) {
  // Each octet is widened to unsigned before the shift; as a plain int, an octet of 0x80 or more
  // shifted by 24 would run into the sign bit.
  return (static_cast<uint32_t>(in[0]) << 24) | (static_cast<uint32_t>(in[1]) << 16) |
         (static_cast<uint32_t>(in[2]) << 8) | static_cast<uint32_t>(in[3]);
}

// The locators of a list that may be read: a count outside the list's room is never trusted.
int32_t usableCount(int32_t count, int32_t room) {
  // A negative count reads as an empty list and one too large as a full list: with room for 16, -1
  // gives 0 and 20 gives 16.
  if (count < 0) {
    return 0;
  }
  return count > room ? room : count;
}

// Neither pointer may be null. The count decides first, by difference, so 3 locators against 1
// gives 2 without looking at any locator; with equal counts the first differing locator decides,
// which makes order in the list matter.
template <typename L>
int compareLocators(const L *left, const L *right) {
  if (left->count != right->count) {
    return left->count - right->count;
  }
  // Equal counts can still both be out of range, so the loop is held to the array's real size.
  const int32_t n = usableCount(left->count, static_cast<int32_t>(sizeof(left->locators) / sizeof(QEXNetioLocator)));
  for (int32_t i = 0; i < n; ++i) {
    int c = QEXNetioLocator_compare(&left->locators[i], &right->locators[i]);
    if (c != 0) {
      return c;
    }
  }
  return 0;
}

// Serves copies between the two list types as well as within one, which is why source and
// destination are separate template parameters.
template <typename To, typename From>
bool copyLocators(To *to, const From *from) {
  static const char *const METHOD = "PRESLocatorQosPolicy_copy";
  PRES_precondition(SUB, METHOD, to == nullptr || from == nullptr, "to == ((void *)0) || from == ((void *)0)",
                    return false);
  constexpr int32_t toRoom = static_cast<int32_t>(sizeof(To::locators) / sizeof(QEXNetioLocator));
  constexpr int32_t fromRoom = static_cast<int32_t>(sizeof(From::locators) / sizeof(QEXNetioLocator));
  // The smaller array sets the limit, so neither the read nor the write can leave its array. If
  // one type held 16 locators and the other 4, a list of 5 would be refused in both directions.
  constexpr int32_t room = toRoom < fromRoom ? toRoom : fromRoom;
  // An out-of-range count is refused here, not cut down as in the comparison, and the destination
  // stays as it was.
  if (from->count < 0 || from->count > room) {
    PRES_logError(SUB, METHOD, &PRESLog_LOCATOR_COUNT_OUT_OF_RANGE_dd, from->count, room);
    return false;
  }
  to->count = from->count;
  // Only the locators in use are copied; later slots in the destination keep their old content and
  // are excluded by the count.
  memcpy(to->locators, from->locators, static_cast<size_t>(from->count) * sizeof(QEXNetioLocator));
  return true;
}

template <typename L>
bool containsAddress(const L *self, int32_t kind, const uint8_t *address) {
  static const char *const METHOD = "PRESLocatorQosPolicy_containsAddress";
  PRES_precondition(SUB, METHOD, self == nullptr, "self == ((void *)0)", return false);
  PRES_precondition(SUB, METHOD, address == nullptr, "address == ((void *)0)", return false);
  const int32_t n = usableCount(self->count, static_cast<int32_t>(sizeof(self->locators) / sizeof(QEXNetioLocator)));
  for (int32_t i = 0; i < n; ++i) {
    // Only kind and address decide, whatever else the locator holds. The address must point to 16
    // octets in network order, also for kinds that use fewer.
    if (self->locators[i].kind == kind &&
        memcmp(self->locators[i].address.network_ordered_value, address, 16) == 0) {
      return true;
    }
  }
  return false;
}

// True when the list has at least one UDPv4 or UDPv6 locator and none of those is local. Other
// kinds are passed over, so an empty list, or one without UDP locators, gives false; false
// therefore does not prove that the host is local.
template <typename L>
bool isRemoteHost(const L *self, QEXNetioConfigurator *configurator, REDAWorker *worker) {
  static const char *const METHOD = "PRESLocatorQosPolicy_isRemoteHost";
  PRES_precondition(SUB, METHOD, self == nullptr, "self == ((void *)0)", return false);
  PRES_precondition(SUB, METHOD, configurator == nullptr, "configurator == ((void *)0)", return false);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == ((void *)0)", return false);
  bool result = false;
  const int32_t n = usableCount(self->count, static_cast<int32_t>(sizeof(self->locators) / sizeof(QEXNetioLocator)));
  for (int32_t i = 0; i < n; ++i) {
    const QEXNetioLocator &l = self->locators[i];
    if (l.kind == QEX_NETIO_LOCATOR_KIND_UDPv4 || QEXNetioConfigurator_isUdpv6Transport(configurator, l.kind)) {
      result = true;
      // One local locator settles the answer, even after remote ones have already set the result
      // to true.
      if (QEXNetioConfigurator_isLocalLocator(configurator, &l, worker)) {
        return false;
      }
    }
  }
  return result;
}

// Lengths first (1 when the left is longer), then the octets.
int compareLengthThenOctets(uint32_t leftLength, const void *left, uint32_t rightLength, const void *right,
                            size_t elementSize) {
  // A shorter sequence sorts first whatever it contains: length 3 against 5 gives -1. Lengths
  // count elements, not octets.
  if (leftLength != rightLength) {
    return leftLength > rightLength ? 1 : -1;
  }
  // Two empty sequences are equal, and returning here keeps memcmp away from buffers that may be
  // null.
  if (leftLength == 0) {
    return 0;
  }
  return memcmp(left, right, static_cast<size_t>(leftLength) * elementSize);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// GUID octets
// ---------------------------------------------------------------------------------------------
int PRESOctetGuid_compare(const PRESOctetGuid *self, const PRESOctetGuid *other) {
  static const char *const METHOD = "PRESOctetGuid_compare";
  PRES_precondition(SUB, METHOD, self == nullptr, "self==((void *)0)", return -1);
  PRES_precondition(SUB, METHOD, other == nullptr, "other==((void *)0)", return -1);
  // The octets are stored most significant first, so this order equals comparing host, app,
  // instance and object id as unsigned words. The -1 for a null argument is the same on either
  // side and is no real ordering.
  return memcmp(self->value, other->value, sizeof(self->value));
}

void PRESOctetGuid_copy(PRESOctetGuid *dst, const PRESOctetGuid *src) { memcpy(dst->value, src->value, 16); }

// Octets 0-3 hold the host id, 4-7 the app id, 8-11 the instance id and 12-15 the object id.
// PRESOctetGuid_toRtpsGuid relies on the same offsets, so the two must change together.
void PRESOctetGuid_fromRtpsGuid(PRESOctetGuid *dst, const MIGRtpsGuid *src) {
  putWord(dst->value, src->prefix.hostId);
  putWord(dst->value + 4, src->prefix.appId);
  putWord(dst->value + 8, src->prefix.instanceId);
  putWord(dst->value + 12, src->objectId);
}

void PRESOctetGuid_toRtpsGuid(const PRESOctetGuid *src, MIGRtpsGuid *dst) {
  dst->prefix.hostId = getWord(src->value);
  dst->prefix.appId = getWord(src->value + 4);
  dst->prefix.instanceId = getWord(src->value + 8);
  dst->objectId = getWord(src->value + 12);
}

// A null pointer gives false, so false alone does not mean that a GUID is present.
bool PRESOctetGuid_isZero(const PRESOctetGuid *self) {
  PRES_precondition(SUB, "PRESOctetGuid_isZero", self == nullptr, "self==((void *)0)", return false);
  static const uint8_t zero[16] = {};
  return memcmp(self->value, zero, sizeof(zero)) == 0;
}

void PRESOctetGuid_setZero(PRESOctetGuid *self) {
  PRES_precondition(SUB, "PRESOctetGuid_setZero", self == nullptr, "self==((void *)0)", return);
  memset(self->value, 0, sizeof(self->value));
}

// ---------------------------------------------------------------------------------------------
// Original writer identity, filter sample information, endpoint security
// ---------------------------------------------------------------------------------------------
bool PRESOriginalWriterInfo_equal(const PRESOriginalWriterInfo *identity1, const PRESOriginalWriterInfo *identity2) {
  static const char *const METHOD = "PRESOriginalWriterInfo_equal";
  PRES_precondition(SUB, METHOD, identity1 == nullptr, "identity1 == ((void *)0)", return false);
  PRES_precondition(SUB, METHOD, identity2 == nullptr, "identity2 == ((void *)0)", return false);
  const MIGRtpsGuid &a = identity1->writerGuid;
  const MIGRtpsGuid &b = identity2->writerGuid;
  // Fields are compared one by one, so padding in the structs has no influence. GUID and sequence
  // number must both match.
  return a.prefix.hostId == b.prefix.hostId && a.prefix.appId == b.prefix.appId &&
         a.prefix.instanceId == b.prefix.instanceId && a.objectId == b.objectId &&
         identity1->sn.high == identity2->sn.high && identity1->sn.low == identity2->sn.low;
}

bool PRESOriginalWriterInfo_isUnknown(const PRESOriginalWriterInfo *identity) {
  PRES_precondition(SUB, "PRESOriginalWriterInfo_isUnknown", identity == nullptr, "identity == ((void *)0)",
                    return false);
  // Unknown means a zero GUID together with sequence number high -1, low 0xFFFFFFFF. A zero GUID
  // with any other sequence number is not unknown.
  static const PRESOriginalWriterInfo unknown = {{{0, 0, 0}, 0}, {-1, 0xFFFFFFFFu}};
  return PRESOriginalWriterInfo_equal(identity, &unknown);
}

void PRESFilterSampleInfo_initialize(PRESFilterSampleInfo *self, const MIGRtpsGuid *relatedOriginalVirtualWriterGuid,
                                     const REDASequenceNumber *relatedOriginalVirtualSn,
                                     const MIGRtpsGuid *relatedSourceGuid, const MIGRtpsGuid *relatedReaderGuid,
                                     int32_t priority) {
  PRES_precondition(SUB, "PRESFilterSampleInfo_initialize",
                    self == nullptr || relatedOriginalVirtualWriterGuid == nullptr ||
                        relatedOriginalVirtualSn == nullptr || relatedSourceGuid == nullptr ||
                        relatedReaderGuid == nullptr,
                    "self == ((void *)0) || relatedOriginalVirtualWriterGuid == ((void *)0) || "
                    "relatedOriginalVirtualSn == ((void *)0)",
                    return);
  // The three GUIDs are turned into octet form, while the sequence number is assigned as it is. If
  // any pointer is null, the check above returns before anything is written.
  PRESOctetGuid_fromRtpsGuid(&self->relatedOriginalVirtualWriterGuid, relatedOriginalVirtualWriterGuid);
  self->relatedOriginalVirtualSn = *relatedOriginalVirtualSn;
  PRESOctetGuid_fromRtpsGuid(&self->relatedSourceGuid, relatedSourceGuid);
  PRESOctetGuid_fromRtpsGuid(&self->relatedReaderGuid, relatedReaderGuid);
  self->priority = priority;
}

bool PRESEndpointSecurity_isDefault(const PRESEndpointSecurity *sec) {
  PRES_precondition(SUB, "PRESEndpointSecurity_isDefault", sec == nullptr, "sec == ((void *)0)", return false);
  // Both masks must be zero; a single bit in either one makes the security settings non-default.
  return sec->endpointSecurityAttributes == 0 && sec->pluginEndpointSecurityAttributes == 0;
}

// ---------------------------------------------------------------------------------------------
// Entity names
// ---------------------------------------------------------------------------------------------
namespace {

// A null name sorts below any name that is present, and two nulls are equal. Present names are
// compared over at most the buffer size.
int compareName(const char *l, const char *r) {
  if (l != nullptr && r != nullptr) {
    return strncmp(l, r, PRES_ENTITY_NAME_BUFFER_SIZE);
  }
  if (l == nullptr && r == nullptr) {
    return 0;
  }
  return l == nullptr ? -1 : 1;
}

// Copies into a buffer the destination already owns, which must hold PRES_ENTITY_NAME_BUFFER_SIZE
// characters; nothing is allocated here.
bool copyName(char **dst, const char *src) {
  if (src == nullptr) {
    // Copying a null name frees the destination's buffer. A later copy of a real name then fails
    // until the owner supplies a new one.
    if (*dst != nullptr) {
      QEXOsapiHeap_freeString(*dst);
      *dst = nullptr;
    }
    return true;
  }
  if (*dst == nullptr) {
    return false;
  }
  // The search stops at the buffer size, so an unterminated source is not read beyond it. The
  // longest accepted name is one character shorter than the buffer, leaving the last place for the
  // terminator.
  const size_t n = strnlen(src, PRES_ENTITY_NAME_BUFFER_SIZE);
  if (n + 1 > PRES_ENTITY_NAME_BUFFER_SIZE) {
    return false;
  }
  // The extra octet is the terminator, which the length check has shown to lie within the limit.
  memcpy(*dst, src, n + 1);
  return true;
}

}  // namespace

int PRESEntityNameQosPolicy_compare(const PRESEntityNameQosPolicy *lp, const PRESEntityNameQosPolicy *rp) {
  static const char *const METHOD = "PRESEntityNameQosPolicy_compare";
  PRES_precondition(SUB, METHOD, lp == nullptr, "lp == ((void *)0)", return -1);
  PRES_precondition(SUB, METHOD, rp == nullptr, "rp == ((void *)0)", return -1);
  // The role name is looked at only when the names are equal.
  int c = compareName(lp->name, rp->name);
  if (c != 0) {
    return c;
  }
  return compareName(lp->roleName, rp->roleName);
}

bool PRESEntityNameQosPolicy_copy(PRESEntityNameQosPolicy *self, const PRESEntityNameQosPolicy *src) {
  static const char *const METHOD = "PRESEntityNameQosPolicy_copy";
  PRES_precondition(SUB, METHOD, self == nullptr || src == nullptr, "self == ((void *)0) || src == ((void *)0)",
                    return false);
  if (!copyName(&self->name, src->name)) {
    PRES_logError(SUB, METHOD, &PRESLog_COPY_SEQUENCE_FAILURE_s, "Entity name");
    return false;
  }
  // The name has already been replaced by now, so a failure here leaves the new name with the old
  // role name.
  if (!copyName(&self->roleName, src->roleName)) {
    PRES_logError(SUB, METHOD, &PRESLog_COPY_SEQUENCE_FAILURE_s, "Entity roleName");
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Locator lists
// ---------------------------------------------------------------------------------------------
int PRESLocatorQosPolicy_compare(const PRESLocatorQosPolicy *left, const PRESLocatorQosPolicy *right) {
  return compareLocators(left, right);
}
int PRESLocatorQosPolicy_compare(const PRESMulticastLocatorQosPolicy *left,
                                 const PRESMulticastLocatorQosPolicy *right) {
  return compareLocators(left, right);
}
bool PRESLocatorQosPolicy_copy(PRESLocatorQosPolicy *to, const PRESLocatorQosPolicy *from) {
  return copyLocators(to, from);
}
bool PRESLocatorQosPolicy_copy(PRESMulticastLocatorQosPolicy *to, const PRESMulticastLocatorQosPolicy *from) {
  return copyLocators(to, from);
}
// The mixed overloads allow a list to move between the two types; success then depends on the
// count fitting the smaller one.
bool PRESLocatorQosPolicy_copy(PRESMulticastLocatorQosPolicy *to, const PRESLocatorQosPolicy *from) {
  return copyLocators(to, from);
}
bool PRESLocatorQosPolicy_copy(PRESLocatorQosPolicy *to, const PRESMulticastLocatorQosPolicy *from) {
  return copyLocators(to, from);
}
bool PRESLocatorQosPolicy_containsAddress(const PRESLocatorQosPolicy *self, int32_t kind, const uint8_t *address) {
  return containsAddress(self, kind, address);
}
bool PRESLocatorQosPolicy_containsAddress(const PRESMulticastLocatorQosPolicy *self, int32_t kind,
                                          const uint8_t *address) {
  return containsAddress(self, kind, address);
}
bool PRESLocatorQosPolicy_isRemoteHost(const PRESLocatorQosPolicy *self, QEXNetioConfigurator *configurator,
                                       REDAWorker *worker) {
  return isRemoteHost(self, configurator, worker);
}
bool PRESLocatorQosPolicy_isRemoteHost(const PRESMulticastLocatorQosPolicy *self,
                                       QEXNetioConfigurator *configurator, REDAWorker *worker) {
  return isRemoteHost(self, configurator, worker);
}

bool PRESLocatorDerivableQosPolicy_copy(PRESLocatorDerivableQosPolicy *to, const PRESLocatorDerivableQosPolicy *from) {
  static const char *const METHOD = "PRESLocatorDerivableQosPolicy_copy";
  PRES_precondition(SUB, METHOD, to == nullptr, "to == ((void *)0)", return false);
  PRES_precondition(SUB, METHOD, from == nullptr, "from == ((void *)0)", return false);
  // Set before the locators are copied, so when that copy is refused the flag is already new while
  // the list is still the old one.
  to->isDerived = from->isDerived;
  return PRESLocatorQosPolicy_copy(&to->value, &from->value);
}

// ---------------------------------------------------------------------------------------------
// Transport information and encapsulation lists
// ---------------------------------------------------------------------------------------------
int PRESTransportInfoSeq_compare(const PRESTransportInfoSeq *left, const PRESTransportInfoSeq *right) {
  PRES_precondition(SUB, "PRESTransportInfoSeq_compare", left == nullptr || right == nullptr,
                    "left == ((void *)0) || right == ((void *)0)", return -1);
  // Covers equal, non-zero lengths where a buffer is missing, so that memcmp is not given a null
  // pointer: two missing buffers are equal, and a missing one sorts first. When the lengths
  // differ, the buffers are not read at all.
  if (left->_length == right->_length && left->_length > 0 && (left->_buffer == nullptr || right->_buffer == nullptr)) {
    return left->_buffer == right->_buffer ? 0 : (left->_buffer == nullptr ? -1 : 1);
  }
  return compareLengthThenOctets(left->_length, left->_buffer, right->_length, right->_buffer,
                                 sizeof(PRESTransportInfo));
}

// Clears whatever the slot held. Since list slots are handed out without being cleared first, a
// stale encapsulation count would otherwise make old ids look present.
void PRESTransportEncapsulationProperty_initialize(PRESTransportEncapsulationProperty *entry) {
  entry->allTransports = 0;
  entry->transport = nullptr;
  memset(entry->transportKey, 0, sizeof(entry->transportKey));
  entry->encapsulationCount = 0;
  memset(entry->encapsulations, 0, sizeof(entry->encapsulations));
}

// With merge, ids go to the first entry for the same transport, and an entry is appended only if
// there is none; without merge, one is appended on each call. overflow may be null; otherwise it
// reports that an entry or some ids found no room.
void PRESTransportEncapsulationPropertySeq_assertEntry(PRESTransportEncapsulationPropertySeq *seq,
                                                       const PRESTransportEncapsulationProperty *entryTemplate,
                                                       uint32_t idCount, const uint16_t *ids, bool merge,
                                                       bool *overflow) {
  if (overflow != nullptr) {
    *overflow = false;
  }
  PRESTransportEncapsulationProperty *entry = nullptr;
  if (merge) {
    for (uint32_t i = 0; i < seq->_length; ++i) {
      PRESTransportEncapsulationProperty &e = seq->_buffer[i];
      // An entry matches on all three parts. The transport is compared by pointer, not by what it
      // points to.
      if (e.allTransports == entryTemplate->allTransports && e.transport == entryTemplate->transport &&
          memcmp(e.transportKey, entryTemplate->transportKey, sizeof(e.transportKey)) == 0) {
        entry = &e;
        break;
      }
    }
  }
  if (entry == nullptr) {
    if (seq->_buffer == nullptr || seq->_length >= seq->_maximum) {
      // The caller sizes the list for every entry it asserts; a list without room keeps what it has.
      if (overflow != nullptr) {
        *overflow = true;
      }
      return;
    }
    entry = &seq->_buffer[seq->_length];
    PRESTransportEncapsulationProperty_initialize(entry);
    entry->allTransports = entryTemplate->allTransports;
    // Only the pointer is stored, so what it points to must live as long as the entry uses it.
    entry->transport = entryTemplate->transport;
    memcpy(entry->transportKey, entryTemplate->transportKey, sizeof(entry->transportKey));
    ++seq->_length;
  }
  for (uint32_t i = 0; i < idCount; ++i) {
    bool present = false;
    for (uint32_t j = 0; j < entry->encapsulationCount; ++j) {
      if (entry->encapsulations[j] == ids[i]) {
        present = true;
        break;
      }
    }
    // Ids are kept once per entry, also when the input repeats them: an entry with 7 and 9 that is
    // given 9, 12, 12 ends as 7, 9, 12.
    if (present) {
      continue;
    }
    // Only a new id can overflow. One that is already stored was passed over above, so asserting
    // the same ids again on a full entry reports nothing.
    if (entry->encapsulationCount >= PRES_TRANSPORT_ENCAPSULATION_MAX) {
      if (overflow != nullptr) {
        *overflow = true;
      }
      continue;
    }
    entry->encapsulations[entry->encapsulationCount++] = ids[i];
  }
}

// ---------------------------------------------------------------------------------------------
// Function-interface sequences
// ---------------------------------------------------------------------------------------------
void *PRESDDSSequence_get(QEXCdrSequenceHeader *self, int32_t index, size_t elementSize) {
  static const char *const METHOD = "PRESDDSSequence_get";
  PRES_precondition(SUB, METHOD, self == nullptr, "self == ((void *)0)", return nullptr);
  // The sign is tested before the cast, which would turn a negative index into a huge one. A bad
  // index is logged and falls back to element 0: index 7 in a sequence of 3 returns the first
  // element, so a non-null result does not prove that the index was valid.
  if (index < 0 || static_cast<uint32_t>(index) >= self->_length) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ASSERT_FAILURE_s, "index out of bounds");
    index = 0;
  }
  // An empty sequence has no element 0 to fall back on.
  if (self->_length == 0) {
    return nullptr;
  }
  // The array of element pointers takes precedence over the contiguous block when both are set.
  if (self->_discontiguous_buffer != nullptr) {
    return self->_discontiguous_buffer[index];
  }
  if (self->_contiguous_buffer == nullptr) {
    return nullptr;
  }
  // The element size must be that of the stored type, as the header does not supply it here: index
  // 2 with 24-octet elements lies 48 octets in.
  return static_cast<char *>(self->_contiguous_buffer) + static_cast<size_t>(index) * elementSize;
}

// Lends the caller's array to the sequence without copying, so it must outlive that use. A buffer
// set earlier is replaced without being freed, and _discontiguous_buffer must be null, since
// PRESDDSSequence_get prefers it.
void PRESDDSSequence_loanContiguous(QEXCdrSequenceHeader *self, void *buffer, uint32_t count) {
  self->_owned = false;
  self->_contiguous_buffer = buffer;
  self->_maximum = count;
  // All count elements are taken as filled, so they must be valid before the first access.
  self->_length = count;
}

// ---------------------------------------------------------------------------------------------
// Octet sequences
// ---------------------------------------------------------------------------------------------
int PRESSequenceOctet_compare(const PRESSequenceOctet *left, const PRESSequenceOctet *right) {
  PRES_precondition(SUB, "PRESSequenceOctet_compare", left == nullptr || right == nullptr,
                    "left == ((void *)0) || right == ((void *)0)", return -1);
  // Lets sequences without a buffer be compared: with equal lengths above zero, the one lacking
  // its buffer sorts first.
  if (left->_length == right->_length && left->_length > 0 && (left->_buffer == nullptr || right->_buffer == nullptr)) {
    return left->_buffer == right->_buffer ? 0 : (left->_buffer == nullptr ? -1 : 1);
  }
  return compareLengthThenOctets(left->_length, left->_buffer, right->_length, right->_buffer, 1);
}

// Allocates nothing: the destination needs a buffer and a maximum of at least the source's length.
// A refused copy changes nothing, and an empty source needs no buffer on either side.
bool PRESSequenceOctet_copy(PRESSequenceOctet *to, const PRESSequenceOctet *from) {
  PRES_precondition(SUB, "PRESSequenceOctet_copy",
                    from == nullptr || to == nullptr || (from->_length > 0 && from->_buffer == nullptr) ||
                        (from->_length > 0 && to->_buffer == nullptr) || (from->_length > to->_maximum),
                    "from == ((void *)0) || to == ((void *)0) || (from->_length > 0 && from->_buffer == ((void "
                    "*)0)) || (from->_length > 0 && to->_buffer == ((void *)0)) || (from->_length > to->_maximum)",
                    return false);
  if (from->_length > 0) {
    // Unlike memcpy, memmove allows both sequences to share or overlap a buffer.
    memmove(to->_buffer, from->_buffer, from->_length);
  }
  to->_length = from->_length;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Packed string sequences
// ---------------------------------------------------------------------------------------------
void PRESSequenceString_initialize(PRESSequenceString *self) {
  PRES_precondition(SUB, "PRESSequenceString_initialize", self == nullptr, "self == ((void *)0)", return);
  // Overwrites the fields without freeing, so use it on fresh storage; a sequence that already
  // owns a buffer needs PRESSequenceString_finalize.
  self->length = 0;
  self->bufferLength = 0;
  self->buffer = nullptr;
}

void PRESSequenceString_finalize(PRESSequenceString *self) {
  PRES_precondition(SUB, "PRESSequenceString_finalize", self == nullptr, "self == ((void *)0)", return);
  // The test is on the pointer and not on bufferLength, which can be 0 while a buffer is still
  // held after an empty source was copied in. Clearing the pointer makes a second call harmless.
  if (self->buffer != nullptr) {
    QEXOsapiHeap_freeArray(self->buffer);
    self->buffer = nullptr;
  }
  self->length = 0;
  self->bufferLength = 0;
}

// The destination must be initialized, because its old buffer is either reused or freed. The copy
// gets its own memory and shares nothing with the source.
bool PRESSequenceString_copy(PRESSequenceString *dst, const PRESSequenceString *src) {
  static const char *const METHOD = "PRESSequenceString_copy";
  PRES_precondition(SUB, METHOD, src == nullptr, "src == ((void *)0)", return false);
  PRES_precondition(SUB, METHOD, dst == nullptr, "dst == ((void *)0)", return false);
  if (src->bufferLength > 0 && src->buffer == nullptr) {
    PRES_logError(SUB, METHOD, &PRESLog_COPY_SEQUENCE_FAILURE_s, "string sequence");
    return false;
  }
  dst->length = src->length;
  // An existing buffer is kept when its recorded room is enough. A destination with 64 octets
  // takes a source of 16 in place, while one with 8 has its buffer freed and replaced by one of
  // 16.
  if (dst->buffer == nullptr || dst->bufferLength < src->bufferLength) {
    if (dst->buffer != nullptr) {
      QEXOsapiHeap_freeArray(dst->buffer);
      dst->buffer = nullptr;
    }
    // The recorded room must never outlive the buffer it describes.
    dst->bufferLength = 0;
    if (src->bufferLength > 0 && QEXOsapiHeap_allocateArray(&dst->buffer, src->bufferLength, "char") == nullptr) {
      PRES_logError(SUB, METHOD, &QEXOsapiHeap_LOG_NO_SPACE_ARRAY_dd, static_cast<int>(src->bufferLength), 1);
      // After a failed allocation the destination reads as an empty sequence, not as a length
      // without data.
      dst->length = 0;
      return false;
    }
  }
  // The source's room is recorded even if the kept buffer is larger, so in the example of 64 and
  // 16 a later source of 32 gets a new buffer.
  dst->bufferLength = src->bufferLength;
  if (src->bufferLength > 0) {
    // The whole room is copied, not just the length in use.
    memcpy(dst->buffer, src->buffer, src->bufferLength);
  }
  return true;
}

// Strings lie end to end, each with its terminator, and length counts octets, not strings. For ab,
// NUL, c, NUL the length is 5: the first pass uses 3 octets, the second 2, and the count is 2. A
// lone terminator counts as one string.
int PRESSequenceString_getStringCount(const PRESSequenceString *self) {
  static const char *const METHOD = "PRESSequenceString_getStringCount";
  PRES_precondition(SUB, METHOD, self == nullptr, "self == ((void *)0)", return 0);
  // An empty sequence is a normal case and gives 0 without a log entry, unlike the errors below,
  // which also give 0.
  if (self->bufferLength == 0 || self->length <= 0) {
    return 0;
  }
  // The length is known to be positive here, so the cast cannot change its value.
  if (static_cast<uint32_t>(self->length) > self->bufferLength || self->buffer == nullptr) {
    PRES_logError(SUB, METHOD, &PRESLog_STRING_SEQUENCE_LENGTH_du, self->length, self->bufferLength);
    return 0;
  }
  int count = 0;
  const char *p = self->buffer;
  size_t remaining = static_cast<size_t>(self->length);
  while (remaining > 0) {
    // The search covers only the octets left, so a missing last terminator is found without
    // reading past the length. The result is then 0, not the number counted so far.
    const void *end = memchr(p, '\0', remaining);
    if (end == nullptr) {
      PRES_logError(SUB, METHOD, &PRESLog_STRING_SEQUENCE_UNTERMINATED);
      return 0;
    }
    // Counts the terminator too, so each pass uses at least one octet and the loop must end.
    const size_t used = static_cast<size_t>(static_cast<const char *>(end) - p) + 1;
    p += used;
    remaining -= used;
    ++count;
  }
  return count;
}
