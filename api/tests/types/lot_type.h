// The test type "Lot", made as generated code makes a user type, for the tests and tools that
// build entities from XML configurations:
//
//   struct Lot {
//     @key long id;
//     string<16> name;
//   };
//
// The sample layout is the generated one (DDS_Long, a heap string). Samples travel as plain CDR
// (CDR_LE or CDR_BE), the alignment counted from after the encapsulation header. The key hash is
// id big-endian in 16 zeroed octets, or its MD5 digest when the endpoint forces MD5 key hashes. A
// name over its bound is refused both when writing and when reading. The type code (member names
// id and name, so content filters can name them) is built once and kept for the process's life.
#pragma once

#include "cdr/type_plugin.h"
#include "korvane/dds_typecode.h"
#include "korvane/dds_types.h"

struct DDS_DomainParticipant;

inline constexpr DDS_UnsignedLong LOT_NAME_MAX_LENGTH = 16;
extern const char *const LOT_TYPE_NAME;  // "Lot"

struct Lot {
  DDS_Long id;
  char *name;  // a DDS_String heap string, or null

  Lot() : id(0), name(nullptr) {}
  Lot(const Lot &) = delete;
  Lot &operator=(const Lot &) = delete;
  ~Lot();
};

// id 0, name the empty string.
DDS_Boolean Lot_initialize(Lot *self);
void Lot_finalize(Lot *self);
DDS_Boolean Lot_copy(Lot *dst, const Lot *src);
const DDS_TypeCode *Lot_get_typecode();

PRESTypePlugin *LotPlugin_new();
void LotPlugin_delete(PRESTypePlugin *plugin);

// Registers the type under type_name (LOT_TYPE_NAME when null); ERROR for a null participant.
// Has the form of the factory's register-type function.
DDS_ReturnCode_t LotTypeSupport_register_type(DDS_DomainParticipant *participant, const char *type_name);
