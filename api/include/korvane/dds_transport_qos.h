// The transport policies: which built-in transports a participant installs, which of the
// installed transports an endpoint may use (by alias), where an entity receives unicast and
// multicast data, how topics map onto multicast addresses, and which data encapsulations an
// endpoint offers on which transports. The policies that own storage are initialized before use
// and finalized after; their classes do both.
#pragma once

#include "korvane/dds_string_seq.h"
#include "korvane/dds_transport_seq.h"
#include "korvane/dds_types.h"

struct QEXXMLSaveContext;

// ---------------------------------------------------------------------------------------------
// Built-in transports
// ---------------------------------------------------------------------------------------------

typedef DDS_UnsignedLong DDS_TransportBuiltinKindMask;

inline constexpr DDS_TransportBuiltinKindMask DDS_TRANSPORTBUILTIN_UDPv4 = 0x1u;
inline constexpr DDS_TransportBuiltinKindMask DDS_TRANSPORTBUILTIN_SHMEM = 0x2u;
inline constexpr DDS_TransportBuiltinKindMask DDS_TRANSPORTBUILTIN_INTRA = 0x4u;
inline constexpr DDS_TransportBuiltinKindMask DDS_TRANSPORTBUILTIN_UDPv6 = 0x8u;
inline constexpr DDS_TransportBuiltinKindMask DDS_TRANSPORTBUILTIN_MASK_NONE = 0x0u;
inline constexpr DDS_TransportBuiltinKindMask DDS_TRANSPORTBUILTIN_MASK_DEFAULT =
    DDS_TRANSPORTBUILTIN_UDPv4 | DDS_TRANSPORTBUILTIN_SHMEM;
inline constexpr DDS_TransportBuiltinKindMask DDS_TRANSPORTBUILTIN_MASK_ALL = 0xFFFFFFFFu;

// The aliases under which the built-in transports are installed.
extern const char *const DDS_TRANSPORTBUILTIN_UDPv4_ALIAS;  // "builtin.udpv4"
extern const char *const DDS_TRANSPORTBUILTIN_UDPv6_ALIAS;  // "builtin.udpv6"
extern const char *const DDS_TRANSPORTBUILTIN_SHMEM_ALIAS;  // "builtin.shmem"
extern const char *const DDS_TRANSPORTBUILTIN_INTRA_ALIAS;  // "builtin.intra"

// A plain value: copying is assignment, every mask is consistent, and bits beyond the four named
// ones are carried but ignored.
struct DDS_TransportBuiltinQosPolicy {
  DDS_TransportBuiltinKindMask mask;
};

// Both absent: equal; one absent: unequal; else the masks as whole words.
DDS_Boolean DDS_TransportBuiltinQosPolicy_equals(const DDS_TransportBuiltinQosPolicy *left,
                                                 const DDS_TransportBuiltinQosPolicy *right);
// "transport_builtin" with one "mask" child naming UDPv4, SHMEM and UDPv6 (joined by " | ", or
// MASK_NONE); an empty mask child when base holds the same mask.
void DDS_TransportBuiltinQosPolicy_save(const DDS_TransportBuiltinQosPolicy *self,
                                        const DDS_TransportBuiltinQosPolicy *base, QEXXMLSaveContext *dst);
// The aliases of the set bits, in the order intra, shmem, udpv4, udpv6, into alias_list
// (DDS_TRANSPORT_ALIAS_LIST_SIZE characters). OK, or ERROR when the list refused an alias.
DDS_ReturnCode_t DDS_TransportBuiltinQosPolicy_to_AliasList(const DDS_TransportBuiltinQosPolicy *self,
                                                            char *alias_list);

// ---------------------------------------------------------------------------------------------
// Transport selection
// ---------------------------------------------------------------------------------------------

struct DDS_TransportSelectionQosPolicy {
  DDS_StringSeq enabled_transports;  // empty: every installed transport

  // An empty owning sequence (DDS_TransportSelectionQosPolicy_initialize); allocates nothing.
  DDS_TransportSelectionQosPolicy();
  ~DDS_TransportSelectionQosPolicy();
  DDS_TransportSelectionQosPolicy(const DDS_TransportSelectionQosPolicy &) = delete;
  DDS_TransportSelectionQosPolicy &operator=(const DDS_TransportSelectionQosPolicy &) = delete;
};

void DDS_TransportSelectionQosPolicy_initialize(DDS_TransportSelectionQosPolicy *self);
// Refused with "ERROR: Sequence does not own element buffer" while the sequence is on loan.
void DDS_TransportSelectionQosPolicy_finalize(DDS_TransportSelectionQosPolicy *self);
// A deep copy; self, or null after its message (null argument, failed sequence copy).
DDS_TransportSelectionQosPolicy *DDS_TransportSelectionQosPolicy_copy(DDS_TransportSelectionQosPolicy *self,
                                                                      const DDS_TransportSelectionQosPolicy *from);
