// Profile lookup of the QoS provider: library and object lookup in the loaded tree, the default
// library and profile names, the QoS that a profile gives each entity kind, and the QoS of the
// tree's default profile.
#include <cstring>

#include "api/base/api_log.h"
#include "api/qos/datareader_qos.h"
#include "api/qos/datawriter_qos.h"
#include "api/qos/factory_qos.h"
#include "api/qos/participant_qos.h"
#include "api/qos/publisher_qos.h"
#include "api/qos/subscriber_qos.h"
#include "api/qos/topic_qos.h"
#include "api/xml/qos_provider.h"
#include "api/xml/xml_dds.h"
#include "api/xml/xml_object_tag.h"
#include "api/xml/xml_profile.h"
#include "api/xml/xml_qos.h"
#include "korvane/dds_string.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DOMAIN;
constexpr uint32_t M = QEXLog_MODULE_DDS;

const QEXLogMessage kLoadingProfiles = {QEXLog_makeId(M, 0x08, 0x40), "ERROR: loading profiles\n"};
// The suffix counts the "%s" places: _s takes one string and _ss takes two, the library before the
// profile.
const QEXLogMessage kNotFound_s = {QEXLog_makeId(M, 0x08, 0x41), "ERROR: %s not found\n"};
const QEXLogMessage kProfileNotFound_ss = {QEXLog_makeId(M, 0x08, 0x42), "ERROR: Profile '%s::%s' not found\n"};
const QEXLogMessage kLibraryNotFound_s = {QEXLog_makeId(M, 0x08, 0x43), "ERROR: Profile library '%s' not found\n"};
const QEXLogMessage kFailure_s = {QEXLog_makeId(M, 0x08, 0x44), "!%s\n"};

// A name as the messages print it: a missing one is shown as such rather than handed to "%s".
const char *shown(const char *name) { return name == nullptr ? "(null)" : name; }

bool tagIn(const DDS_XMLObject *object, const char *const *tags, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (DDS_XMLObject_tagIsI(object, tags[i])) return true;
  }
  return false;
}

// These are the tags that lookup_objectI accepts inside a QoS library. Writer and reader elements
// have two spellings each. A new spelling has to be added here and in the kTags of its kind:
// without the first the element is not found, without the second it is found but yields the
// default QoS.
constexpr const char *kQosLibraryMembers[] = {
    "qos_profile",    "participant_factory_qos", "participant_qos", "topic_qos", "publisher_qos",
    "subscriber_qos", "datawriter_qos",          "writer_qos",      "datareader_qos", "reader_qos"};
constexpr const char *kTypeLibraryMembers[] = {"struct", "union", "enum", "valuetype", "sparse_valuetype"};

// The root's records of the default profiles. While the built-in documents are not parsed the tree
// holds no document, and the built-in ones mark no default profile: nothing to parse them for.
DDS_XMLDds *rootRecord(DDS_QosProvider *self) {
  // This reads root directly and not through rootI, so asking for a default does not set off the
  // deferred parse.
  return self->root == nullptr ? nullptr : DDS_XMLDds_narrowI(self->root);
}

// Replaces *slot with a copy of value; on a failed copy *slot is left null. The copy comes first:
// value may be the old string itself (a caller passing back what a getter returned).
bool replaceName(char **slot, const char *value) {
  // A null copy still replaces the old name, so after a failure the provider has no name in this
  // slot rather than an outdated one.
  char *copy = DDS_String_dup(value);
  DDS_String_free(*slot);
  *slot = copy;
  return copy != nullptr;
}

