// The transport encapsulation policy: comparisons, checks, the writer's presentation
// encapsulation list and the ids on a reader's own locators.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "api/base/api_log.h"
#include "api/qos/transport_qos.h"
#include "api/seq/encapsulation_id_seq.h"
#include "api/seq/string_seq.h"
#include "api/seq/transport_seq.h"
#include "netio/configurator.h"
#include "platform/heap.h"
#include "presentation/values/value_types.h"
#include "transports/plugin.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_INFRASTRUCTURE;
constexpr uint32_t M = QEXLog_MODULE_DDS;

const QEXLogMessage FAILURE_s = {QEXLog_makeId(M, 0, 0x814), "!%s\n"};
const QEXLogMessage LOCATORS_FAILURE_ss = {
    QEXLog_makeId(M, 0, 0x801),
    "!determine unicast transport locators, transports = \"%s\", enabled_transports = \"%s\"\n"};
const QEXLogMessage ENCAPSULATION_CAPACITY_d = {
    QEXLog_makeId(M, 0, 0x815),
    "exceeded internal encapsulation sequence capacity of %d encapsulation; ignoring extra encapsulations\n"};
const QEXLogMessage NO_LOCATORS_FOR_PAIR = {QEXLog_makeId(M, 0, 0x816),
                                            "did not find locators for specified transport-encapsulation pair\n"};

// The sequence functions take non-const pointers, so this helper and the two below confine the
// casts for read-only use.
bool sameAliases(const DDS_StringSeq *a, const DDS_StringSeq *b) {
  return DDS_StringSeq_equals(const_cast<DDS_StringSeq *>(a), const_cast<DDS_StringSeq *>(b)) != DDS_BOOLEAN_FALSE;
}

DDS_Long idCount(const DDS_EncapsulationIdSeq *ids) {
  return DDS_EncapsulationIdSeq_get_length(const_cast<DDS_EncapsulationIdSeq *>(ids));
}

// The reference is dereferenced unchecked, so i must lie in 0..idCount(ids) - 1.
DDS_EncapsulationId_t idAt(const DDS_EncapsulationIdSeq *ids, DDS_Long i) {
  return *DDS_EncapsulationIdSeq_get_reference(const_cast<DDS_EncapsulationIdSeq *>(ids), i);
}

// Appends to an id list of at most PRES_TRANSPORT_ENCAPSULATION_MAX each id it does not hold yet;
// false when one had no room.
template <typename Id>
bool addIds(uint32_t *count, Id *list, const DDS_EncapsulationIdSeq *ids) {
  bool allFit = true;
  const DDS_Long n = idCount(ids);
  for (DDS_Long i = 0; i < n; ++i) {
    const DDS_EncapsulationId_t id = idAt(ids, i);
    bool present = false;
    // The search covers ids appended earlier in this same call, so duplicates within the input
    // collapse too: a list {0, 1} given {1, 2, 2} becomes {0, 1, 2}.
    for (uint32_t j = 0; j < *count && !present; ++j) present = list[j] == id;
    if (present) continue;
    // Room is tested only after the duplicate test, so a full list still reports success for ids
    // it already holds.
    if (*count >= PRES_TRANSPORT_ENCAPSULATION_MAX) {
      allFit = false;
      continue;
    }
    list[(*count)++] = id;
  }
  return allFit;
}

