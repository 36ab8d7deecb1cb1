// Transport settings of the QoS policies and their sequences: unicast receive entries (transport
// aliases and a port), encapsulation entries (transport aliases and encapsulation ids), multicast
// receive entries (transport aliases, an address and a port) and multicast mappings (address
// ranges, a topic expression and an optional mapping function). Each element owns its texts and
// inner sequences, so copies (construction, assignment, the sequence's get) are deep copies.
#pragma once

#include "korvane/dds_encapsulation_id.h"
#include "korvane/dds_sequence.h"
#include "korvane/dds_string_seq.h"
#include "korvane/dds_types.h"

struct QEXXMLSaveContext;

// ---- Unicast receive entries ----

struct DDS_TransportUnicastSettings_t {
  DDS_StringSeq transports;
  DDS_Long receive_port;

  // Empty transports, port 0 (DDS_TransportUnicastSettings_t_initialize); allocates nothing.
  DDS_TransportUnicastSettings_t();
  // An independent copy (initialize, then DDS_TransportUnicastSettings_t_copy).
  DDS_TransportUnicastSettings_t(const DDS_TransportUnicastSettings_t &src);
  // DDS_TransportUnicastSettings_t_copy; a failed copy leaves what the copy left.
  DDS_TransportUnicastSettings_t &operator=(const DDS_TransportUnicastSettings_t &src);
  ~DDS_TransportUnicastSettings_t();
};

// Empty owning transports, port 0; overwrites without releasing.
void DDS_TransportUnicastSettings_t_initialize(DDS_TransportUnicastSettings_t *self);
// Releases the transports (a lent buffer is logged and kept); the port stays.
void DDS_TransportUnicastSettings_t_finalize(DDS_TransportUnicastSettings_t *self);
// Transports, then the port; null (port unchanged) when the transports cannot be copied.
DDS_TransportUnicastSettings_t *DDS_TransportUnicastSettings_t_copy(DDS_TransportUnicastSettings_t *self,
                                                                    const DDS_TransportUnicastSettings_t *from);

struct DDS_TransportUnicastSettingsSeq;
DDS_SEQUENCE_DECLARE(DDS_TransportUnicastSettingsSeq,
                     DDSHookedElement<DDS_TransportUnicastSettings_t, &DDS_TransportUnicastSettings_t_initialize,
                                      &DDS_TransportUnicastSettings_t_copy,
                                      &DDS_TransportUnicastSettings_t_finalize>);

// ---- Encapsulation entries ----

struct DDS_TransportEncapsulationSettings_t {
  DDS_StringSeq transports;
  DDS_EncapsulationIdSeq encapsulations;

  DDS_TransportEncapsulationSettings_t();
  DDS_TransportEncapsulationSettings_t(const DDS_TransportEncapsulationSettings_t &src);
  DDS_TransportEncapsulationSettings_t &operator=(const DDS_TransportEncapsulationSettings_t &src);
  ~DDS_TransportEncapsulationSettings_t();
};

// Both sequences empty and owning; overwrites without releasing.
void DDS_TransportEncapsulationSettings_t_initialize(DDS_TransportEncapsulationSettings_t *self);
// Releases both sequences; a lent one is logged and kept, the other released all the same.
void DDS_TransportEncapsulationSettings_t_finalize(DDS_TransportEncapsulationSettings_t *self);
// Transports, then encapsulations; null when either cannot be copied.
DDS_TransportEncapsulationSettings_t *DDS_TransportEncapsulationSettings_t_copy(
    DDS_TransportEncapsulationSettings_t *self, const DDS_TransportEncapsulationSettings_t *from);

struct DDS_TransportEncapsulationSettingsSeq;
DDS_SEQUENCE_DECLARE(DDS_TransportEncapsulationSettingsSeq,
                     DDSHookedElement<DDS_TransportEncapsulationSettings_t,
                                      &DDS_TransportEncapsulationSettings_t_initialize,
                                      &DDS_TransportEncapsulationSettings_t_copy,
                                      &DDS_TransportEncapsulationSettings_t_finalize>);

// ---- Multicast receive entries ----

struct DDS_TransportMulticastSettings_t {
  DDS_StringSeq transports;
  char *receive_address;
  DDS_Long receive_port;  // 0: the domain's well-known user multicast port

  DDS_TransportMulticastSettings_t();
  DDS_TransportMulticastSettings_t(const DDS_TransportMulticastSettings_t &src);
  DDS_TransportMulticastSettings_t &operator=(const DDS_TransportMulticastSettings_t &src);
  ~DDS_TransportMulticastSettings_t();
};