// One entity kind of the QoS-from-profile family: its QoS type, the tags of its own QoS elements,
// the getters of a profile and of an element, and the kind's lifecycle operations.
struct ParticipantFactoryKind {
  using Qos = DDS_DomainParticipantFactoryQos;
  static constexpr const char *kTags[] = {"participant_factory_qos"};
  // The topic name is ignored, since this kind's getter takes none. The isDefault answer is
  // dropped as well: for a lookup by name, a QoS that the profile only falls back to is as good as
  // one it sets itself.
  static Qos *fromProfile(DDS_XMLQosProfile *p, const char *) {
    DDS_Boolean isDefault = DDS_BOOLEAN_FALSE;
    return DDS_XMLQosProfile_get_participant_factory_dds_qos_no_topicI(p, nullptr, &isDefault);
  }
  static Qos *fromElement(DDS_XMLQos *q) { return DDS_XMLParticipantFactoryQos_get_dds_qos(q, nullptr); }
  // The value is initialized before the defaults are written into it. The default getter's result
  // is not used here, so this step reports OK.
  static DDS_ReturnCode_t makeDefault(Qos *q) {
    DDS_DomainParticipantFactoryQos_initialize(q);
    DDS_DomainParticipantFactoryQos_get_defaultI(q);
    return DDS_RETCODE_OK;
  }
  static DDS_ReturnCode_t copy(Qos *out, const Qos *in) { return DDS_DomainParticipantFactoryQos_copy(out, in); }
  static void finalize(Qos *q) { DDS_DomainParticipantFactoryQos_finalize(q); }
};

// The one kind whose default getter reports a result, so makeDefault can fail here. That is why
// copyFromObject checks the code for all kinds.
struct ParticipantKind {
  using Qos = DDS_DomainParticipantQos;
  static constexpr const char *kTags[] = {"participant_qos"};
  static Qos *fromProfile(DDS_XMLQosProfile *p, const char *) {
    DDS_Boolean isDefault = DDS_BOOLEAN_FALSE;
    return DDS_XMLQosProfile_get_participant_dds_qos_no_topicI(p, &isDefault);
  }
  static Qos *fromElement(DDS_XMLQos *q) { return DDS_XMLParticipantQos_get_dds_qos(q); }
  static DDS_ReturnCode_t makeDefault(Qos *q) {
    DDS_DomainParticipantQos_initialize(q);
    return DDS_DomainParticipantQos_get_defaultI(q);
  }
  static DDS_ReturnCode_t copy(Qos *out, const Qos *in) { return DDS_DomainParticipantQos_copy(out, in); }
  static void finalize(Qos *q) { DDS_DomainParticipantQos_finalize(q); }
};

// For this kind the topic name matters: it goes to the profile's getter, which can choose the QoS
// by it. A plain topic_qos element has no use for it, so fromElement takes no name.
struct TopicKind {
  using Qos = DDS_TopicQos;
  static constexpr const char *kTags[] = {"topic_qos"};
  static Qos *fromProfile(DDS_XMLQosProfile *p, const char *topic) {
    DDS_Boolean isDefault = DDS_BOOLEAN_FALSE;
    return DDS_XMLQosProfile_get_topic_dds_qos(p, &isDefault, topic);
  }
  static Qos *fromElement(DDS_XMLQos *q) { return DDS_XMLTopicQos_get_dds_qos(q); }
  static DDS_ReturnCode_t makeDefault(Qos *q) {
    DDS_TopicQos_initialize(q);
    DDS_TopicQos_get_defaultI(q);
    return DDS_RETCODE_OK;
  }
  static DDS_ReturnCode_t copy(Qos *out, const Qos *in) { return DDS_TopicQos_copy(out, in); }
  static void finalize(Qos *q) { DDS_TopicQos_finalize(q); }
};

// Publishers are not tied to a topic, so fromProfile leaves its second parameter unnamed; it is
// there because copyFromObject calls all kinds in the same way.
struct PublisherKind {
  using Qos = DDS_PublisherQos;
  static constexpr const char *kTags[] = {"publisher_qos"};
  static Qos *fromProfile(DDS_XMLQosProfile *p, const char *) {
    DDS_Boolean isDefault = DDS_BOOLEAN_FALSE;
    return DDS_XMLQosProfile_get_publisher_dds_qos_no_topicI(p, &isDefault);
  }
  static Qos *fromElement(DDS_XMLQos *q) { return DDS_XMLPublisherQos_get_dds_qos(q); }
  static DDS_ReturnCode_t makeDefault(Qos *q) {
    DDS_PublisherQos_initialize(q);
    DDS_PublisherQos_get_defaultI(q);
    return DDS_RETCODE_OK;
  }
  static DDS_ReturnCode_t copy(Qos *out, const Qos *in) { return DDS_PublisherQos_copy(out, in); }
  static void finalize(Qos *q) { DDS_PublisherQos_finalize(q); }
};