// Adds an entry like entry with the setting's ids: with merge into the entry of the same
// transport and network, else as a new one. The list was sized for every entry.
void addEntry(PRESTransportEncapsulationPropertySeq *dst, const PRESTransportEncapsulationProperty &entry,
              const DDS_EncapsulationIdSeq *ids, bool merge) {
  PRESTransportEncapsulationProperty *target = nullptr;
  // With merge false the loop body never runs and a new entry is appended. Merging compares the
  // plug-in and the whole key, so one plug-in reached through two different networks keeps two
  // entries.
  for (uint32_t i = 0; merge && i < dst->_length && target == nullptr; ++i) {
    PRESTransportEncapsulationProperty &e = dst->_buffer[i];
    if (e.allTransports == entry.allTransports && e.transport == entry.transport &&
        std::memcmp(e.transportKey, entry.transportKey, sizeof e.transportKey) == 0) {
      target = &e;
    }
  }
  if (target == nullptr) {
    // There is no bounds check here: the caller must have reserved one slot per alias, or one for
    // a setting without aliases, before the first call.
    target = &dst->_buffer[dst->_length++];
    *target = entry;
  }
  // Ids beyond the entry's room are dropped without a message.
  (void)addIds(&target->encapsulationCount, target->encapsulations, ids);
}

// The ids of entry onto one locator, when the entry is for the locator's transport; true when it
// was.
bool receive(const PRESTransportEncapsulationProperty &entry, QEXNetioLocator *locator, const char *method) {
  // An entry for all transports skips the kind and network tests and applies to whatever locator
  // it is given. Otherwise both the transport class and the network prefix must match.
  if (entry.allTransports == 0) {
    if (entry.transport == nullptr || entry.transport->property == nullptr ||
        locator->kind != entry.transport->property->classid ||
        !DDS_TransportEncapsulationSettings_network_address_matches(
            entry.transportKey, entry.transport->property->address_bit_count, locator)) {
      return false;
    }
  }
  bool dropped = false;
  for (uint32_t i = 0; i < entry.encapsulationCount; ++i) {
    bool present = false;
    for (uint32_t j = 0; j < locator->encapsulationCount && !present; ++j) {
      present = locator->encapsulation[j] == entry.encapsulations[i];
    }
    // Skipping ids already present lets several entries for the same transport be applied to one
    // locator without repeats, which is why the locator conversion can ask for an unmerged list.
    if (present) continue;
    if (locator->encapsulationCount >= static_cast<uint32_t>(QEX_NETIO_LOCATOR_ENCAPSULATION_COUNT_MAX)) {
      dropped = true;
      continue;
    }
    locator->encapsulation[locator->encapsulationCount++] = entry.encapsulations[i];
  }
  // The flag defers the warning until after the loop, so one call logs it at most once however
  // many ids were dropped.
  if (dropped) {
    DDSLog_warning(SUB, method, &ENCAPSULATION_CAPACITY_d, static_cast<int>(QEX_NETIO_LOCATOR_ENCAPSULATION_COUNT_MAX));
  }
  // The result means that the entry applied to the locator, not that an id was added; it is true
  // even if each id was already there or had no room.
  return true;
}

// Frees a list's entries on every path out of a conversion.
struct LocalList {
  // The empty initial value matters: the conversion inspects the buffer and maximum to decide
  // whether to free or reuse storage, and the destructor may run before anything was allocated.
  PRESTransportEncapsulationPropertySeq list{};
  ~LocalList() { DDS_TransportEncapsulationQosPolicy_finalize_presentation_qos_policy(&list); }
};

