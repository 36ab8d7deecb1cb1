// Internal operations of the TypeObject interface.
#pragma once

#include "korvane/dds_type_object.h"

// The type description of an element that holds one (a type element), or null for a module or
// any other kind.
QEXCdrTypeObjectType *DDS_TypeObjectLibraryElement_get_typeI(DDS_TypeLibraryElement *element);