// Follows the same pattern as the publisher: no topic name, and a default that cannot report a
// failure.
struct SubscriberKind {
  using Qos = DDS_SubscriberQos;
  static constexpr const char *kTags[] = {"subscriber_qos"};
  static Qos *fromProfile(DDS_XMLQosProfile *p, const char *) {
    DDS_Boolean isDefault = DDS_BOOLEAN_FALSE;
    return DDS_XMLQosProfile_get_subscriber_dds_qos_no_topicI(p, &isDefault);
  }
  static Qos *fromElement(DDS_XMLQos *q) { return DDS_XMLSubscriberQos_get_dds_qos(q); }
  static DDS_ReturnCode_t makeDefault(Qos *q) {
    DDS_SubscriberQos_initialize(q);
    DDS_SubscriberQos_get_defaultI(q);
    return DDS_RETCODE_OK;
  }
  static DDS_ReturnCode_t copy(Qos *out, const Qos *in) { return DDS_SubscriberQos_copy(out, in); }
  static void finalize(Qos *q) { DDS_SubscriberQos_finalize(q); }
};

struct DataWriterKind {
  using Qos = DDS_DataWriterQos;
  // Both spellings name the same element type, so either tag leads to fromElement with the same
  // cast.
  static constexpr const char *kTags[] = {"datawriter_qos", "writer_qos"};
  static Qos *fromProfile(DDS_XMLQosProfile *p, const char *topic) {
    DDS_Boolean isDefault = DDS_BOOLEAN_FALSE;
    return DDS_XMLQosProfile_get_datawriter_dds_qos(p, &isDefault, topic);
  }
  static Qos *fromElement(DDS_XMLQos *q) { return DDS_XMLDataWriterQos_get_dds_qos(q); }
  static DDS_ReturnCode_t makeDefault(Qos *q) {
    DDS_DataWriterQos_initialize(q);
    DDS_DataWriterQos_get_defaultI(q);
    return DDS_RETCODE_OK;
  }
  static DDS_ReturnCode_t copy(Qos *out, const Qos *in) { return DDS_DataWriterQos_copy(out, in); }
  static void finalize(Qos *q) { DDS_DataWriterQos_finalize(q); }
};

// The counterpart of the writer kind, with two spellings and a QoS that can depend on the topic
// name.
struct DataReaderKind {
  using Qos = DDS_DataReaderQos;
  static constexpr const char *kTags[] = {"datareader_qos", "reader_qos"};
  static Qos *fromProfile(DDS_XMLQosProfile *p, const char *topic) {
    DDS_Boolean isDefault = DDS_BOOLEAN_FALSE;
    return DDS_XMLQosProfile_get_datareader_dds_qos(p, &isDefault, topic);
  }
  static Qos *fromElement(DDS_XMLQos *q) { return DDS_XMLDataReaderQos_get_dds_qos(q); }
  static DDS_ReturnCode_t makeDefault(Qos *q) {
    DDS_DataReaderQos_initialize(q);
    DDS_DataReaderQos_get_defaultI(q);
    return DDS_RETCODE_OK;
  }
  static DDS_ReturnCode_t copy(Qos *out, const Qos *in) { return DDS_DataReaderQos_copy(out, in); }
  static void finalize(Qos *q) { DDS_DataReaderQos_finalize(q); }
};