// A template because the two public overloads pass different multicast list types. It converts the
// policy to a temporary entry list, fills in default unicast locators if there are none, then
// offers each entry to each locator. The ids are written into the caller's lists in place;
// multicast locators are never created here.
template <typename MulticastList>
DDS_ReturnCode_t toLocators(const DDS_TransportEncapsulationQosPolicy *self, PRESLocatorQosPolicy *unicast,
                            DDS_Long capacity, MulticastList *multicast, DDS_Long domain_id,
                            DDS_Long participant_index, const DDS_RtpsWellKnownPorts_t *ports,
                            const char *enabled_transports, QEXNetioConfigurator *configurator, REDAWorker *worker) {
  static const char *const METHOD = "DDS_TransportEncapsulationQosPolicy_to_presentation_locators";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, unicast == nullptr, "unicastLocatorInOut", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, multicast == nullptr, "multicastLocatorInOut", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, configurator == nullptr, "configuratorIn", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, worker == nullptr, "worker", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, ports == nullptr, "ports", return DDS_RETCODE_BAD_PARAMETER);
  LocalList local;
  // Merging is turned off, so each alias yields its own entry and the warning about a pair without
  // locators is decided per alias.
  DDS_ReturnCode_t rc = DDS_TransportEncapsulationQosPolicy_to_presentation_qos_policy(self, &local.list,
                                                                                         DDS_BOOLEAN_FALSE,
                                                                                         configurator, worker);
  if (rc != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &FAILURE_s, "convert to presentation qos policy");
    return rc;
  }
  // Defaults must be in place before the ids are distributed, since ids are stored on the locators
  // themselves. The domain, participant index, ports and enabled transports are used only on this
  // path; a list that already has locators is kept.
  if (unicast->count == 0) {
    // The reader's default unicast locators: every installed transport on the user port.
    DDS_TransportUnicastQosPolicy none;
    rc = DDS_TransportUnicastQosPolicy_to_default_locators(&none, unicast, capacity, domain_id, participant_index,
                                                           ports, enabled_transports, configurator,
                                                           DDS_BOOLEAN_FALSE, worker);
    if (rc != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &LOCATORS_FAILURE_ss, "", enabled_transports == nullptr ? "" : enabled_transports);
      return DDS_RETCODE_ERROR;
    }
  }
  // Counts a caller may have left outside the lists' room are held to it.
  const int32_t unicastCount = std::min<int32_t>(std::max<int32_t>(unicast->count, 0), PRES_LOCATOR_LIST_MAX_SIZE);
  // The room is computed from the array in the list type, so it follows whichever multicast type
  // the template was instantiated with. A count of -3 is treated as 0, and one above the room is
  // cut to the room.
  const auto multicastRoom = static_cast<int32_t>(sizeof multicast->locators / sizeof multicast->locators[0]);
  const int32_t multicastCount = std::min<int32_t>(std::max<int32_t>(multicast->count, 0), multicastRoom);
  for (uint32_t e = 0; e < local.list._length; ++e) {
    const PRESTransportEncapsulationProperty &entry = local.list._buffer[e];
    bool received = false;
    // The |= evaluates receive for every locator. A short-circuiting || would stop at the first
    // match and leave the remaining locators without the ids.
    for (int32_t i = 0; i < unicastCount; ++i) received |= receive(entry, &unicast->locators[i], METHOD);
    for (int32_t i = 0; i < multicastCount; ++i) received |= receive(entry, &multicast->locators[i], METHOD);
    // An entry that matches nothing is only warned about; the conversion still succeeds.
    if (!received) DDSLog_warning(SUB, METHOD, &NO_LOCATORS_FOR_PAIR);
  }
  return DDS_RETCODE_OK;
}

}  // namespace

// ---- Settings ----

DDS_Long DDS_TransportEncapsulationSettings_is_equal(const DDS_TransportEncapsulationSettings_t *left,
                                                     const DDS_TransportEncapsulationSettings_t *right) {
  static const char *const METHOD = "DDS_TransportEncapsulationSettings_is_equal";
  if (left == right) return 1;
  if (left == nullptr || right == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_IMMUTABLE_POLICY_s, "default_encapsulation value");
    return 0;
  }
  if (!sameAliases(&left->transports, &right->transports)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_IMMUTABLE_POLICY_s, "encapsulation value.transports");
    return 0;
  }
  const DDS_Long n = idCount(&left->encapsulations);
  if (n != idCount(&right->encapsulations)) return 0;
  for (DDS_Long i = 0; i < n; ++i) {
    if (idAt(&left->encapsulations, i) != idAt(&right->encapsulations, i)) return 0;
  }
  return 1;
}