// Empty owning transports, no address, port 0; overwrites without releasing.
void DDS_TransportMulticastSettings_t_initialize(DDS_TransportMulticastSettings_t *self);
// Releases the transports (a lent buffer is logged and kept) and the address; port 0.
void DDS_TransportMulticastSettings_t_finalize(DDS_TransportMulticastSettings_t *self);
// Transports, address (replaced; null gives null) and port; returns self, or null when the
// transports or the address could not be copied.
DDS_TransportMulticastSettings_t *DDS_TransportMulticastSettings_t_copy(DDS_TransportMulticastSettings_t *self,
                                                                        const DDS_TransportMulticastSettings_t *from);
// 1 when equal: the same element, or equal ports, addresses (both null or equal texts) and
// transports; 0 otherwise. With log set, the first difference is logged as an attempt to change
// an immutable policy (an address on one side only is never logged).
DDS_Long DDS_TransportMulticastSettings_is_equal(const DDS_TransportMulticastSettings_t *left,
                                                 const DDS_TransportMulticastSettings_t *right, DDS_Boolean log);
DDS_Boolean DDS_TransportMulticastSettings_t_equals(const DDS_TransportMulticastSettings_t *left,
                                                    const DDS_TransportMulticastSettings_t *right);

struct DDS_TransportMulticastSettingsSeq;
DDS_SEQUENCE_DECLARE(DDS_TransportMulticastSettingsSeq,
                     DDSHookedElement<DDS_TransportMulticastSettings_t, &DDS_TransportMulticastSettings_t_initialize,
                                      &DDS_TransportMulticastSettings_t_copy,
                                      &DDS_TransportMulticastSettings_t_finalize>);

// 1 when both hold equal entries in order (a null or uninitialized sequence counts as empty);
// a length difference is logged under method when log is set.
DDS_Long DDS_TransportMulticastSettingsSeq_is_equalI(const DDS_TransportMulticastSettingsSeq *left,
                                                    const DDS_TransportMulticastSettingsSeq *right,
                                                    const char *method, DDS_Boolean log);
// <tag_name> with one <element> per entry (transports, receive_address when set, receive_port).
void DDS_TransportMulticastSettingsSeq_save(const char *tag_name, const DDS_TransportMulticastSettingsSeq *self,
                                            QEXXMLSaveContext *dst);

// ---- Multicast mappings ----

struct DDS_TransportMulticastMappingFunction_t {
  char *dll;
  char *function_name;
};

struct DDS_TransportMulticastMapping_t {
  char *addresses;
  char *topic_expression;
  DDS_TransportMulticastMappingFunction_t mapping_function;

  DDS_TransportMulticastMapping_t();
  DDS_TransportMulticastMapping_t(const DDS_TransportMulticastMapping_t &src);
  DDS_TransportMulticastMapping_t &operator=(const DDS_TransportMulticastMapping_t &src);
  ~DDS_TransportMulticastMapping_t();
};

void DDS_TransportMulticastMappingFunction_t_initialize(DDS_TransportMulticastMappingFunction_t *self);
void DDS_TransportMulticastMappingFunction_t_finalize(DDS_TransportMulticastMappingFunction_t *self);
DDS_TransportMulticastMappingFunction_t *DDS_TransportMulticastMappingFunction_t_copy(
    DDS_TransportMulticastMappingFunction_t *self, const DDS_TransportMulticastMappingFunction_t *from);
DDS_Boolean DDS_TransportMulticastMappingFunction_t_is_equal(const DDS_TransportMulticastMappingFunction_t *left,
                                                             const DDS_TransportMulticastMappingFunction_t *right);

// All four texts null; allocates and releases nothing.
void DDS_TransportMulticastMapping_t_initialize(DDS_TransportMulticastMapping_t *self);
// Frees the four texts that are set.
void DDS_TransportMulticastMapping_t_finalize(DDS_TransportMulticastMapping_t *self);
// Replaces the four texts with copies of from's (null gives null); null when a copy failed.
DDS_TransportMulticastMapping_t *DDS_TransportMulticastMapping_t_copy(DDS_TransportMulticastMapping_t *self,
                                                                      const DDS_TransportMulticastMapping_t *from);
// The same element, or both present with the four texts pairwise both null or equal.
DDS_Boolean DDS_TransportMulticastMapping_t_equals(const DDS_TransportMulticastMapping_t *left,
                                                   const DDS_TransportMulticastMapping_t *right);

struct DDS_TransportMulticastMappingSeq;
DDS_SEQUENCE_DECLARE(DDS_TransportMulticastMappingSeq,
                     DDSHookedElement<DDS_TransportMulticastMapping_t, &DDS_TransportMulticastMapping_t_initialize,
                                      &DDS_TransportMulticastMapping_t_copy,
                                      &DDS_TransportMulticastMapping_t_finalize>);

// 1 when both hold equal mappings in order; a length difference is logged under method when
// log is non-zero. Note the argument order differs from the settings comparison.
DDS_Long DDS_TransportMulticastMappingSeq_is_equalI(const DDS_TransportMulticastMappingSeq *left,
                                                   const DDS_TransportMulticastMappingSeq *right, DDS_Long log,
                                                   const char *method);