// Copies the QoS of the kind that object gives into qos: a profile's resolved QoS, an own
// element's QoS, or the kind's built-in default for any other object.
template <typename Kind>
DDS_ReturnCode_t copyFromObject(const char *method, DDS_XMLObject *object, typename Kind::Qos *qos,
                                const char *topicName) {
  // local is value-initialized because it goes to Kind::finalize on every path, also when
  // makeDefault never ran. The finalize of each kind therefore has to accept an all-zero value.
  typename Kind::Qos local{};
  const typename Kind::Qos *source = nullptr;
  // The tag is the only type check before the casts below. A tag listed in the wrong kind's kTags
  // would make fromElement read an object of another type.
  if (DDS_XMLObject_tagIsI(object, "qos_profile")) {
    source = Kind::fromProfile(reinterpret_cast<DDS_XMLQosProfile *>(object), topicName);
  } else if (tagIn(object, Kind::kTags, sizeof(Kind::kTags) / sizeof(Kind::kTags[0]))) {
    source = Kind::fromElement(reinterpret_cast<DDS_XMLQos *>(object));
  }
  // Two cases end here: an object of another kind, and a getter that returned null. For example,
  // asking for the topic QoS of a name that stands for a participant_qos element gives the
  // built-in topic default and OK, not an error.
  if (source == nullptr) {
    const DDS_ReturnCode_t made = Kind::makeDefault(&local);
    if (made != DDS_RETCODE_OK) {
      DDSLog_error(SUB, method, &kFailure_s, "default qos");
      // Even a default that failed halfway is finalized, so whatever it had allocated by then is
      // released.
      Kind::finalize(&local);
      return made;
    }
    source = &local;
  }
  const DDS_ReturnCode_t copied = Kind::copy(qos, source);
  // A failed copy is logged but does not return at once, because local still has to be finalized.
  // The copy comes before that step, since source may point at local.
  if (copied != DDS_RETCODE_OK) {
    DDSLog_error(SUB, method, &kFailure_s, "qos copy failure");
  }
  Kind::finalize(&local);
  return copied;
}

// Steps of the profile-object lookup after the load: fills in the default names and looks the
// object up; the caller says what was not found.
DDS_XMLObject *resolveProfile(DDS_QosProvider *self, const char *method, const char **libraryName,
                              const char **profileName) {
  // Without a profile name both names are replaced, so a library name given alone has no effect.
  // For example, with library "A", no profile and the default "L::P", the lookup is for "L::P" and
  // not for anything in "A".
  if (*profileName == nullptr) {
    *profileName = self->defaultProfile;
    *libraryName = self->defaultProfileLibrary;
  }
  // Still null after the defaults were tried: neither the caller nor the provider names a profile.
  if (*profileName == nullptr) {
    DDSLog_error(SUB, method, &kNotFound_s, "profile");
    return nullptr;
  }
  // Reached with a null library when the caller gave only a profile name. The default library then
  // completes the pair; the default profile's library is not used for this.
  if (*libraryName == nullptr) {
    *libraryName = self->defaultLibrary;
    if (*libraryName == nullptr) {
      DDSLog_error(SUB, method, &kNotFound_s, "library");
      return nullptr;
    }
  }
  // The effective names stay in the caller's two variables, so the caller can print what was
  // really looked up.
  return DDS_QosProvider_lookup_objectI(self, *libraryName, *profileName);
}

DDS_XMLObject *profileObject(DDS_QosProvider *self, const char *method, const char *libraryName,
                             const char *profileName) {
  // With reload false this costs little once the provider is loaded. It makes a lookup work on a
  // provider that has not loaded yet or whose last load failed.
  if (DDS_QosProvider_load_profilesI(self, DDS_BOOLEAN_FALSE) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, method, &kLoadingProfiles);
    return nullptr;
  }
  // resolveProfile writes the defaults into these copies, and the test below needs the filled-in
  // values.
  const char *library = libraryName;
  const char *profile = profileName;
  DDS_XMLObject *object = resolveProfile(self, method, &library, &profile);
  // A null name here means that resolveProfile has already logged which one is missing, so the
  // pair is reported only when both names were known and the lookup itself failed.
  if (object == nullptr && profile != nullptr && library != nullptr) {
    DDSLog_error(SUB, method, &kProfileNotFound_ss, library, profile);
  }
  return object;
}

// The shared path of the public getters other than the writer's: load, resolve the names, look the
// object up, then copy the QoS of the kind out of it. The template argument decides which tags,
// getters and defaults apply.
template <typename Kind>
DDS_ReturnCode_t qosFromProfile(const char *method, DDS_QosProvider *self, typename Kind::Qos *qos,
                                const char *libraryName, const char *profileName, const char *topicName) {
  DDSLog_precondition(SUB, method, self == (0), return DDS_RETCODE_BAD_PARAMETER);
  DDS_XMLObject *object = profileObject(self, method, libraryName, profileName);
  if (object == nullptr) {
    // This message prints the names as the caller passed them, and either may be null, so they go
    // through shown. The message of profileObject, logged before it, has the names after the
    // defaults were filled in.
    DDSLog_error(SUB, method, &kProfileNotFound_ss, shown(libraryName), shown(profileName));
    return DDS_RETCODE_ERROR;
  }
  return copyFromObject<Kind>(method, object, qos, topicName);
}