DDS_Boolean DDS_TransportEncapsulationSettings_network_address_matches(const uint8_t *network_address,
                                                                       DDS_Long address_bit_count,
                                                                       const QEXNetioLocator *locator) {
  // The high 128 - count bits are the network; a count outside 0..128 is held to that range.
  const DDS_Long used = address_bit_count < 0 ? 0 : (address_bit_count > 128 ? 128 : address_bit_count);
  const DDS_Long prefixBits = 128 - used;
  // Whole prefix bytes are compared first, then the leftover bits. With 32 address bits the prefix
  // is 96 bits, or 12 bytes with no remainder. With 20 it is 108 bits: 13 bytes and 4 bits. With
  // 128 the prefix is empty and any address matches.
  const size_t whole = static_cast<size_t>(prefixBits / 8);
  const uint8_t *address = locator->address.network_ordered_value;
  if (std::memcmp(network_address, address, whole) != 0) return DDS_BOOLEAN_FALSE;
  const int rest = prefixBits % 8;
  if (rest != 0) {
    // The mask keeps the high bits of the next byte: for rest = 4 it is 0xF0, the cast discarding
    // what was shifted beyond 8 bits. A nonzero rest implies whole is at most 15, so the index
    // stays within a 16-byte address.
    const auto mask = static_cast<uint8_t>(0xFF << (8 - rest));
    if ((network_address[whole] & mask) != (address[whole] & mask)) return DDS_BOOLEAN_FALSE;
  }
  return DDS_BOOLEAN_TRUE;
}

// ---- Policy ----

namespace {
// Shared by both public comparisons. Settings are compared in order, so the same settings in
// another order are unequal. logLength governs only the message about differing lengths; the
// settings comparison logs its own mismatches regardless.
DDS_Boolean policiesEqual(const DDS_TransportEncapsulationQosPolicy *left,
                          const DDS_TransportEncapsulationQosPolicy *right, bool logLength, const char *method) {
  if (left == right) return DDS_BOOLEAN_TRUE;
  if (left == nullptr || right == nullptr) return DDS_BOOLEAN_FALSE;
  auto *l = const_cast<DDS_TransportEncapsulationSettingsSeq *>(&left->value);
  auto *r = const_cast<DDS_TransportEncapsulationSettingsSeq *>(&right->value);
  const DDS_Long n = DDS_TransportEncapsulationSettingsSeq_get_length(l);
  if (n != DDS_TransportEncapsulationSettingsSeq_get_length(r)) {
    if (logLength) DDSLog_error(SUB, method, &DDS_LOG_IMMUTABLE_POLICY_s, "sequence length");
    return DDS_BOOLEAN_FALSE;
  }
  for (DDS_Long i = 0; i < n; ++i) {
    if (DDS_TransportEncapsulationSettings_is_equal(DDS_TransportEncapsulationSettingsSeq_get_reference(l, i),
                                                    DDS_TransportEncapsulationSettingsSeq_get_reference(r, i)) == 0) {
      return DDS_BOOLEAN_FALSE;
    }
  }
  return DDS_BOOLEAN_TRUE;
}
}  // namespace

DDS_Boolean DDS_TransportEncapsulationQosPolicy_is_equalI(const DDS_TransportEncapsulationQosPolicy *left,
                                                          const DDS_TransportEncapsulationQosPolicy *right) {
  return policiesEqual(left, right, true, "DDS_TransportEncapsulationQosPolicy_is_equalI");
}

DDS_Boolean DDS_TransportEncapsulationQosPolicy_equals(const DDS_TransportEncapsulationQosPolicy *left,
                                                       const DDS_TransportEncapsulationQosPolicy *right) {
  return policiesEqual(left, right, false, "DDS_TransportEncapsulationQosPolicy_equals");
}

