// The QoS provider object: creation with its copy of the profile policy and its configuration
// parser, the policy's get and set, the listings of libraries and profiles, the type-code lookup,
// and the loading, saving and unloading of single elements of the tree.
//
// Unloading keeps the tree consistent: the root's records of the default profiles are cleared
// when they point into the removed subtree, and a subtree that holds what an object outside it
// refers to (its base, a register type's type code, a reader's or writer's topic name) is not
// removed.
#include <algorithm>
#include <cstring>
#include <functional>
#include <new>

#include "api/base/api_log.h"
#include "api/xml/qos_provider.h"
#include "api/xml/xml_attribute_text.h"
#include "api/xml/xml_dds.h"
#include "api/xml/xml_domain.h"
#include "api/xml/xml_endpoint_config.h"
#include "api/xml/xml_object_tag.h"
#include "api/xml/xml_parser.h"
#include "api/xml/xml_topic_config.h"
#include "api/xml/xml_type_code.h"
#include "korvane/dds_string.h"
#include "platform/heap.h"

namespace {

constexpr uint32_t kSubmodule = DDS_SUBMODULE_MASK_DOMAIN;
constexpr uint32_t M = QEXLog_MODULE_DDS;

const QEXLogMessage kLoadingProfiles = {QEXLog_makeId(M, 0x61, 0x00), "ERROR: loading profiles\n"};
const QEXLogMessage kNotFound_s = {QEXLog_makeId(M, 0x61, 0x01), "ERROR: %s not found\n"};
const QEXLogMessage kProfileLibraryNotFound_s = {QEXLog_makeId(M, 0x61, 0x02),
                                                 "ERROR: Profile library '%s' not found\n"};
const QEXLogMessage kTypeNotFound_ss = {QEXLog_makeId(M, 0x61, 0x03), "ERROR: Type '%s::%s' not found\n"};
const QEXLogMessage kNameTooLong_ss = {QEXLog_makeId(M, 0x61, 0x04),
                                       "ERROR: name '%s' does not fit the %s sequence's string\n"};
const QEXLogMessage kReferenced_ss = {QEXLog_makeId(M, 0x61, 0x05),
                                      "ERROR: cannot unload '%s': '%s' refers to it\n"};

// A full name as the operations take it: the stored one without its leading "::".
const char *shortName(const DDS_XMLObject *object) {
  // An object without a full name yields the empty string, and "::Lib::Profile" yields
  // "Lib::Profile". The result points into the object's own string, so it must not be used after
  // the object is freed.
  const char *name = object->fullyQualifiedName != nullptr ? object->fullyQualifiedName : "";
  return std::strncmp(name, "::", 2) == 0 ? name + 2 : name;
}

bool isTypeObject(const DDS_XMLObject *object) {
  // Wider than the set DDS_QosProvider_get_typecode_from_type_library accepts: bitset and typedef
  // count here too, because a register type may hold the type code of either.
  static const char *const kTags[] = {"struct", "valuetype", "sparse_valuetype", "union", "enum", "bitset",
                                      "typedef"};
  for (const char *tag : kTags) {
    if (DDS_XMLObject_tagIsI(object, tag)) {
      return true;
    }
  }
  return false;
}

// The next object after object and its subtree in a depth-first walk below top; null at the end.
DDS_XMLObject *nextAfterSubtree(DDS_XMLObject *object, const DDS_XMLObject *top) {
  // Climbs until the object or one of its ancestors has a next sibling. The climb ends at top
  // before top's own siblings are looked at, so a walk of a subtree cannot leak into the rest of
  // the tree.
  while (object != nullptr && object != top) {
    DDS_XMLObject *sibling = QEXXMLObject_getNextSibling(object);
    if (sibling != nullptr) {
      return sibling;
    }
    object = object->parent;
  }
  return nullptr;
}

// The next object after object in a depth-first walk of the tree below top; null at the end.
DDS_XMLObject *nextInWalk(DDS_XMLObject *object, const DDS_XMLObject *top) {
  // Parents come before their children. For a top without children the call with object equal to
  // top returns null at once, which ends the walk after one object.
  DDS_XMLObject *child = QEXXMLObject_getFirstChild(object);
  return child != nullptr ? child : nextAfterSubtree(object, top);
}

bool isInSubtree(const DDS_XMLObject *object, const DDS_XMLObject *top) {
  // An object counts as part of its own subtree. A null object gives false, which removeObject
  // relies on when a default profile was not recorded.
  for (; object != nullptr; object = object->parent) {
    if (object == top) {
      return true;
    }
  }
  return false;
}

// Whether text is one of the strings an object of the subtree owns (its name, its full name, a
// topic's registered name).
bool subtreeOwnsText(DDS_XMLObject *top, const char *text) {
  for (DDS_XMLObject *o = top; o != nullptr; o = nextInWalk(o, top)) {
    // Addresses are compared, not characters: what matters is whether the reference borrows this
    // very string. An equal name stored elsewhere does not tie its holder to the subtree.
    if (text == o->name || text == o->fullyQualifiedName) {
      return true;
    }
    if (DDS_XMLObject_tagIsI(o, "topic") && text == reinterpret_cast<DDS_XMLTopic *>(o)->registered_name) {
      return true;
    }
  }
  return false;
}

bool subtreeOwnsTypeCode(DDS_XMLObject *top, const DDS_TypeCode *typeCode) {
  for (DDS_XMLObject *o = top; o != nullptr; o = nextInWalk(o, top)) {
    // Here too identity decides: a type code with the same content that belongs to another object
    // does not match.
    if (isTypeObject(o) && DDS_XMLTypeCode_get_dds_typecode(reinterpret_cast<DDS_XMLTypeCode *>(o)) == typeCode) {
      return true;
    }
  }
  return false;
}

// The reference of object into the subtree, when it has one: its base, a register type's type
// code, a reader's or writer's topic name. With clear, the reference is dropped instead.
bool refersInto(DDS_XMLObject *object, DDS_XMLObject *top, bool clear) {
  // One object can hold two references, for example a data_writer with both a base and a topic
  // name in the subtree. The flag lets both be examined, and with clear both be dropped, before
  // returning.
  bool refers = false;
  if (object->base != nullptr && isInSubtree(object->base, top)) {
    refers = true;
    if (clear) object->base = nullptr;
  }
  if (DDS_XMLObject_tagIsI(object, "register_type")) {
    auto *registerType = reinterpret_cast<DDS_XMLRegisterType *>(object);
    if (registerType->typeCode != nullptr && subtreeOwnsTypeCode(top, registerType->typeCode)) {
      refers = true;
      if (clear) registerType->typeCode = nullptr;
    }
  } else if (DDS_XMLObject_tagIsI(object, "data_writer")) {
    auto *writer = reinterpret_cast<DDS_XMLDataWriter *>(object);
    if (writer->topicName != nullptr && subtreeOwnsText(top, writer->topicName)) {
      refers = true;
      if (clear) writer->topicName = nullptr;
    }
  } else if (DDS_XMLObject_tagIsI(object, "data_reader")) {
    auto *reader = reinterpret_cast<DDS_XMLDataReader *>(object);
    if (reader->topicName != nullptr && subtreeOwnsText(top, reader->topicName)) {
      refers = true;
      if (clear) reader->topicName = nullptr;
    }
  }
  return refers;
}

// The first object outside the subtree that refers into it (with clear: every such reference is
// dropped and null is returned).
DDS_XMLObject *findDependent(DDS_XMLObject *root, DDS_XMLObject *top, bool clear) {
  for (DDS_XMLObject *o = root; o != nullptr; o = nextInWalk(o, root)) {
    // References between objects inside the subtree do not matter, since both ends go away
    // together. Only the object is skipped; its children are still visited and skipped in turn.
    if (isInSubtree(o, top)) {
      continue;
    }
    // refersInto stands first in the condition because with clear it does the dropping; the walk
    // then goes on to the last object instead of stopping at the first hit.
    if (refersInto(o, top, clear) && !clear) {
      return o;
    }
  }
  return nullptr;
}

// Unlinks object from its parent and frees it. With force, references from outside are dropped
// rather than refused.
DDS_ReturnCode_t removeObject(DDS_QosProvider *self, DDS_XMLObject *object, bool force) {
  const char *const METHOD_NAME = "DDS_QosProvider_remove_xml_objectI";
  DDS_XMLObject *parent = DDS_XMLObject_get_parent(object);
  // The root has no parent and cannot be removed this way.
  if (parent == nullptr) {
    return DDS_RETCODE_BAD_PARAMETER;
  }
  DDS_XMLObject *root = QEXXMLObject_getRoot(object);
  if (root != nullptr) {
    // Done before the tree is touched, so a refused removal leaves everything as it was. With
    // force this call drops the outside references and returns null, so the refusal below cannot
    // happen.
    DDS_XMLObject *dependent = findDependent(root, object, force);
    if (dependent != nullptr) {
      DDSLog_error(kSubmodule, METHOD_NAME, &kReferenced_ss, shortName(object), shortName(dependent));
      return DDS_RETCODE_PRECONDITION_NOT_MET;
    }
  }
  // A child is held twice by its parent, in the index and in the sibling list, and must leave
  // both. When the index does not have it, the function stops with the sibling list unchanged.
  REDASkiplistNode *node = REDASkiplist_removeNodeEA(&parent->childIndex, object);
  if (node == nullptr) {
    return DDS_RETCODE_ERROR;
  }
  REDASkiplist_freeNode(&parent->childIndex, node);
  REDAInlineList_removeNodeEA(&parent->childList, &object->siblingNode);
  if (DDS_XMLDds *dds = DDS_XMLDds_narrowI(root); dds != nullptr) {
    // The test covers a default profile that lies anywhere below the removed object, not just the
    // object itself. It climbs parent links from the recorded profile, so it has to run while the
    // subtree still exists.
    if (isInSubtree(dds->defaultQosObject, object)) {
      dds->defaultQosObject = nullptr;
    }
    if (isInSubtree(dds->defaultParticipantFactoryObject, object)) {
      dds->defaultParticipantFactoryObject = nullptr;
    }
  }
  // Comes last: the unlinking and the checks above still read object and its descendants. After
  // this the caller's pointer is dead.
  DDS_XMLParser_freeDOM(self->parser, object);
  return DDS_RETCODE_OK;
}

// The objects of a tree at one moment, sorted by address, so that what a later parse added can be
// told apart and taken out again. Objects that exist are never freed by a parse, so an address
// of the snapshot cannot come back as a new object.
struct TreeSnapshot {
  DDS_XMLObject **objects = nullptr;
  size_t count = 0;