// The participant QoS, or factory QoS, that a default object gives; null when a profile only
// falls back to the tree's default or the object is of another kind.
DDS_DomainParticipantQos *participantQosOf(DDS_XMLObject *object) {
  // Null is accepted because get_default_qos_profileI returns null when the tree marks no default
  // or the policy ignores such marks.
  if (object == nullptr) return nullptr;
  if (DDS_XMLObject_tagIsI(object, "qos_profile")) {
    DDS_Boolean isDefault = DDS_BOOLEAN_FALSE;
    DDS_DomainParticipantQos *qos =
        DDS_XMLQosProfile_get_participant_dds_qos_no_topicI(reinterpret_cast<DDS_XMLQosProfile *>(object), &isDefault);
    return isDefault ? nullptr : qos;
  }
  if (DDS_XMLObject_tagIsI(object, "participant_qos")) {
    return DDS_XMLParticipantQos_get_dds_qos(reinterpret_cast<DDS_XMLQos *>(object));
  }
  return nullptr;
}

// Unlike participantQosOf this takes no null object; its caller tests for that first. setFlags is
// handed on to whichever getter runs and is left alone when the object is of another kind.
DDS_DomainParticipantFactoryQos *factoryQosOf(DDS_XMLObject *object, DDS_Long *setFlags) {
  if (DDS_XMLObject_tagIsI(object, "qos_profile")) {
    DDS_Boolean isDefault = DDS_BOOLEAN_FALSE;
    DDS_DomainParticipantFactoryQos *qos = DDS_XMLQosProfile_get_participant_factory_dds_qos_no_topicI(
        reinterpret_cast<DDS_XMLQosProfile *>(object), setFlags, &isDefault);
    // A fallback value is reported as null so that the caller can tell "the default profile sets
    // no factory QoS" from a value that was really given.
    return isDefault ? nullptr : qos;
  }
  if (DDS_XMLObject_tagIsI(object, "participant_factory_qos")) {
    return DDS_XMLParticipantFactoryQos_get_dds_qos(reinterpret_cast<DDS_XMLQos *>(object), setFlags);
  }
  return nullptr;
}

}  // namespace

// The result is the provider's own string, or null when no default is set. It stays valid until
// the default library is next set or cleared, so a caller that keeps it longer needs a copy. The
// two getters below follow the same rule. None of them loads the profiles.
const char *DDS_QosProvider_get_default_library(DDS_QosProvider *self) {
  DDSLog_precondition(SUB, "DDS_QosProvider_get_default_library", self == (0), return nullptr);
  return self->defaultLibrary;
}

const char *DDS_QosProvider_get_default_profile(DDS_QosProvider *self) {
  DDSLog_precondition(SUB, "DDS_QosProvider_get_default_profile", self == (0), return nullptr);
  return self->defaultProfile;
}

// Belongs to the default profile and is independent of the default library: set_default_library
// does not change it.
const char *DDS_QosProvider_get_default_profile_library(DDS_QosProvider *self) {
  DDSLog_precondition(SUB, "DDS_QosProvider_get_default_profile_library", self == (0), return nullptr);
  return self->defaultProfileLibrary;
}