DDS_Boolean DDS_TransportEncapsulationQosPolicy_is_consistentI(const DDS_TransportEncapsulationQosPolicy *self) {
  static const char *const METHOD = "DDS_TransportEncapsulationQosPolicy_is_consistentI";
  auto *seq = const_cast<DDS_TransportEncapsulationSettingsSeq *>(&self->value);
  const DDS_Long n = DDS_TransportEncapsulationSettingsSeq_get_length(seq);
  for (DDS_Long i = 0; i < n; ++i) {
    // Stops at the first setting whose aliases are rejected. Only the alias lists are examined,
    // not the encapsulation ids, and self must not be null.
    if (!DDS_TransportQos_aliases_are_consistentI(&DDS_TransportEncapsulationSettingsSeq_get_reference(seq, i)->transports,
                                                  "value[i].transports", METHOD)) {
      return DDS_BOOLEAN_FALSE;
    }
  }
  return DDS_BOOLEAN_TRUE;
}

// Sizes the list in a first pass and fills it in a second. dst must already be initialized,
// because its existing buffer is either reused or freed; the caller owns the result and releases
// it with the finalize function, also after an error.
DDS_ReturnCode_t DDS_TransportEncapsulationQosPolicy_to_presentation_qos_policy(
    const DDS_TransportEncapsulationQosPolicy *self, PRESTransportEncapsulationPropertySeq *dst, DDS_Boolean merge,
    QEXNetioConfigurator *configurator, REDAWorker *worker) {
  static const char *const METHOD = "DDS_TransportEncapsulationQosPolicy_to_presentation_qos_policy";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, dst == nullptr, "dst", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, configurator == nullptr, "configuratorIn", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, worker == nullptr, "worker", return DDS_RETCODE_BAD_PARAMETER);
  // Old entries are discarded up front, so an empty policy yields an empty list while keeping the
  // buffer for reuse.
  dst->_length = 0;
  auto *seq = const_cast<DDS_TransportEncapsulationSettingsSeq *>(&self->value);
  const DDS_Long n = DDS_TransportEncapsulationSettingsSeq_get_length(seq);
  uint64_t total = 0;
  for (DDS_Long i = 0; i < n; ++i) {
    const DDS_Long t =
        DDS_StringSeq_get_length(&DDS_TransportEncapsulationSettingsSeq_get_reference(seq, i)->transports);
    // A setting without aliases still needs one slot for its all-transports entry. Settings with
    // 0, 2 and 1 aliases need 1 + 2 + 1 = 4. With merge this is an upper bound, as entries may be
    // combined.
    total += t > 0 ? static_cast<uint64_t>(t) : 1u;
  }
  if (total == 0) return DDS_RETCODE_OK;
  // The sum is kept in 64 bits so that it can be checked before being narrowed to the 32-bit
  // maximum.
  if (total > UINT32_MAX) {
    DDSLog_error(SUB, METHOD, &FAILURE_s, "allocation failure");
    return DDS_RETCODE_ERROR;
  }
  if (dst->_maximum < total || dst->_buffer == nullptr) {
    if (dst->_buffer != nullptr) QEXOsapiHeap_freeArray(dst->_buffer);
    // Clearing the pointer and maximum before allocating leaves a valid empty list if the
    // allocation fails, so a later finalize does not free the old buffer twice.
    dst->_buffer = nullptr;
    dst->_maximum = 0;
    if (QEXOsapiHeap_allocateArray(&dst->_buffer, static_cast<size_t>(total),
                                   "struct PRESTransportEncapsulationProperty") == nullptr) {
      DDSLog_error(SUB, METHOD, &FAILURE_s, "allocation failure");
      return DDS_RETCODE_ERROR;
    }
    dst->_maximum = static_cast<uint32_t>(total);
  }
  for (DDS_Long i = 0; i < n; ++i) {
    const DDS_TransportEncapsulationSettings_t *s = DDS_TransportEncapsulationSettingsSeq_get_reference(seq, i);
    auto *transports = const_cast<DDS_StringSeq *>(&s->transports);
    const DDS_Long t = DDS_StringSeq_get_length(transports);
    PRESTransportEncapsulationProperty entry;
    // No aliases means the ids apply to every transport, so no plug-in is looked up and one entry
    // covers the whole setting.
    if (t == 0) {
      PRESTransportEncapsulationProperty_initialize(&entry);
      entry.allTransports = 1;
      addEntry(dst, entry, &s->encapsulations, merge != 0);
      continue;
    }
    for (DDS_Long k = 0; k < t; ++k) {
      QEXNetioAliasList alias = {};
      // The alias buffer is zeroed for each round, so a null text is looked up as an empty alias
      // instead of the previous one.
      const char *text = DDS_StringSeq_get(transports, k);
      if (text != nullptr) std::strncpy(alias, text, QEX_NETIO_ALIAS_LIST_LENGTH_MAX);
      PRESTransportEncapsulationProperty_initialize(&entry);
      ZOVA_Transport_Address network{};
      entry.transport = QEXNetioConfigurator_getTransportPluginFromAlias(configurator, &network, alias, worker);
      // One unknown alias fails the whole conversion. Entries added before it remain in dst, so
      // the caller must not take a nonempty list as success.
      if (entry.transport == nullptr) {
        DDSLog_error(SUB, METHOD, &FAILURE_s, "transport with specified alias not found");
        return DDS_RETCODE_ERROR;
      }
      // The network that the lookup filled in becomes the entry's key; merging compares it in
      // full, while locator matching compares only its prefix.
      std::memcpy(entry.transportKey, network.network_ordered_value, sizeof entry.transportKey);
      addEntry(dst, entry, &s->encapsulations, merge != 0);
    }
  }
  return DDS_RETCODE_OK;
}