  TreeSnapshot() = default;
  // The destructor frees the array, so a copied snapshot would free the same array twice.
  TreeSnapshot(const TreeSnapshot &) = delete;
  TreeSnapshot &operator=(const TreeSnapshot &) = delete;
  ~TreeSnapshot() { QEXOsapiHeap_freeArray(objects); }

  bool take(DDS_XMLObject *root) {
    // The first walk sizes the array and the second fills it, so the tree must not change in
    // between. Since count is not reset, a snapshot is to be taken once.
    size_t total = 0;
    for (DDS_XMLObject *o = root; o != nullptr; o = nextInWalk(o, root)) {
      ++total;
    }
    if (QEXOsapiHeap_allocateArray(&objects, total) == nullptr) {
      return false;
    }
    for (DDS_XMLObject *o = root; o != nullptr; o = nextInWalk(o, root)) {
      objects[count++] = o;
    }
    // std::less orders unrelated pointers consistently, which the plain comparison operator does
    // not promise. The search in holds must use the same order, or it could miss objects that are
    // there.
    std::sort(objects, objects + count, std::less<const DDS_XMLObject *>());
    return true;
  }

  bool holds(const DDS_XMLObject *object) const {
    return std::binary_search(objects, objects + count, object, std::less<const DDS_XMLObject *>());
  }

