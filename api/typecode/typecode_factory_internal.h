// Helpers shared by the factory's source files and the member-adding operations.
#pragma once

#include <cstdint>

#include "api/typecode/typecode_factory.h"

// The factory instance (what DDS_TypeCodeFactory_get_instance returns).
DDS_TypeCodeFactory *DDSTypeCodeFactory_instanceI();

// A deep copy of a type code of either form whose nesting starts depth levels below the root of
// the walk; null with the code beyond the nesting limit.
DDS_TypeCode *DDSTypeCodeFactory_cloneI(const DDS_TypeCode *tc, int32_t depth, DDS_ExceptionCode_t *ex);

// Stores a referenced type (content, base, discriminator, member or representation type) in
// *slot: a built-in record by reference, any other cloned (clone) or taken over (not clone).
// false after "!%s" with what; the clone's code in ex.
bool DDSTypeCodeFactory_storeTypeI(const DDS_TypeCode *source, bool clone, DDS_TypeCode **slot, int32_t depth,
                                   const char *method, const char *what, DDS_ExceptionCode_t *ex);

// Whether a type code is in serialized form (the marker bits of its first word).
bool DDSTypeCodeFactory_isSerializedI(const DDS_TypeCode *tc);

// Whether labels (labelCount of them) clash with the labels of the union's first memberCount
// members: the first such member's index in *member and the label both hold in *label. A member
// without labels leaves no value for another member and clashes with any labels (*label is then
// the first of labels, or 0).
bool DDSTypeCodeFactory_findLabelClashI(const DDS_TypeCode *tc, DDS_UnsignedLong memberCount, const DDS_Long *labels,
                                        DDS_Long labelCount, DDS_UnsignedLong *member, DDS_Long *label);