// The same aliases in the same order; logs nothing.
DDS_Boolean DDS_TransportSelectionQosPolicy_equals(const DDS_TransportSelectionQosPolicy *left,
                                                   const DDS_TransportSelectionQosPolicy *right);
// "transport_selection" holding the aliases under "enabled_transports" (base is ignored).
void DDS_TransportSelectionQosPolicy_save(const DDS_TransportSelectionQosPolicy *self,
                                          const DDS_TransportSelectionQosPolicy *base, QEXXMLSaveContext *dst);

// ---------------------------------------------------------------------------------------------
// Unicast receive settings
// ---------------------------------------------------------------------------------------------

struct DDS_TransportUnicastQosPolicy {
  DDS_TransportUnicastSettingsSeq value;  // empty: the default unicast locators

  DDS_TransportUnicastQosPolicy();
  ~DDS_TransportUnicastQosPolicy();
  DDS_TransportUnicastQosPolicy(const DDS_TransportUnicastQosPolicy &) = delete;
  // A deep copy (DDS_TransportUnicastQosPolicy_copy; a failure leaves what the copy left).
  DDS_TransportUnicastQosPolicy &operator=(const DDS_TransportUnicastQosPolicy &src);
};

// 1 when equal: the same setting, or equal ports and transports. With log set, the first
// difference is logged as an attempt to change an immutable policy.
DDS_Long DDS_TransportUnicastSettings_is_equal(const DDS_TransportUnicastSettings_t *left,
                                               const DDS_TransportUnicastSettings_t *right, DDS_Boolean log);
DDS_Boolean DDS_TransportUnicastSettings_t_equals(const DDS_TransportUnicastSettings_t *left,
                                                  const DDS_TransportUnicastSettings_t *right);
// "transports" and "receive_port", with no enclosing element.
void DDS_TransportUnicastSettings_t_save(const DDS_TransportUnicastSettings_t *self, QEXXMLSaveContext *dst);

void DDS_TransportUnicastQosPolicy_initialize(DDS_TransportUnicastQosPolicy *self);
void DDS_TransportUnicastQosPolicy_finalize(DDS_TransportUnicastQosPolicy *self);
// A deep copy; self, or null after its message (null argument, failed element copy).
DDS_TransportUnicastQosPolicy *DDS_TransportUnicastQosPolicy_copy(DDS_TransportUnicastQosPolicy *self,
                                                                  const DDS_TransportUnicastQosPolicy *from);
DDS_Boolean DDS_TransportUnicastQosPolicy_equals(const DDS_TransportUnicastQosPolicy *left,
                                                 const DDS_TransportUnicastQosPolicy *right);
// <tag_name><value><element>...</element>...</value></tag_name> (base is ignored).
void DDS_TransportUnicastQosPolicy_save(const char *tag_name, const DDS_TransportUnicastQosPolicy *self,
                                        const DDS_TransportUnicastQosPolicy *base, QEXXMLSaveContext *dst);

// ---------------------------------------------------------------------------------------------
// Multicast receive settings
// ---------------------------------------------------------------------------------------------

enum DDS_TransportMulticastQosPolicyKind : DDS_Long {
  DDS_AUTOMATIC_TRANSPORT_MULTICAST_QOS = 0,
  DDS_UNICAST_ONLY_TRANSPORT_MULTICAST_QOS = 1,
};

struct DDS_TransportMulticastQosPolicy {
  DDS_TransportMulticastSettingsSeq value;
  DDS_TransportMulticastQosPolicyKind kind;

  DDS_TransportMulticastQosPolicy();
  ~DDS_TransportMulticastQosPolicy();
  DDS_TransportMulticastQosPolicy(const DDS_TransportMulticastQosPolicy &) = delete;
  DDS_TransportMulticastQosPolicy &operator=(const DDS_TransportMulticastQosPolicy &) = delete;
};

// Empty value, automatic kind.
void DDS_TransportMulticastQosPolicy_initialize(DDS_TransportMulticastQosPolicy *self);
// Releases the value and resets the kind to automatic.
void DDS_TransportMulticastQosPolicy_finalize(DDS_TransportMulticastQosPolicy *self);
// Value and kind; self, or null after its message (null argument, failed element copy).
DDS_TransportMulticastQosPolicy *DDS_TransportMulticastQosPolicy_copy(DDS_TransportMulticastQosPolicy *self,
                                                                      const DDS_TransportMulticastQosPolicy *from);
// Kinds, then the settings in order; a length difference is always logged.
DDS_Boolean DDS_TransportMulticastQosPolicy_equals(const DDS_TransportMulticastQosPolicy *left,
                                                   const DDS_TransportMulticastQosPolicy *right);