DDS_ReturnCode_t DDS_QosProvider_set_default_library(DDS_QosProvider *self, const char *library_name) {
  constexpr const char *METHOD = "DDS_QosProvider_set_default_library";
  DDSLog_precondition(SUB, METHOD, self == (0), return DDS_RETCODE_BAD_PARAMETER);
  // The tree is needed to check that the library exists. The load also comes before the clearing
  // below, so even a null name fails when the profiles do not load.
  if (DDS_QosProvider_load_profilesI(self, DDS_BOOLEAN_FALSE) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &kLoadingProfiles);
    return DDS_RETCODE_ERROR;
  }
  if (library_name == nullptr) {
    DDS_String_free(self->defaultLibrary);
    self->defaultLibrary = nullptr;
    return DDS_RETCODE_OK;
  }
  // Only a qos_library passes this check. A type library of that name is reported as not found,
  // and the earlier default stays in place.
  if (DDS_QosProvider_lookup_libraryI(self, library_name) == nullptr) {
    DDSLog_error(SUB, METHOD, &kLibraryNotFound_s, library_name);
    return DDS_RETCODE_ERROR;
  }
  // From here on the old default is gone: if the copy fails, the provider is left without a
  // default library.
  if (!replaceName(&self->defaultLibrary, library_name)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_OUT_OF_RESOURCES_s, "library name");
    return DDS_RETCODE_OUT_OF_RESOURCES;
  }
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_QosProvider_set_default_profile(DDS_QosProvider *self, const char *library_name,
                                                     const char *profile_name) {
  constexpr const char *METHOD = "DDS_QosProvider_set_default_profile";
  DDSLog_precondition(SUB, METHOD, self == (0), return DDS_RETCODE_BAD_PARAMETER);
  if (DDS_QosProvider_load_profilesI(self, DDS_BOOLEAN_FALSE) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &kLoadingProfiles);
    return DDS_RETCODE_ERROR;
  }
  // A null profile clears the pair whatever library_name says. The default library is a separate
  // setting and stays.
  if (profile_name == nullptr) {
    DDS_String_free(self->defaultProfileLibrary);
    self->defaultProfileLibrary = nullptr;
    DDS_String_free(self->defaultProfile);
    self->defaultProfile = nullptr;
    return DDS_RETCODE_OK;
  }
  // The library in force now is stored with the profile, so a later change of the default library
  // does not move the default profile to another library.
  if (library_name == nullptr) {
    library_name = self->defaultLibrary;
    if (library_name == nullptr) {
      DDSLog_error(SUB, METHOD, &kNotFound_s, "library");
      return DDS_RETCODE_ERROR;
    }
  }
  // This accepts what lookup_objectI accepts, so the default can also be a single element such as
  // a topic_qos in a QoS library. On failure the earlier pair is kept, because nothing has been
  // freed yet.
  if (DDS_QosProvider_lookup_objectI(self, library_name, profile_name) == nullptr) {
    DDSLog_error(SUB, METHOD, &kProfileNotFound_ss, library_name, profile_name);
    return DDS_RETCODE_ERROR;
  }
  // The library name may be the default library itself: copy both before freeing anything.
  char *library = DDS_String_dup(library_name);
  // The second copy is skipped when the first failed; a null library then means that both are
  // null.
  char *profile = library == nullptr ? nullptr : DDS_String_dup(profile_name);
  DDS_String_free(self->defaultProfileLibrary);
  DDS_String_free(self->defaultProfile);
  // The new pair is stored even if a copy failed. If only the profile's copy failed,
  // defaultProfile is null while the library is set, and resolveProfile then reports a missing
  // profile, just as when no default was set.
  self->defaultProfileLibrary = library;
  self->defaultProfile = profile;
  if (library == nullptr || profile == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_OUT_OF_RESOURCES_s, library == nullptr ? "library name" : "profile name");
    return DDS_RETCODE_OUT_OF_RESOURCES;
  }
  return DDS_RETCODE_OK;
}

DDS_XMLObject *DDS_QosProvider_lookup_libraryI(DDS_QosProvider *self, const char *library_name) {
  DDSLog_precondition(SUB, "DDS_QosProvider_lookup_libraryI", self == (0) || library_name == (0), return nullptr);
  // Going through rootI parses the built-in documents if they are still owed. After it returns
  // non-null, self->root can be read directly, as the next line does.
  if (DDS_QosProvider_rootI(self) == nullptr) return nullptr;
  DDS_XMLObject *library = DDS_XMLObject_lookup(self->root, library_name);
  // Other top-level objects can have the name too, so the tag decides. A match of another kind
  // gives null, the same answer as an unknown name.
  return library != nullptr && DDS_XMLObject_tagIsI(library, "qos_library") ? library : nullptr;
}