  // Removes every object of the tree that the snapshot does not hold, with its subtree; references
  // into a removed subtree from the rest of the tree are dropped.
  void removeAdded(DDS_QosProvider *self, DDS_XMLObject *root) const {
    DDS_XMLObject *o = root;
    while (o != nullptr) {
      if (holds(o)) {
        o = nextInWalk(o, root);
        continue;
      }
      // The successor is found before o is freed, and o's descendants are left out because they go
      // with it. If a parse added x below an old A and a new library B after A, the walk passes
      // the root and A, removes x, then reaches B and removes it.
      DDS_XMLObject *next = nextAfterSubtree(o, root);
      // Forced, because added objects may refer to each other: if an added profile is the base of
      // another, an unforced removal would refuse the first one and leave it in the tree.
      removeObject(self, o, true);
      o = next;
    }
  }
};

// The element an operation names: "" the root; "types" the first types element (or, for a
// parent of a load, the root when there is none); any other name looked up from the root.
DDS_XMLObject *findElement(DDS_QosProvider *self, const char *fullName, bool typesFallsBackToRoot) {
  // The functions here read self->root only after this call has returned an object or, as in the
  // save below, through this function. A null result means that there is no tree to search.
  if (DDS_QosProvider_rootI(self) == nullptr) {
    return nullptr;
  }
  if (fullName[0] == '\0') {
    return self->root;
  }
  if (std::strcmp(fullName, "types") == 0) {
    // Found by tag rather than by name. Without such an element a load goes to the root, while a
    // save gets null and reports that nothing was found.
    DDS_XMLObject *types = QEXXMLObject_getFirstChildWithTag(self->root, "types");
    return types != nullptr ? types : (typesFallsBackToRoot ? self->root : nullptr);
  }
  return DDS_XMLObject_lookup(self->root, fullName);
}

// Stores name at index of a listing: replaced in an owning sequence, copied into a lent string
// only when it fits.
bool storeName(DDS_StringSeq *names, DDS_Long index, const char *name, const char *kind, const char *method) {
  char **slot = DDS_StringSeq_get_reference(names, index);
  if (slot == nullptr) {
    return false;
  }
  if (DDS_StringSeq_has_ownership(names)) {
    // The replacement may reallocate, so the slot itself is passed and not the string it holds.
    return DDS_String_replace(slot, name) != nullptr;
  }
  // A lent string carries no record of its size, so its present text is the measure. A slot
  // holding "aaaa" takes up to four characters; once "ab" is stored there, the next listing can
  // put only two into it.
  if (*slot == nullptr || std::strlen(name) > std::strlen(*slot)) {
    DDSLog_error(kSubmodule, method, &kNameTooLong_ss, name, kind);
    return false;
  }
  std::strcpy(*slot, name);
  return true;
}

// The start of each listing: names emptied, then the profiles loaded. DDS_RETCODE_ERROR (after
// the message) when they fail to load; else DDS_RETCODE_OK, with the provider's root null when
// there is nothing to list.
DDS_ReturnCode_t loadForListing(DDS_QosProvider *self, DDS_StringSeq *names, const char *method) {
  // Emptied before the load, so that names of an earlier listing are not left behind when the load
  // fails or finds no tree.
  DDS_StringSeq_set_length(names, 0);
  if (DDS_QosProvider_load_profilesI(self, DDS_BOOLEAN_FALSE) != DDS_RETCODE_OK) {
    DDSLog_error(kSubmodule, method, &kLoadingProfiles);
    return DDS_RETCODE_ERROR;
  }
  return DDS_RETCODE_OK;
}

// The names of parent's children of the given tags into names.
DDS_ReturnCode_t listChildren(DDS_XMLObject *parent, DDS_StringSeq *names, const char *const *tags, int tagCount,
                              const char *kind, const char *method) {
  // Children are counted first so that the sequence is sized once. The break after a match counts
  // a child once even if it would fit several tags.
  DDS_Long count = 0;
  for (DDS_XMLObject *c = QEXXMLObject_getFirstChild(parent); c != nullptr; c = QEXXMLObject_getNextSibling(c)) {
    for (int t = 0; t < tagCount; ++t) {
      if (DDS_XMLObject_tagIsI(c, tags[t])) {
        ++count;
        break;
      }
    }
  }
  // No further work is needed for an empty result, as loadForListing has already set the length to
  // 0.
  if (count == 0) {
    return DDS_RETCODE_OK;
  }
  if (!DDS_StringSeq_ensure_length(names, count, count)) {
    DDSLog_error(kSubmodule, method, &DDS_LOG_SEQUENCE_SET_LENGTH_FAILURE_sd, kind, static_cast<int>(count));
    DDS_StringSeq_set_length(names, 0);
    return DDS_RETCODE_OUT_OF_RESOURCES;
  }
  DDS_Long stored = 0;
  // The bound on stored keeps each index below the length set above. Names follow the order of the
  // children, whichever of the tags each one has.
  for (DDS_XMLObject *c = QEXXMLObject_getFirstChild(parent); c != nullptr && stored < count;
       c = QEXXMLObject_getNextSibling(c)) {
    for (int t = 0; t < tagCount; ++t) {
      if (!DDS_XMLObject_tagIsI(c, tags[t])) {
        continue;
      }
      if (!storeName(names, stored, DDS_XMLObject_get_name(c), kind, method)) {
        // A partial listing is not handed out: on failure the caller gets an error code and a
        // length of 0, though strings stored so far may already have been overwritten.
        DDS_StringSeq_set_length(names, 0);
        return DDS_RETCODE_OUT_OF_RESOURCES;
      }
      ++stored;
      break;
    }
  }
  if (!DDS_StringSeq_set_length(names, stored)) {
    DDSLog_error(kSubmodule, method, &DDS_LOG_SEQUENCE_SET_LENGTH_FAILURE_sd, kind, static_cast<int>(count));
    DDS_StringSeq_set_length(names, 0);
    return DDS_RETCODE_OUT_OF_RESOURCES;
  }
  return DDS_RETCODE_OK;
}

// Exchanges two policies' contents (their sequences hold no pointer into themselves).
void swapPolicies(DDS_ProfileQosPolicy *left, DDS_ProfileQosPolicy *right) {
  // Moving raw bytes runs no constructor, copy or allocation, so the exchange cannot fail halfway.
  // Whatever memory each policy owns changes hands with the bytes, and each must still be
  // finalized once.
  alignas(DDS_ProfileQosPolicy) unsigned char buffer[sizeof(DDS_ProfileQosPolicy)];
  std::memcpy(buffer, static_cast<void *>(left), sizeof buffer);
  std::memcpy(static_cast<void *>(left), static_cast<void *>(right), sizeof buffer);
  std::memcpy(static_cast<void *>(right), buffer, sizeof buffer);
}

// The parent's name as an attribute value (escaped), in a heap string; null when out of memory.
char *escapedName(const char *name) {
  QEXXMLSaveContext measure{};
  QEXXMLSaveContext_initialize(&measure);
  DDS_XMLHelper_save_attribute_textI(&measure, name);
  // The first pass has no buffer and only measures, since escaping can lengthen the text. The
  // overflow mark is not a real length and must be caught before it is used as an allocation size.
  if (measure.failed || measure.length == QEXXMLSaveContext_LENGTH_OVERFLOW) {
    return nullptr;
  }
  char *text = nullptr;
  if (QEXOsapiHeap_allocateString(&text, measure.length) == nullptr) {
    return nullptr;
  }
  QEXXMLSaveContext write{};
  QEXXMLSaveContext_initialize(&write);
  write.outputBuffer = text;
  // The context's size includes the terminator, while allocateString was given the length without
  // it. For a measured length of 7 the size is 8 and the terminator goes to index 7.
  write.bufferSize = measure.length + 1;
  DDS_XMLHelper_save_attribute_textI(&write, name);
  text[measure.length] = '\0';
  return text;
}

}  // namespace

