// The union element of a type definition. Its first child, discriminator, names the discriminator
// type and creates the union type code; each case then holds one or more caseDiscriminator labels
// followed by exactly one member. The case element has no class of its own, so its children reach
// the union object directly.
#pragma once

#include "api/xml/xml_element_class.h"
#include "api/xml/xml_type_code.h"
#include "korvane/dds_primitive_sequences.h"
#include "korvane/dds_types.h"
#include "korvane/dds_xml_object.h"

struct DDS_XMLSymbol;

struct DDS_XMLUnion {
  DDS_XMLTypeCode parent;
  // The labels of the case being read, handed to its member and emptied.
  DDS_LongSeq caseLabels;
  // Index of the case being read: the number of members completed.
  DDS_Long caseIndex;
  // Read at the start tag; the type code is created with it at the discriminator.
  DDS_ExtensibilityKind extensibility;
  // Labels that wait for a constant defined later. While there are none each member's labels are
  // checked against the earlier members' as the member is read; once there are, the whole union
  // is checked when the last of them is known.
  DDS_Long pendingLabels;
};

// The label value that stands for "default".
constexpr DDS_Long DDS_XMLUnion_DEFAULT_LABEL = 0x40000001;

DDS_XMLObject *DDS_XMLUnion_new(DDS_XMLExtensionClass *extensionClass, DDS_XMLObject *parentObject, const char **attr,
                                DDS_XMLContext *context);
void DDS_XMLUnion_delete(DDS_XMLObject *self);
void DDS_XMLUnion_on_start_tag(DDS_XMLObject *self, const char *tag_name, const char **attr,
                               DDS_XMLContext *context);
void DDS_XMLUnion_on_end_tag(DDS_XMLObject *self, const char *tag_name, const char *element_text,
                             DDS_XMLContext *context);
void DDS_XMLUnion_save(DDS_XMLObject *self, QEXXMLSaveContext *dst);

DDS_Boolean DDS_XMLUnion_initialize(DDS_XMLUnion *self, DDS_XMLExtensionClass *extensionClass,
                                    DDS_XMLObject *parentObject, const char **attr, DDS_XMLContext *context);
void DDS_XMLUnion_finalize(DDS_XMLUnion *self);

// Refuses a label that two members of the union share (two defaults among them), with the rule
// the type-code factory applies to a member added to a union: each member from index first on is
// checked against the members before it. False after a logged error naming the union, the members
// and the label (at the given line when it is not 0).
DDS_Boolean DDS_XMLUnion_check_labels(DDS_XMLUnion *self, DDS_UnsignedLong first, DDS_Long line);

// The check on a resolved non-basic discriminator type: an enum or a typedef.
DDS_Boolean DDS_XMLTypeCode_validateDiscriminatorTypeSymbol(DDS_XMLSymbol *symbol);