DDS_XMLObject *DDS_QosProvider_lookup_objectI(DDS_QosProvider *self, const char *library_name,
                                              const char *object_name) {
  DDSLog_precondition(SUB, "DDS_QosProvider_lookup_objectI",
                      self == (0) || library_name == (0) || object_name == (0), return nullptr);
  // Null means that nothing is loaded, or that the deferred built-in documents failed to parse.
  // Neither case starts a load here; callers that need one call load_profilesI first.
  if (DDS_QosProvider_rootI(self) == nullptr) return nullptr;
  DDS_XMLObject *library = DDS_XMLObject_lookup(self->root, library_name);
  if (library == nullptr) return nullptr;
  // The library's kind selects the tags its members may have, so a "struct" counts only in a type
  // library and a "qos_profile" only in a QoS library.
  const char *const *allowed = nullptr;
  size_t allowedCount = 0;
  if (DDS_XMLObject_tagIsI(library, "type_library") || DDS_XMLObject_tagIsI(library, "types")) {
    allowed = kTypeLibraryMembers;
    allowedCount = sizeof(kTypeLibraryMembers) / sizeof(kTypeLibraryMembers[0]);
  } else if (DDS_XMLObject_tagIsI(library, "qos_library")) {
    allowed = kQosLibraryMembers;
    allowedCount = sizeof(kQosLibraryMembers) / sizeof(kQosLibraryMembers[0]);
  } else {
    // The name belongs to a top-level object that is no library, so nothing in it can be looked
    // up.
    return nullptr;
  }
  DDS_XMLObject *object = DDS_XMLObject_lookup(library, object_name);
  // A child that exists under this name but has a tag outside the list is treated as not found.
  // This protects the callers, which cast the object by its tag.
  return object != nullptr && tagIn(object, allowed, allowedCount) ? object : nullptr;
}

DDS_XMLObject *DDS_QosProvider_get_profile_xml_objectI(DDS_QosProvider *self, const char *library_name,
                                                       const char *profile_name) {
  constexpr const char *METHOD = "DDS_QosProvider_get_profile_xml_objectI";
  DDSLog_precondition(SUB, METHOD, self == (0), return nullptr);
  // Either name, or both, may be null; the defaults then fill them in as for the QoS getters.
  return profileObject(self, METHOD, library_name, profile_name);
}

DDS_XMLObject *DDS_QosProvider_get_default_qos_profileI(DDS_QosProvider *self) {
  DDSLog_precondition(SUB, "DDS_QosProvider_get_default_qos_profileI", self == (0), return nullptr);
  DDS_XMLDds *root = rootRecord(self);
  // The policy can switch off the default marks in the documents, and the tree's record is then
  // not asked. A null root covers both a provider with nothing loaded and one whose built-in
  // documents are still deferred.
  if (root == nullptr || self->profileQos.ignore_is_default_qos) return nullptr;
  return DDS_XMLDds_getDefaultQosObject(root);
}

DDS_ReturnCode_t DDS_QosProvider_get_participant_factory_qos_from_profile(DDS_QosProvider *self,
                                                                          DDS_DomainParticipantFactoryQos *qos,
                                                                          const char *library_name,
                                                                          const char *profile_name) {
  // The operation's own name is passed along so that messages from the shared steps appear in the
  // log under the function the application called. This kind has no topic, hence the null at the
  // end.
  return qosFromProfile<ParticipantFactoryKind>("DDS_QosProvider_get_participant_factory_qos_from_profile", self, qos,
                                                library_name, profile_name, nullptr);
}

DDS_ReturnCode_t DDS_QosProvider_get_participant_qos_from_profile(DDS_QosProvider *self,
                                                                  DDS_DomainParticipantQos *qos,
                                                                  const char *library_name, const char *profile_name) {
  // If the named object is, say, a publisher_qos element, the caller gets the built-in participant
  // default; this is also the kind where making that default can fail.
  return qosFromProfile<ParticipantKind>("DDS_QosProvider_get_participant_qos_from_profile", self, qos, library_name,
                                         profile_name, nullptr);
}

DDS_ReturnCode_t DDS_QosProvider_get_topic_qos_from_profile(DDS_QosProvider *self, DDS_TopicQos *qos,
                                                            const char *library_name, const char *profile_name,
                                                            const char *topic_name) {
  // The topic name reaches the getter only when the object is a profile. It plays no part in
  // finding the object.
  return qosFromProfile<TopicKind>("DDS_QosProvider_get_topic_qos_from_profile", self, qos, library_name,
                                   profile_name, topic_name);
}