DDS_Boolean DDS_QosProvider_initialize(DDS_QosProvider *self, const DDS_ProfileQosPolicy *profileQosPolicy) {
  const char *const METHOD_NAME = "DDS_QosProvider_initialize";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == (0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(kSubmodule, METHOD_NAME, profileQosPolicy == (0), return DDS_BOOLEAN_FALSE);
  // The provider's memory can come straight from the heap with no constructor run, so the policy
  // object is begun in place here. DDS_QosProvider_finalize ends it with the matching destructor
  // call.
  new (&self->profileQos) DDS_ProfileQosPolicy();
  self->parser = nullptr;
  self->root = nullptr;
  self->builtinDeferred = 0;
  self->defaultLibrary = nullptr;
  self->defaultProfileLibrary = nullptr;
  self->defaultProfile = nullptr;
  DDS_ProfileQosPolicy_get_default(&self->profileQos);
  // The caller's policy stays the caller's; the provider works on its own copy from here on.
  if (DDS_ProfileQosPolicy_copy(&self->profileQos, profileQosPolicy) == nullptr) {
    DDSLog_error(kSubmodule, METHOD_NAME, &DDS_LOG_COPY_FAILURE_s, "profile policy");
    DDS_ProfileQosPolicy_finalize(&self->profileQos);
    return DDS_BOOLEAN_FALSE;
  }
  // Must follow the copy, because the parser is created with a flag read from the copied policy.
  self->parser = DDS_XMLParser_new(self->profileQos.ignore_is_default_qos);
  if (self->parser == nullptr) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s, "QosProvider QEXXMLParser_new");
    DDS_ProfileQosPolicy_finalize(&self->profileQos);
    return DDS_BOOLEAN_FALSE;
  }
  return DDS_BOOLEAN_TRUE;
}