// Resets the fields after freeing, so a repeated call is harmless and the list can be filled
// again.
void DDS_TransportEncapsulationQosPolicy_finalize_presentation_qos_policy(PRESTransportEncapsulationPropertySeq *dst) {
  if (dst == nullptr) return;
  if (dst->_buffer != nullptr) QEXOsapiHeap_freeArray(dst->_buffer);
  dst->_buffer = nullptr;
  dst->_length = 0;
  dst->_maximum = 0;
}

// Forwards to the shared template for the dedicated multicast list type. The unnamed integer after
// the multicast list has no effect on the result.
DDS_ReturnCode_t DDS_TransportEncapsulationQosPolicy_to_presentation_locators(
    const DDS_TransportEncapsulationQosPolicy *self, PRESLocatorQosPolicy *unicast_locators, DDS_Long capacity,
    PRESMulticastLocatorQosPolicy *multicast_locators, DDS_Long /*ignored*/, DDS_Long domain_id,
    DDS_Long participant_index, const DDS_RtpsWellKnownPorts_t *ports, const char *enabled_transports,
    QEXNetioConfigurator *configurator, REDAWorker *worker) {
  return toLocators(self, unicast_locators, capacity, multicast_locators, domain_id, participant_index, ports,
                    enabled_transports, configurator, worker);
}

// The same conversion for callers whose multicast locators are held in a unicast-style list; only
// the room available for them can differ.
DDS_ReturnCode_t DDS_TransportEncapsulationQosPolicy_to_presentation_locators(
    const DDS_TransportEncapsulationQosPolicy *self, PRESLocatorQosPolicy *unicast_locators, DDS_Long capacity,
    PRESLocatorQosPolicy *multicast_locators, DDS_Long /*ignored*/, DDS_Long domain_id, DDS_Long participant_index,
    const DDS_RtpsWellKnownPorts_t *ports, const char *enabled_transports, QEXNetioConfigurator *configurator,
    REDAWorker *worker) {
  return toLocators(self, unicast_locators, capacity, multicast_locators, domain_id, participant_index, ports,
                    enabled_transports, configurator, worker);
}
