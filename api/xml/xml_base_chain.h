// Walking an element's base chain (a domain's or a participant's "base_name" ancestors): which of
// the children with one tag along the chain a derived element sees, and where a name is found.
// T is the element's structure, with its DDS_XMLObject first as `parent`; baseOf(T *) gives the
// base element or null, without a message; childNamed(DDS_XMLObject *, name) gives an element's
// own child of that name or null. Loops, so that a chain of any length takes no stack.
#pragma once

#include "api/xml/xml_object_tag.h"
#include "korvane/dds_xml_object.h"
#include "xml/object.h"
#include "xml/parser.h"

// True when an element from `from` up to (not including) `owner` along the base chain has an own
// child with element's name and tagName: that element redefines element.
template <typename T, typename BaseOf, typename ChildNamed>
bool DDS_XMLBaseChain_redefinedI(T *from, T *owner, DDS_XMLObject *element, const char *tagName, BaseOf baseOf,
                                 ChildNamed childNamed) {
  for (T *p = from; p != nullptr && p != owner; p = baseOf(p)) {
    DDS_XMLObject *own = childNamed(&p->parent, DDS_XMLObject_nameOrEmptyI(element));
    if (own != nullptr && DDS_XMLObject_tagIsI(own, tagName)) {
      return true;
    }
  }
  return false;
}

// From candidate (a child of owner with tagName, or null) onward: the first element with tagName
// of owner and then of its bases that no element between self and its owner redefines.
template <typename T, typename BaseOf, typename ChildNamed>
DDS_XMLObject *DDS_XMLBaseChain_firstVisibleFromI(T *self, T *owner, DDS_XMLObject *candidate, const char *tagName,
                                                  BaseOf baseOf, ChildNamed childNamed) {
  while (owner != nullptr) {
    for (; candidate != nullptr; candidate = QEXXMLObject_getNextSiblingWithTag(candidate, tagName)) {
      if (!DDS_XMLBaseChain_redefinedI(self, owner, candidate, tagName, baseOf, childNamed)) {
        return candidate;
      }
    }
    owner = baseOf(owner);
    if (owner != nullptr) {
      candidate = QEXXMLObject_getFirstChildWithTag(&owner->parent, tagName);
    }
  }
  return nullptr;
}

// The first element with tagName that self sees, its own or a base's.
template <typename T, typename BaseOf, typename ChildNamed>
DDS_XMLObject *DDS_XMLBaseChain_firstVisibleI(T *self, const char *tagName, BaseOf baseOf, ChildNamed childNamed) {
  return DDS_XMLBaseChain_firstVisibleFromI(self, self, QEXXMLObject_getFirstChildWithTag(&self->parent, tagName),
                                            tagName, baseOf, childNamed);
}

// The element with tagName that self sees after current: onward from current in the element of
// the chain that holds it. An element from outside the chain has no next one.
template <typename T, typename BaseOf, typename ChildNamed>
DDS_XMLObject *DDS_XMLBaseChain_nextVisibleI(T *self, DDS_XMLObject *current, const char *tagName, BaseOf baseOf,
                                             ChildNamed childNamed) {
  DDS_XMLObject *parent = QEXXMLObject_getParent(current);
  T *owner = self;
  while (owner != nullptr && &owner->parent != parent) {
    owner = baseOf(owner);
  }
  if (owner == nullptr) {
    return nullptr;
  }
  return DDS_XMLBaseChain_firstVisibleFromI(self, owner, QEXXMLObject_getNextSiblingWithTag(current, tagName),
                                            tagName, baseOf, childNamed);
}

// The first own child named name of self or, failing that, of the nearest base that has one;
// *last is the element where the search ended.
template <typename T, typename BaseOf, typename ChildNamed>
DDS_XMLObject *DDS_XMLBaseChain_findI(T *self, const char *name, T **last, BaseOf baseOf, ChildNamed childNamed) {
  for (T *p = self; p != nullptr; p = baseOf(p)) {
    *last = p;
    DDS_XMLObject *child = childNamed(&p->parent, name);
    if (child != nullptr) {
      return child;
    }
  }
  return nullptr;
}
