// The two questions the configuration classes ask of any element: is its tag this one, and what
// name it prints under.
#pragma once

#include <cstring>

#include "korvane/dds_xml_object.h"
#include "xml/object.h"
#include "xml/parser.h"

// True when object's tag is tag (false when either is missing).
inline bool DDS_XMLObject_tagIsI(const DDS_XMLObject *object, const char *tag) {
  const char *own = QEXXMLObject_getTagName(object);
  return own != nullptr && tag != nullptr && std::strcmp(own, tag) == 0;
}

// object's name, or "" when it has none.
inline const char *DDS_XMLObject_nameOrEmptyI(const DDS_XMLObject *object) {
  const char *name = QEXXMLObject_getName(object);
  return name != nullptr ? name : "";
}
