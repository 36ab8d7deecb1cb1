// The enum and bitset elements of a type definition. An enum builds an enumeration type code from
// its enumerator children; a bitset keeps its named flags and is, in the type system, an alias of
// the smallest unsigned integer type that holds its bit bound.
#pragma once

#include "api/xml/xml_element_class.h"
#include "api/xml/xml_type_code.h"
#include "korvane/dds_primitive_sequences.h"
#include "korvane/dds_string_seq.h"
#include "korvane/dds_types.h"
#include "korvane/dds_xml_object.h"

struct DDS_XMLEnum {
  DDS_XMLTypeCode parent;
  // The value of the next enumerator without a value attribute (the last value plus one, wrapping
  // in 32 bits).
  DDS_Long nextValue;
  // Enumerator start tags seen, counted before their attributes are read.
  DDS_Long enumeratorCount;
};

struct DDS_XMLBitset {
  DDS_XMLTypeCode parent;
  // 1 to 64.
  DDS_Long bitBound;
  // The value of the next flag without a value attribute (the last value plus one, wrapping in
  // 32 bits).
  DDS_Long nextFlagValue;
  // Flag names (owned copies) in document order, and their values at the same indices.
  DDS_StringSeq flagNames;
  DDS_LongSeq flagValues;
};

// The bit bound of a bitset without the attribute.
constexpr DDS_Long DDS_XMLBitset_DEFAULT_BIT_BOUND = 32;

DDS_XMLObject *DDS_XMLEnum_new(DDS_XMLExtensionClass *extensionClass, DDS_XMLObject *parentObject, const char **attr,
                               DDS_XMLContext *context);
void DDS_XMLEnum_delete(DDS_XMLObject *self);
void DDS_XMLEnum_on_start_tag(DDS_XMLObject *self, const char *tag_name, const char **attr, DDS_XMLContext *context);
void DDS_XMLEnum_on_end_tag(DDS_XMLObject *self, const char *tag_name, const char *element_text,
                            DDS_XMLContext *context);
void DDS_XMLEnum_save(DDS_XMLObject *self, QEXXMLSaveContext *dst);
DDS_Boolean DDS_XMLEnum_initialize(DDS_XMLEnum *self, DDS_XMLExtensionClass *extensionClass,
                                   DDS_XMLObject *parentObject, const char *name, const char *extensibility,
                                   DDS_XMLContext *context);
void DDS_XMLEnum_finalize(DDS_XMLEnum *self);

DDS_XMLObject *DDS_XMLBitset_new(DDS_XMLExtensionClass *extensionClass, DDS_XMLObject *parentObject,
                                 const char **attr, DDS_XMLContext *context);
void DDS_XMLBitset_delete(DDS_XMLObject *self);
void DDS_XMLBitset_on_start_tag(DDS_XMLObject *self, const char *tag_name, const char **attr,
                                DDS_XMLContext *context);
void DDS_XMLBitset_on_end_tag(DDS_XMLObject *self, const char *tag_name, const char *element_text,
                              DDS_XMLContext *context);
void DDS_XMLBitset_save(DDS_XMLObject *self, QEXXMLSaveContext *dst);
DDS_Boolean DDS_XMLBitset_initialize(DDS_XMLBitset *self, DDS_XMLExtensionClass *extensionClass,
                                     DDS_XMLObject *parentObject, const char *name, DDS_Long bitBound);
void DDS_XMLBitset_finalize(DDS_XMLBitset *self);
