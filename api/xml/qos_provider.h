// The QoS provider's record and its internal operations: loading the profile documents in their
// fixed order (the URL list, group and inline-document syntax), unloading the tree, looking up
// libraries and objects, and removing single objects from the tree.
#pragma once

#include "api/xml/xml_parser_record.h"
#include "korvane/dds_factory_qos.h"
#include "korvane/dds_qos_provider.h"
#include "korvane/dds_string_seq.h"
#include "korvane/dds_types.h"
#include "korvane/dds_xml_object.h"

struct DDS_QosProvider {
  DDS_ProfileQosPolicy profileQos;  // the provider's own copy of the profile policy
  DDS_XMLParser *parser;            // owned; made once with ignore_is_default_qos of creation
  DDS_XMLObject *root;              // the loaded tree, owned through the parser; null: nothing loaded
  // Loaded, with no document parsed yet: the built-in documents are parsed when the tree is first
  // looked into or another document goes into it (root stays null until then). Read and written
  // only through std::atomic_ref: lookups, which read a loaded tree, may run side by side, and the
  // first of them parses.
  int32_t builtinDeferred;
  char *defaultLibrary;             // heap strings, or null
  char *defaultProfileLibrary;
  char *defaultProfile;
};

// Loading. Every operation gives OK, ERROR or OUT_OF_RESOURCES. A failed load leaves nothing
// loaded, the built-in documents included.
DDS_ReturnCode_t DDS_QosProvider_load_profilesI(DDS_QosProvider *self, DDS_Boolean reload);
DDS_ReturnCode_t DDS_QosProvider_finalize_profilesI(DDS_QosProvider *self);
// The loaded tree, the built-in documents parsed into it first if that was deferred; null when
// nothing is loaded or the built-in documents fail to parse (logged; nothing is loaded then).
DDS_XMLObject *DDS_QosProvider_rootI(DDS_QosProvider *self);
// Parses the two built-in documents into *root (null: a new tree) with the built-in definition.
DDS_ReturnCode_t DDS_QosProvider_load_builtin_profilesI(DDS_XMLParser *parser, DDS_XMLObject **root);
DDS_ReturnCode_t DDS_QosProvider_load_profiles_from_resource_dirI(DDS_QosProvider *self);
DDS_ReturnCode_t DDS_QosProvider_load_profiles_from_env_varI(DDS_QosProvider *self);
DDS_ReturnCode_t DDS_QosProvider_load_profiles_from_current_dirI(DDS_QosProvider *self);
DDS_ReturnCode_t DDS_QosProvider_load_profiles_from_policyI(DDS_QosProvider *self);
DDS_ReturnCode_t DDS_QosProvider_load_profiles_from_url_sequenceI(DDS_QosProvider *self, const DDS_StringSeq *urlSeq);
DDS_ReturnCode_t DDS_QosProvider_load_profiles_from_string_sequenceI(DDS_QosProvider *self,
                                                                     const DDS_StringSeq *strSeq);
DDS_ReturnCode_t DDS_QosProvider_load_profiles_from_url_listI(DDS_QosProvider *self, const char *urlList);
DDS_ReturnCode_t DDS_QosProvider_load_profiles_from_url_groupI(DDS_QosProvider *self, const char *xmlUrl);
// Sets *foundValidUrl to TRUE when the URL is a well-formed inline document or a file that opens;
// leaves it untouched otherwise. A path after "file://" (or the whole text) is used as it stands.
DDS_ReturnCode_t DDS_QosProvider_load_profiles_from_urlI(DDS_QosProvider *self, DDS_Boolean *foundValidUrl,
                                                         const char *xmlUrl);

// Lookups (they do not load).
DDS_XMLObject *DDS_QosProvider_lookup_libraryI(DDS_QosProvider *self, const char *library_name);
DDS_XMLObject *DDS_QosProvider_lookup_objectI(DDS_QosProvider *self, const char *library_name,
                                              const char *object_name);
// Loads first, fills in the default names, then looks the object up; null after logging the cause.
DDS_XMLObject *DDS_QosProvider_get_profile_xml_objectI(DDS_QosProvider *self, const char *library_name,
                                                       const char *profile_name);
DDS_XMLObject *DDS_QosProvider_get_default_qos_profileI(DDS_QosProvider *self);

// Unlinks object from its parent and frees its subtree: BAD_PARAMETER for the root, ERROR when
// the parent does not index it, PRECONDITION_NOT_MET (naming one dependent) when an object
// outside the subtree refers into it. The root's default records that point into the subtree are
// cleared first.
DDS_ReturnCode_t DDS_QosProvider_remove_xml_objectI(DDS_QosProvider *self, DDS_XMLObject *object);