DDS_QosProvider *DDS_QosProvider_new(const DDS_ProfileQosPolicy *profileQosPolicy) {
  const char *const METHOD_NAME = "DDS_QosProvider_new";
  DDSLog_precondition(kSubmodule, METHOD_NAME, profileQosPolicy == (0), return nullptr);
  DDS_QosProvider *self = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&self, "DDS_QosProvider", DDSLog_g_module, kSubmodule, METHOD_NAME) ==
      nullptr) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "allocate DDS_QosProvider");
    return nullptr;
  }
  // A failed initialization has already finalized the policy and leaves no parser, so only the
  // structure is freed here. Calling DDS_QosProvider_delete instead would finalize the policy a
  // second time.
  if (!DDS_QosProvider_initialize(self, profileQosPolicy)) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_INIT_FAILURE_s, "DDS_QosProvider");
    QEXOsapiHeap_freeStructure(self);
    return nullptr;
  }
  return self;
}

void DDS_QosProvider_finalize(DDS_QosProvider *self) {
  // The profiles go first, while the parser and the policy are still there; the parser is also
  // what frees objects of the tree in removeObject.
  DDS_QosProvider_finalize_profilesI(self);
  if (self->parser != nullptr) {
    DDS_XMLParser_delete(self->parser);
    self->parser = nullptr;
  }
  DDS_String_free(self->defaultProfile);
  self->defaultProfile = nullptr;
  DDS_String_free(self->defaultProfileLibrary);
  self->defaultProfileLibrary = nullptr;
  DDS_String_free(self->defaultLibrary);
  self->defaultLibrary = nullptr;
  DDS_ProfileQosPolicy_finalize(&self->profileQos);
  // Ends the object begun by placement new in DDS_QosProvider_initialize. The policy must not be
  // used after this without a new initialization.
  self->profileQos.~DDS_ProfileQosPolicy();
}

void DDS_QosProvider_delete(DDS_QosProvider *self) {
  DDSLog_precondition(kSubmodule, "DDS_QosProvider_delete", self == (0), return);
  DDS_QosProvider_finalize(self);
  QEXOsapiHeap_freeStructure(self);
}

DDS_XMLParser *DDS_QosProvider_get_xml_parser(DDS_QosProvider *self) {
  DDSLog_precondition(kSubmodule, "DDS_QosProvider_get_xml_parser", self == (0), return nullptr);
  return self->parser;
}

DDS_XMLObject *DDS_QosProvider_get_xml_root(DDS_QosProvider *self) {
  DDSLog_precondition(kSubmodule, "DDS_QosProvider_get_xml_root", self == (0), return nullptr);
  // Goes through DDS_QosProvider_rootI like the operations below, instead of reading the field.
  // The tree stays the provider's, and unloading an element ends the pointers to it.
  return DDS_QosProvider_rootI(self);
}

void DDS_QosProvider_get_profile_qos(DDS_QosProvider *self, DDS_ProfileQosPolicy *profileQosPolicy) {
  const char *const METHOD_NAME = "DDS_QosProvider_get_profile_qos";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == (0), return);
  DDSLog_precondition(kSubmodule, METHOD_NAME, profileQosPolicy == (0), return);
  // The function returns nothing, so a failed copy shows only in the log and the caller's policy
  // may then be incomplete.
  if (DDS_ProfileQosPolicy_copy(profileQosPolicy, &self->profileQos) == nullptr) {
    DDSLog_error(kSubmodule, METHOD_NAME, &DDS_LOG_COPY_FAILURE_s, "profile policy");
  }
}

void DDS_QosProvider_set_profile_qos(DDS_QosProvider *self, const DDS_ProfileQosPolicy *profileQosPolicy) {
  const char *const METHOD_NAME = "DDS_QosProvider_set_profile_qos";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == (0), return);
  DDSLog_precondition(kSubmodule, METHOD_NAME, profileQosPolicy == (0), return);
  // Copied aside first: a copy that fails midway leaves the provider's policy whole.
  DDS_ProfileQosPolicy copy;
  DDS_ProfileQosPolicy_get_default(&copy);
  if (DDS_ProfileQosPolicy_copy(&copy, profileQosPolicy) == nullptr) {
    DDSLog_error(kSubmodule, METHOD_NAME, &DDS_LOG_COPY_FAILURE_s, "profile policy");
    DDS_ProfileQosPolicy_finalize(&copy);
    return;
  }
  // After the exchange copy holds the old policy, and finalizing it releases that one. Only the
  // policy changes here: the parser and a tree that is already loaded are left as they are.
  swapPolicies(&self->profileQos, &copy);
  DDS_ProfileQosPolicy_finalize(&copy);
}

DDS_ReturnCode_t DDS_QosProvider_get_qos_profile_libraries(DDS_QosProvider *self, DDS_StringSeq *library_names) {
  const char *const METHOD_NAME = "DDS_QosProvider_get_qos_profile_libraries";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == (0), return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_precondition(kSubmodule, METHOD_NAME, library_names == (0), return DDS_RETCODE_BAD_PARAMETER);
  const DDS_ReturnCode_t loaded = loadForListing(self, library_names, METHOD_NAME);
  // Without a tree the result is DDS_RETCODE_OK and an empty list, so having nothing to list is
  // not reported as an error.
  if (loaded != DDS_RETCODE_OK || DDS_QosProvider_rootI(self) == nullptr) {
    return loaded;
  }
  static const char *const kTags[] = {"qos_library"};
  return listChildren(self->root, library_names, kTags, 1, "libraries", METHOD_NAME);
}

