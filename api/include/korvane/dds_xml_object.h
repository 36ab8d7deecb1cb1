// The function interface's view of the XML object tree: every element of a configuration
// document that has a registered class is a DDS_XMLObject, and the parse context handed to the
// classes' callbacks is a DDS_XMLContext. Both are the XML layer's own records; the functions
// below check their arguments and answer with the tree's own values, which live as long as the
// objects. Tag and name comparisons are exact.
#pragma once

#include "korvane/dds_types.h"
#include "korvane/xml/extension_class.h"
#include "korvane/xml/save_context.h"

struct QEXXMLContext;
struct QEXXMLObject;

typedef QEXXMLObject DDS_XMLObject;
typedef QEXXMLContext DDS_XMLContext;

// Accessors: a null object logs "ERROR: Bad parameter: %s" with "self" (a null second argument
// with its own name) and gives null (0 for the count).
const char *DDS_XMLObject_get_tag_name(const DDS_XMLObject *self);
const char *DDS_XMLObject_get_name(const DDS_XMLObject *self);
// The parent's qualified name, "::" and the name ("" for the root).
const char *DDS_XMLObject_get_fully_qualified_name(const DDS_XMLObject *self);
DDS_XMLObject *DDS_XMLObject_get_parent(const DDS_XMLObject *self);
DDS_XMLObject *DDS_XMLObject_get_root(const DDS_XMLObject *self);
DDS_XMLObject *DDS_XMLObject_get_base(const DDS_XMLObject *self);
DDS_Long DDS_XMLObject_get_child_count(DDS_XMLObject *self);
DDS_XMLObject *DDS_XMLObject_get_first_child(DDS_XMLObject *self);
DDS_XMLObject *DDS_XMLObject_get_last_child(DDS_XMLObject *self);
DDS_XMLObject *DDS_XMLObject_get_next_sibling(const DDS_XMLObject *self);
// Null for a first child and for the root.
DDS_XMLObject *DDS_XMLObject_get_prev_sibling(const DDS_XMLObject *self);
DDS_XMLObject *DDS_XMLObject_get_first_child_with_tag(DDS_XMLObject *self, const char *child_tag_name);
DDS_XMLObject *DDS_XMLObject_get_next_sibling_with_tag(const DDS_XMLObject *self, const char *sibling_tag_name);
DDS_XMLObject *DDS_XMLObject_get_prev_sibling_with_tag(const DDS_XMLObject *self, const char *sibling_tag_name);
// The child named exactly child_name.
DDS_XMLObject *DDS_XMLObject_lookup_child(DDS_XMLObject *self, const char *child_name);
// The object a possibly qualified name ("A", "A::B", "::A::B") denotes, searched from self and
// then outward through the enclosing objects.
DDS_XMLObject *DDS_XMLObject_lookup(DDS_XMLObject *self, const char *name);

// Initializes the tree node of an object of the class under parent; base_name, when given, names
// the base object (looked up from the parent, or from the object itself for a root). An object
// initialized already stays as it is and the call succeeds.
DDS_Boolean DDS_XMLObject_initialize(DDS_XMLObject *self, QEXXMLExtensionClass *extension_class, DDS_XMLObject *parent,
                                     const char *name, const char *base_name);
// Releases the names and the children (each through its class's delete operation).
void DDS_XMLObject_finalize(DDS_XMLObject *self);

// Writes the object through its class's save operation; nothing when the class has none.
void DDS_XMLObject_save(DDS_XMLObject *self, QEXXMLSaveContext *dst);
// Writes every child in document order one level deeper; the depth is as before afterwards.
void DDS_XMLObject_save_children(DDS_XMLObject *self, QEXXMLSaveContext *dst);