DDS_ReturnCode_t DDS_QosProvider_get_publisher_qos_from_profile(DDS_QosProvider *self, DDS_PublisherQos *qos,
                                                                const char *library_name, const char *profile_name) {
  return qosFromProfile<PublisherKind>("DDS_QosProvider_get_publisher_qos_from_profile", self, qos, library_name,
                                       profile_name, nullptr);
}

DDS_ReturnCode_t DDS_QosProvider_get_subscriber_qos_from_profile(DDS_QosProvider *self, DDS_SubscriberQos *qos,
                                                                 const char *library_name, const char *profile_name) {
  return qosFromProfile<SubscriberKind>("DDS_QosProvider_get_subscriber_qos_from_profile", self, qos, library_name,
                                        profile_name, nullptr);
}

// The writer's member resolves the names itself and says "not found" once, with the names after
// the defaults filled them in.
DDS_ReturnCode_t DDS_QosProvider_get_datawriter_qos_from_profile(DDS_QosProvider *self, DDS_DataWriterQos *qos,
                                                                 const char *library_name, const char *profile_name,
                                                                 const char *topic_name) {
  constexpr const char *METHOD = "DDS_QosProvider_get_datawriter_qos_from_profile";
  DDSLog_precondition(SUB, METHOD, self == (0), return DDS_RETCODE_BAD_PARAMETER);
  // These steps repeat those of profileObject without its log call, which is what keeps the
  // message below from appearing twice.
  if (DDS_QosProvider_load_profilesI(self, DDS_BOOLEAN_FALSE) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &kLoadingProfiles);
    return DDS_RETCODE_ERROR;
  }
  const char *library = library_name;
  const char *profile = profile_name;
  // library and profile start as the caller's names and come back as the effective ones. With both
  // null and a default "L::P" that is not in the tree, the message below names 'L::P', where the
  // shared path would add a second message with '(null)::(null)'.
  DDS_XMLObject *object = resolveProfile(self, METHOD, &library, &profile);
  if (object == nullptr) {
    DDSLog_error(SUB, METHOD, &kProfileNotFound_ss, shown(library), shown(profile));
    return DDS_RETCODE_ERROR;
  }
  return copyFromObject<DataWriterKind>(METHOD, object, qos, topic_name);
}

DDS_ReturnCode_t DDS_QosProvider_get_datareader_qos_from_profile(DDS_QosProvider *self, DDS_DataReaderQos *qos,
                                                                 const char *library_name, const char *profile_name,
                                                                 const char *topic_name) {
  // Goes through the shared path, so a failed lookup by known names logs two messages, first with
  // the effective names and then with the ones given.
  return qosFromProfile<DataReaderKind>("DDS_QosProvider_get_datareader_qos_from_profile", self, qos, library_name,
                                        profile_name, topic_name);
}

DDS_DomainParticipantQos *DDS_QosProvider_get_default_participant_qos(DDS_QosProvider *self) {
  DDSLog_precondition(SUB, "DDS_QosProvider_get_default_participant_qos", self == (0), return nullptr);
  // Nothing is loaded by this call, and a deferred parse is not started. Null tells the caller
  // that the documents give no participant default, so it has to use its own.
  if (self->root == nullptr) return nullptr;
  return participantQosOf(DDS_QosProvider_get_default_qos_profileI(self));
}

DDS_DomainParticipantFactoryQos *DDS_QosProvider_get_default_participant_factory_qos(DDS_QosProvider *self,
                                                                                     DDS_Long *set_flags) {
  DDSLog_precondition(SUB, "DDS_QosProvider_get_default_participant_factory_qos", self == (0), return nullptr);
  // The returns with a null root or no marked object leave *set_flags untouched, so a caller that
  // reads the flags has to give them a starting value.
  DDS_XMLDds *root = rootRecord(self);
  if (root == nullptr) return nullptr;
  // An object marked for the factory in particular comes before the general default profile. The
  // policy's ignore_is_default_qos is tested only on the second path, inside
  // get_default_qos_profileI.
  DDS_XMLObject *marked = DDS_XMLDds_getDefaultParticipantFactoryObject(root);
  if (marked == nullptr) marked = DDS_QosProvider_get_default_qos_profileI(self);
  return marked == nullptr ? nullptr : factoryQosOf(marked, set_flags);
}