DDS_ReturnCode_t DDS_QosProvider_get_type_libraries(DDS_QosProvider *self, DDS_StringSeq *library_names) {
  const char *const METHOD_NAME = "DDS_QosProvider_get_type_libraries";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == (0), return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_precondition(kSubmodule, METHOD_NAME, library_names == (0), return DDS_RETCODE_BAD_PARAMETER);
  const DDS_ReturnCode_t loaded = loadForListing(self, library_names, METHOD_NAME);
  if (loaded != DDS_RETCODE_OK || DDS_QosProvider_rootI(self) == nullptr) {
    return loaded;
  }
  // A types element directly below the root is listed next to the type libraries, in the order of
  // the tree.
  static const char *const kTags[] = {"type_library", "types"};
  return listChildren(self->root, library_names, kTags, 2, "libraries", METHOD_NAME);
}

DDS_ReturnCode_t DDS_QosProvider_get_qos_profiles(DDS_QosProvider *self, DDS_StringSeq *profile_names,
                                                  const char *library_name) {
  const char *const METHOD_NAME = "DDS_QosProvider_get_qos_profiles";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == (0), return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_precondition(kSubmodule, METHOD_NAME, profile_names == (0), return DDS_RETCODE_BAD_PARAMETER);
  const DDS_ReturnCode_t loaded = loadForListing(self, profile_names, METHOD_NAME);
  if (loaded != DDS_RETCODE_OK || DDS_QosProvider_rootI(self) == nullptr) {
    return loaded;
  }
  if (library_name == nullptr) {
    // A null name stands for the default profile library, a different field from the
    // defaultLibrary used for type codes. With a tree but no default this is an error, unlike the
    // case without a tree.
    library_name = self->defaultProfileLibrary;
    if (library_name == nullptr) {
      DDSLog_error(kSubmodule, METHOD_NAME, &kProfileLibraryNotFound_s, "NULL(default)");
      return DDS_RETCODE_ERROR;
    }
  }
  // Whatever element the lookup finds is accepted, without a check of its tag; only its direct
  // qos_profile children are then listed.
  DDS_XMLObject *library = DDS_XMLObject_lookup(self->root, library_name);
  if (library == nullptr) {
    DDSLog_error(kSubmodule, METHOD_NAME, &kProfileLibraryNotFound_s, library_name);
    return DDS_RETCODE_ERROR;
  }
  static const char *const kTags[] = {"qos_profile"};
  return listChildren(library, profile_names, kTags, 1, "profiles", METHOD_NAME);
}

DDS_TypeCode *DDS_QosProvider_get_typecode_from_type_library(DDS_QosProvider *self, const char *library_name,
                                                            const char *type_name) {
  const char *const METHOD_NAME = "DDS_QosProvider_get_typecode_from_type_library";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == (0), return nullptr);
  DDSLog_precondition(kSubmodule, METHOD_NAME, type_name == (0), return nullptr);
  if (DDS_QosProvider_load_profilesI(self, DDS_BOOLEAN_FALSE) != DDS_RETCODE_OK) {
    DDSLog_error(kSubmodule, METHOD_NAME, &kLoadingProfiles);
    return nullptr;
  }
  // Resolved after the load and not before, so a default library that the load sets is seen here.
  if (library_name == nullptr) {
    library_name = self->defaultLibrary;
    if (library_name == nullptr) {
      DDSLog_error(kSubmodule, METHOD_NAME, &kNotFound_s, "library");
      return nullptr;
    }
  }
  DDS_XMLObject *object = DDS_QosProvider_lookup_objectI(self, library_name, type_name);
  if (object == nullptr) {
    // An unknown type is logged as a warning, whereas an element that exists but is not one of the
    // accepted kinds is logged as an error below. The caller gets null in both cases.
    DDSLog_warning(kSubmodule, METHOD_NAME, &kTypeNotFound_ss, library_name, type_name);
    return nullptr;
  }
  // The tag is checked before the cast, since the object may be of another kind, such as a
  // qos_profile. A typedef or bitset ends in the error below although isTypeObject counts both as
  // types.
  if (DDS_XMLObject_tagIsI(object, "struct") || DDS_XMLObject_tagIsI(object, "valuetype") ||
      DDS_XMLObject_tagIsI(object, "sparse_valuetype") || DDS_XMLObject_tagIsI(object, "union") ||
      DDS_XMLObject_tagIsI(object, "enum")) {
    return DDS_XMLTypeCode_get_dds_typecode(reinterpret_cast<DDS_XMLTypeCode *>(object));
  }
  DDSLog_error(kSubmodule, METHOD_NAME, &kTypeNotFound_ss, library_name, type_name);
  return nullptr;
}