// <tag_name> with the settings under "value" and the kind; an unknown kind stops the save with
// the context's error flag set.
void DDS_TransportMulticastQosPolicy_save(const char *tag_name, const DDS_TransportMulticastQosPolicy *self,
                                          const DDS_TransportMulticastQosPolicy *base, QEXXMLSaveContext *dst);

// ---------------------------------------------------------------------------------------------
// Multicast mapping
// ---------------------------------------------------------------------------------------------

// The form of a mapping library's function: the index, from 0, of the address (of
// address_count) that the topic uses.
typedef int (*DDS_TransportMulticastMappingFunction)(const char *topic_name, int address_count);

struct DDS_TransportMulticastMappingQosPolicy {
  DDS_TransportMulticastMappingSeq value;  // empty: no mapping

  DDS_TransportMulticastMappingQosPolicy();
  ~DDS_TransportMulticastMappingQosPolicy();
  DDS_TransportMulticastMappingQosPolicy(const DDS_TransportMulticastMappingQosPolicy &) = delete;
  // A deep copy (DDS_TransportMulticastMappingQosPolicy_copy; a failure leaves what the copy left).
  DDS_TransportMulticastMappingQosPolicy &operator=(const DDS_TransportMulticastMappingQosPolicy &src);
};

// The same mapping, or equal addresses, topic expressions and functions (null equal only to null).
DDS_Boolean DDS_TransportMulticastMapping_t_is_equal(const DDS_TransportMulticastMapping_t *left,
                                                     const DDS_TransportMulticastMapping_t *right);

void DDS_TransportMulticastMappingQosPolicy_initialize(DDS_TransportMulticastMappingQosPolicy *self);
// Releases an owned value; a lent one is left alone.
void DDS_TransportMulticastMappingQosPolicy_finalize(DDS_TransportMulticastMappingQosPolicy *self);
// A deep copy; self, or null after its message (null argument, failed element copy).
DDS_TransportMulticastMappingQosPolicy *DDS_TransportMulticastMappingQosPolicy_copy(
    DDS_TransportMulticastMappingQosPolicy *self, const DDS_TransportMulticastMappingQosPolicy *from);
DDS_Boolean DDS_TransportMulticastMappingQosPolicy_equals(const DDS_TransportMulticastMappingQosPolicy *left,
                                                          const DDS_TransportMulticastMappingQosPolicy *right);
// "multicast_mapping" with one "element" per mapping (base is ignored).
void DDS_TransportMulticastMappingQosPolicy_save(const DDS_TransportMulticastMappingQosPolicy *self,
                                                 const DDS_TransportMulticastMappingQosPolicy *base,
                                                 QEXXMLSaveContext *dst);
// Fills setting's receive_address with the address the first mapping matching topic_name gives
// (through its library function, or by the topic name's digest); transports and port stay. OK,
// or ERROR after its message.
DDS_ReturnCode_t DDS_TransportMulticastMappingQosPolicy_to_TransportMulticastSettings(
    const DDS_TransportMulticastMappingQosPolicy *self, const char *topic_name,
    DDS_TransportMulticastSettings_t *setting);

// ---------------------------------------------------------------------------------------------
// Transport encapsulation
// ---------------------------------------------------------------------------------------------

struct DDS_TransportEncapsulationQosPolicy {
  DDS_TransportEncapsulationSettingsSeq value;

  DDS_TransportEncapsulationQosPolicy();
  ~DDS_TransportEncapsulationQosPolicy();
  DDS_TransportEncapsulationQosPolicy(const DDS_TransportEncapsulationQosPolicy &) = delete;
  DDS_TransportEncapsulationQosPolicy &operator=(const DDS_TransportEncapsulationQosPolicy &) = delete;
};

// 1 when equal: the same setting, or the same transports and the same ids in order. A missing
// setting and differing transports are logged as attempts to change an immutable policy.
DDS_Long DDS_TransportEncapsulationSettings_is_equal(const DDS_TransportEncapsulationSettings_t *left,
                                                     const DDS_TransportEncapsulationSettings_t *right);
void DDS_TransportEncapsulationQosPolicy_initialize(DDS_TransportEncapsulationQosPolicy *self);
void DDS_TransportEncapsulationQosPolicy_finalize(DDS_TransportEncapsulationQosPolicy *self);
// A deep copy; self, or null after its message (null argument, failed element copy).
DDS_TransportEncapsulationQosPolicy *DDS_TransportEncapsulationQosPolicy_copy(
    DDS_TransportEncapsulationQosPolicy *self, const DDS_TransportEncapsulationQosPolicy *from);
DDS_Boolean DDS_TransportEncapsulationQosPolicy_equals(const DDS_TransportEncapsulationQosPolicy *left,
                                                       const DDS_TransportEncapsulationQosPolicy *right);