DDS_ReturnCode_t DDS_QosProvider_load_xml_element(DDS_QosProvider *self, const char **xml_element_full_name,
                                                  const char *xml_parent_full_name, const char *xml_element_str) {
  const char *const METHOD_NAME = "DDS_QosProvider_load_xml_element";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == (0), return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_precondition(kSubmodule, METHOD_NAME, xml_parent_full_name == (0), return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_precondition(kSubmodule, METHOD_NAME, xml_element_str == (0), return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_precondition(kSubmodule, METHOD_NAME, xml_element_full_name == (0), return DDS_RETCODE_BAD_PARAMETER);

  // Both "::" and the empty string name the root. The profiles are not loaded here, so the parent
  // must already be in the tree.
  DDS_XMLObject *parent = std::strcmp(xml_parent_full_name, "::") == 0 && DDS_QosProvider_rootI(self) != nullptr
                              ? self->root
                              : findElement(self, xml_parent_full_name, true);
  if (parent == nullptr) {
    DDSLog_error(kSubmodule, METHOD_NAME, &kNotFound_s, xml_parent_full_name);
    return DDS_RETCODE_BAD_PARAMETER;
  }
  const char *tag = DDS_XMLObject_get_tag_name(parent);

  // The text below its parent's own tag, so that the parser maps the wrapper onto the parent.
  char *name = nullptr;
  // The longest form, a named parent, fills all nine entries. They are borrowed pointers, so the
  // element text and name must last until the parse is over.
  const char *pieces[9] = {};
  int pieceCount = 0;
  if (std::strcmp(tag, "types") == 0) {
    // A types parent is the one case where the text is passed bare. When findElement fell back to
    // the root, the tag is dds and the next branch wraps the text.
    pieces[pieceCount++] = xml_element_str;
  } else if (std::strcmp(tag, "dds") == 0) {
    pieces[pieceCount++] = "<dds>\n";
    pieces[pieceCount++] = xml_element_str;
    pieces[pieceCount++] = "\n</dds>";
  } else {
    // The stored name goes between quotes in the wrapper, where a quote or an ampersand in it
    // would break the XML. This is the only heap piece; in the other branches name stays null.
    name = escapedName(DDS_XMLObject_get_name(parent));
    if (name == nullptr) {
      DDSLog_error(kSubmodule, METHOD_NAME, &DDS_LOG_OUT_OF_RESOURCES_s, "element text");
      return DDS_RETCODE_OUT_OF_RESOURCES;
    }
    pieces[pieceCount++] = "<";
    pieces[pieceCount++] = tag;
    pieces[pieceCount++] = " name=\"";
    pieces[pieceCount++] = name;
    pieces[pieceCount++] = "\">\n";
    pieces[pieceCount++] = xml_element_str;
    pieces[pieceCount++] = "\n</";
    pieces[pieceCount++] = tag;
    pieces[pieceCount++] = ">";
  }

  // The definition: from the policy's declaration of the parent's tag onwards, or the built-in one.
  DDS_ReturnCode_t rc = DDS_RETCODE_OK;
  const char **dtdPieces = nullptr;
  int dtdCount = 0;
  DDS_StringSeq *dtd = &self->profileQos.string_profile_dtd;
  const DDS_Long dtdLength = DDS_StringSeq_get_length(dtd);
  if (dtdLength > 0) {
    // The strings are read below as one array, so a sequence that cannot give a contiguous buffer
    // is rejected.
    char **buffer = DDS_StringSeq_get_contiguous_buffer(dtd);
    if (buffer == nullptr) {
      DDSLog_error(kSubmodule, METHOD_NAME, &DDS_LOG_BAD_PARAMETER_s, "profileQos.string_profile_dtd");
      QEXOsapiHeap_freeString(name);
      return DDS_RETCODE_BAD_PARAMETER;
    }
    char *declaration = nullptr;
    // The opening "<!ELEMENT " has 10 characters and the closing space is 1, hence 11 beside the
    // tag. For the tag types that makes 16, with the terminator on top as in escapedName.
    if (QEXOsapiHeap_allocateString(&declaration, std::strlen(tag) + 11) == nullptr ||
        QEXOsapiHeap_allocateArray(&dtdPieces, static_cast<size_t>(dtdLength)) == nullptr) {
      DDSLog_error(kSubmodule, METHOD_NAME, &DDS_LOG_OUT_OF_RESOURCES_s, "dtd pieces");
      QEXOsapiHeap_freeString(declaration);
      QEXOsapiHeap_freeString(name);
      return DDS_RETCODE_OUT_OF_RESOURCES;
    }
    std::strcpy(declaration, "<!ELEMENT ");
    std::strcat(declaration, tag);
    // The space after the tag keeps a longer name from matching: a search for domain must not stop
    // at domain_library. The declaration is found only when it is spelled with single spaces and
    // lies within one string.
    std::strcat(declaration, " ");
    for (DDS_Long i = 0; i < dtdLength; ++i) {
      const char *found = buffer[i] != nullptr ? std::strstr(buffer[i], declaration) : nullptr;
      // Strings before the declaration are dropped, its own string is used from the declaration
      // on, and later ones are used whole. If the second of three strings has it, two pieces
      // result. The pieces point into the policy's strings, so these must stay unchanged during
      // the parse.
      if (dtdCount == 0 && found != nullptr) {
        dtdPieces[dtdCount++] = found;
      } else if (dtdCount > 0 && buffer[i] != nullptr) {
        dtdPieces[dtdCount++] = buffer[i];
      }
    }
    QEXOsapiHeap_freeString(declaration);
  }

  DDS_XMLExtensionClass *extensionClass = DDS_XMLParser_find_extension_class(self->parser, tag);
  if (extensionClass == nullptr) {
    DDSLog_error(kSubmodule, METHOD_NAME, &DDS_LOG_GET_FAILURE_s, tag);
    rc = DDS_RETCODE_BAD_PARAMETER;
  } else {
    // A text can continue children that exist (a library of the same name) and add to them as
    // well as to the parent: a failed parse takes out everything it added, wherever it is.
    TreeSnapshot before;
    // Taken right before the parse, when there is still nothing to undo. Without a snapshot a
    // failed parse could not be taken back, so the load gives up here.
    if (!before.take(self->root)) {
      DDSLog_error(kSubmodule, METHOD_NAME, &DDS_LOG_OUT_OF_RESOURCES_s, "tree snapshot");
      QEXOsapiHeap_freeArray(dtdPieces);
      QEXOsapiHeap_freeString(name);
      return DDS_RETCODE_OUT_OF_RESOURCES;
    }
    DDS_XMLDds *dds = DDS_XMLDds_narrowI(self->root);
    // The parse may record other default profiles, so the present ones are kept for the failure
    // path. Both are null when the root is not a dds object.
    DDS_XMLObject *savedDefaultQos = dds != nullptr ? dds->defaultQosObject : nullptr;
    DDS_XMLObject *savedDefaultFactory = dds != nullptr ? dds->defaultParticipantFactoryObject : nullptr;
    const int32_t rootAllowed = extensionClass->rootAllowed;
    // The wrapper puts the parent's tag at the top of the parsed text, where its class may not
    // normally be allowed. The old value is put back right after the parse, before the result is
    // looked at, so success and failure both restore it.
    extensionClass->rootAllowed = 1;
    DDS_XMLObject *result =
        DDS_XMLParser_parse_from_string(self->parser, dtdPieces, dtdCount, pieces, pieceCount, parent);
    extensionClass->rootAllowed = rootAllowed;
    if (result == nullptr) {
      DDSLog_error(kSubmodule, METHOD_NAME, &DDS_LOG_BAD_PARAMETER_s, "xml_element_str");
      // Removing the added objects clears any default record that pointed to them. The saved ones
      // can then be put back, because the objects of the snapshot are not removed.
      before.removeAdded(self, self->root);
      if (dds != nullptr) {
        dds->defaultQosObject = savedDefaultQos;
        dds->defaultParticipantFactoryObject = savedDefaultFactory;
      }
      rc = DDS_RETCODE_BAD_PARAMETER;
    } else {
      // The name handed out points into the object's own full name, so it lasts no longer than the
      // element. It is set only on success; on an error the caller's pointer is left untouched.
      DDS_XMLObject *top = QEXXMLParser_getLastTopObject(&self->parser->parser);
      *xml_element_full_name = shortName(top != nullptr ? top : parent);
    }
  }
  // Reached on success, on a parse failure and when the class is not found; the earlier returns
  // free what they hold themselves.
  QEXOsapiHeap_freeArray(dtdPieces);
  QEXOsapiHeap_freeString(name);
  return rc;
}

namespace {

DDS_ReturnCode_t saveElement(DDS_QosProvider *self, QEXXMLSaveContext *context, const char *fullName,
                             bool childrenOnly, const char *method) {
  // The empty name saves the whole tree. For "types" there is no fallback to the root here, so a
  // missing element is an error instead of a save of everything.
  DDS_XMLObject *object = findElement(self, fullName, false);
  if (object == nullptr) {
    DDSLog_error(kSubmodule, method, &kNotFound_s, fullName);
    return DDS_RETCODE_BAD_PARAMETER;
  }
  if (childrenOnly) {
    DDS_XMLObject_save_children(object, context);
  } else {
    DDS_XMLObject_save(object, context);
  }
  // Tells only that the element was found. How the writing went is kept in the context, where
  // escapedName reads failed and length after its own measuring.
  return DDS_RETCODE_OK;
}

}  // namespace

DDS_ReturnCode_t DDS_QosProvider_save_xml_element(DDS_QosProvider *self, QEXXMLSaveContext *context,
                                                  const char *xml_element_full_name) {
  const char *const METHOD_NAME = "DDS_QosProvider_save_xml_element";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == (0), return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_precondition(kSubmodule, METHOD_NAME, context == (0), return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_precondition(kSubmodule, METHOD_NAME, xml_element_full_name == (0), return DDS_RETCODE_BAD_PARAMETER);
  return saveElement(self, context, xml_element_full_name, false, METHOD_NAME);
}

DDS_ReturnCode_t DDS_QosProvider_save_xml_element_children(DDS_QosProvider *self, QEXXMLSaveContext *context,
                                                           const char *xml_element_full_name) {
  const char *const METHOD_NAME = "DDS_QosProvider_save_xml_element_children";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == (0), return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_precondition(kSubmodule, METHOD_NAME, context == (0), return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_precondition(kSubmodule, METHOD_NAME, xml_element_full_name == (0), return DDS_RETCODE_BAD_PARAMETER);
  return saveElement(self, context, xml_element_full_name, true, METHOD_NAME);
}

DDS_ReturnCode_t DDS_QosProvider_unload_xml_element(DDS_QosProvider *self, const char *xml_element_full_name) {
  const char *const METHOD_NAME = "DDS_QosProvider_unload_xml_element";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == (0), return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_precondition(kSubmodule, METHOD_NAME, xml_element_full_name == (0), return DDS_RETCODE_BAD_PARAMETER);
  // findElement is not used here: the empty name is rejected instead of naming the root, and
  // "types" gets no search by tag but goes through the ordinary lookup.
  DDS_XMLObject *object =
      DDS_QosProvider_rootI(self) != nullptr && xml_element_full_name[0] != '\0' ? DDS_XMLObject_lookup(self->root, xml_element_full_name)
                                                                : nullptr;
  if (object == nullptr) {
    DDSLog_error(kSubmodule, METHOD_NAME, &kNotFound_s, xml_element_full_name);
    return DDS_RETCODE_BAD_PARAMETER;
  }
  // The removal is not forced, so an element that others still refer to stays and the caller gets
  // DDS_RETCODE_PRECONDITION_NOT_MET. Unloading the dependents first clears the way.
  return DDS_QosProvider_remove_xml_objectI(self, object);
}

DDS_ReturnCode_t DDS_QosProvider_remove_xml_objectI(DDS_QosProvider *self, DDS_XMLObject *object) {
  // On DDS_RETCODE_OK the object and its subtree are freed and the caller must drop its pointers
  // to them. A root is refused with DDS_RETCODE_BAD_PARAMETER.
  return removeObject(self, object, false);
}
