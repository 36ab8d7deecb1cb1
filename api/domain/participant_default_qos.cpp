// The default QoS of a participant's contained entities: five values, three of which can instead
// refer to a QoS profile resolved per topic name on every read, and the default library and
// profile names. Every read and write of them holds the participant's defaults mutex; a setter
// builds and checks the new value in a temporary first, so a failure leaves the old one.
#include "api/domain/participant_default_qos.h"

#include <cstring>
#include <mutex>
#include <type_traits>

#include "api/base/api_log.h"
#include "api/domain/domain_log.h"
#include "api/domain/domain_participant.h"
#include "api/domain/participant_factory.h"
#include "api/domain/participant_factory_profiles.h"
#include "api/qos/datareader_qos.h"
#include "api/qos/datawriter_qos.h"
#include "api/qos/publisher_qos.h"
#include "api/qos/subscriber_qos.h"
#include "api/qos/topic_qos.h"
#include "api/xml/xml_profile.h"
#include "api/xml/xml_qos.h"
#include "containers/logger.h"
#include "korvane/dds_domain_participant_factory_profiles.h"
#include "korvane/dds_string.h"
#include "korvane/dds_xml_object.h"

// These five constants serve as markers: setDefault recognizes them by address and then stores the
// built-in defaults instead of their contents. A copy of a marker has another address, so its
// fields are taken literally and checked like any other value.
const DDS_TopicQos DDS_TOPIC_QOS_DEFAULT{};
const DDS_PublisherQos DDS_PUBLISHER_QOS_DEFAULT{};
const DDS_SubscriberQos DDS_SUBSCRIBER_QOS_DEFAULT{};
const DDS_DataWriterQos DDS_DATAWRITER_QOS_DEFAULT{};
const DDS_DataReaderQos DDS_DATAREADER_QOS_DEFAULT{};

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DOMAIN;
constexpr uint32_t M = QEXLog_MODULE_DDS;
constexpr uint32_t GROUP = 0x94;
// Activity entries have a group of their own, as their ids start at 0x00 again and would otherwise
// collide with those of the messages.
constexpr uint32_t CONTEXT_GROUP = 0x95;

// The last number is the id within the group and must stay unique. The suffix _s or _ss tells how
// many string arguments the text takes.
const QEXLogMessage LOG_INCONSISTENT_QOS = {QEXLog_makeId(M, GROUP, 0x00), "ERROR: Inconsistent QoS\n"};
const QEXLogMessage LOG_UNSUPPORTED = {QEXLog_makeId(M, GROUP, 0x01), "unsupported\n"};
const QEXLogMessage LOG_UNSUPPORTED_s = {QEXLog_makeId(M, GROUP, 0x02), "unsupported %s\n"};
const QEXLogMessage LOG_PRECONDITION_s = {QEXLog_makeId(M, GROUP, 0x03), "!precondition: %s\n"};
const QEXLogMessage LOG_GET_s = {QEXLog_makeId(M, GROUP, 0x04), "!get %s\n"};
const QEXLogMessage LOG_ANY_FAILURE_s = {QEXLog_makeId(M, GROUP, 0x05), "!%s\n"};
const QEXLogMessage LOG_NOT_FOUND_s = {QEXLog_makeId(M, GROUP, 0x06), "ERROR: %s not found\n"};
const QEXLogMessage LOG_PROFILE_NOT_FOUND_ss = {QEXLog_makeId(M, GROUP, 0x07), "ERROR: Profile '%s::%s' not found\n"};
const QEXLogMessage LOG_LIBRARY_NOT_FOUND_s = {QEXLog_makeId(M, GROUP, 0x08), "ERROR: Profile library '%s' not found\n"};
const QEXLogMessage LOG_OUT_OF_RESOURCES_s = {QEXLog_makeId(M, GROUP, 0x09), "ERROR: Out of resources for %s\n"};
const QEXLogMessage LOG_MESSAGE_s = {QEXLog_makeId(M, GROUP, 0x0A), "%s\n"};
const QEXLogMessage LOG_RESTORE_FAILURE_s = {QEXLog_makeId(M, GROUP, 0x0B), "ERROR: Failed to restore %s\n"};

// Activity texts end without a newline, unlike the messages above.
const QEXLogMessage ACTIVITY_GET_DEFAULT_QOS_s = {QEXLog_makeId(M, CONTEXT_GROUP, 0x00), "GET_DEFAULT_QOS %s"};
const QEXLogMessage ACTIVITY_SET_DEFAULT_QOS_s = {QEXLog_makeId(M, CONTEXT_GROUP, 0x01), "SET_DEFAULT_QOS %s"};

// One kind of contained entity: its stored value, copy, checks and, for topic, writer and reader,
// its profile reference.
template <typename Qos>
struct Kind;

// The generic template is only declared, so using the functions below with another QoS type does
// not compile. The accessors return references into the participant, through which the same
// template code reads and assigns the fields; the caller must hold the defaults mutex while it
// uses them.
template <>
struct Kind<DDS_TopicQos> {
  // Passed with kWord to the log's activity entry. Each of the five kinds has its own number.
  static constexpr DDS_Long kCode = 4;
  static constexpr const char *kWord = "Topic";
  // Selects, through if constexpr, the code that touches fromProfile, library, profile and
  // resolve. Kinds where it is false do not have these members, so such code must stay behind the
  // condition.
  static constexpr bool kHasProfileMode = true;
  // Logged when the profile flag is set but one of the two names is missing.
  static constexpr const char *kPrecondition =
      "self->_defaultTopicQosLibrary == ((void *)0) || self->_defaultTopicQosProfile == ((void *)0)";
  static constexpr const char *kResolveText = "topic qos from profile with topic name";
  // Meant for comparing addresses; the contents behind the pointer are not what gets stored.
  static const DDS_TopicQos *marker() { return &DDS_TOPIC_QOS_DEFAULT; }
  static DDS_TopicQos &stored(DDS_DomainParticipant *p) { return p->_defaultTopicQos; }
  static DDS_Long &fromProfile(DDS_DomainParticipant *p) { return p->_defaultTopicQosFromProfile; }
  static char *&library(DDS_DomainParticipant *p) { return p->_defaultTopicQosLibrary; }
  static char *&profile(DDS_DomainParticipant *p) { return p->_defaultTopicQosProfile; }
  static void initialize(DDS_TopicQos *q) { DDS_TopicQos_initialize(q); }
  static void finalize(DDS_TopicQos *q) { DDS_TopicQos_finalize(q); }
  // Supplies the values that take the place of the marker.
  static void fillDefaults(DDS_TopicQos *q) { DDS_TopicQos_get_defaultI(q); }
  static DDS_ReturnCode_t copy(DDS_TopicQos *out, const DDS_TopicQos *in) { return DDS_TopicQos_copy(out, in); }
  static bool consistent(const DDS_TopicQos *q, const DDS_DomainParticipant *p) {
    return DDS_TopicQos_is_consistentI(q, p);
  }
  // Topics have no extra restriction. The function exists so that setDefault can call the same
  // step for each kind.
  static DDS_ReturnCode_t supported(const char *, const DDS_TopicQos *) { return DDS_RETCODE_OK; }
  // Must be called without the defaults mutex, because the resolver takes the factory's mutex,
  // which comes first in the lock order.
  static DDS_ReturnCode_t resolve(DDS_DomainParticipantFactory *f, DDS_TopicQos *q, const char *lib,
                                  const char *prof, const char *topic) {
    return DDS_DomainParticipantFactory_get_topic_qos_from_profile_w_topic_name(f, q, lib, prof, topic);
  }
};

// Same shape as the topic's entry, but with a real support check.
template <>
struct Kind<DDS_DataWriterQos> {
  static constexpr DDS_Long kCode = 6;
  static constexpr const char *kWord = "Writer";
  static constexpr bool kHasProfileMode = true;
  static constexpr const char *kPrecondition =
      "self->_defaultDataWriterQosLibrary == ((void *)0) || self->_defaultDataWriterQosProfile == ((void *)0)";
  static constexpr const char *kResolveText = "datawriter qos from profile with topic name";
  static const DDS_DataWriterQos *marker() { return &DDS_DATAWRITER_QOS_DEFAULT; }
  static DDS_DataWriterQos &stored(DDS_DomainParticipant *p) { return p->_defaultDataWriterQos; }
  static DDS_Long &fromProfile(DDS_DomainParticipant *p) { return p->_defaultDataWriterQosFromProfile; }
  static char *&library(DDS_DomainParticipant *p) { return p->_defaultDataWriterQosLibrary; }
  static char *&profile(DDS_DomainParticipant *p) { return p->_defaultDataWriterQosProfile; }
  static void initialize(DDS_DataWriterQos *q) { DDS_DataWriterQos_initialize(q); }
  static void finalize(DDS_DataWriterQos *q) { DDS_DataWriterQos_finalize(q); }
  static void fillDefaults(DDS_DataWriterQos *q) { DDS_DataWriterQos_get_defaultI(q); }
  static DDS_ReturnCode_t copy(DDS_DataWriterQos *out, const DDS_DataWriterQos *in) {
    return DDS_DataWriterQos_copy(out, in);
  }
  static bool consistent(const DDS_DataWriterQos *q, const DDS_DomainParticipant *p) {
    return DDS_DataWriterQos_is_consistentI(q, p, nullptr);
  }
  // Runs after the consistency check and answers with a code of its own, UNSUPPORTED. It logs the
  // reason itself, so setDefault passes the code on without another message.
  static DDS_ReturnCode_t supported(const char *method, const DDS_DataWriterQos *q) {
    if (!DDS_DataWriterQos_is_supportedI(q)) {
      DDSLog_error(SUB, method, &LOG_UNSUPPORTED);
      return DDS_RETCODE_UNSUPPORTED;
    }
    return DDS_RETCODE_OK;
  }
  static DDS_ReturnCode_t resolve(DDS_DomainParticipantFactory *f, DDS_DataWriterQos *q, const char *lib,
                                  const char *prof, const char *topic) {
    return DDS_DomainParticipantFactory_get_datawriter_qos_from_profile_w_topic_name(f, q, lib, prof, topic);
  }
};

// Same shape as the topic's entry, again without a support restriction.
template <>
struct Kind<DDS_DataReaderQos> {
  static constexpr DDS_Long kCode = 5;
  static constexpr const char *kWord = "Reader";
  static constexpr bool kHasProfileMode = true;
  static constexpr const char *kPrecondition =
      "self->_defaultDataReaderQosLibrary == ((void *)0) || self->_defaultDataReaderQosProfile == ((void *)0)";
  static constexpr const char *kResolveText = "datareader qos from profile with topic name";
  static const DDS_DataReaderQos *marker() { return &DDS_DATAREADER_QOS_DEFAULT; }
  static DDS_DataReaderQos &stored(DDS_DomainParticipant *p) { return p->_defaultDataReaderQos; }
  static DDS_Long &fromProfile(DDS_DomainParticipant *p) { return p->_defaultDataReaderQosFromProfile; }
  static char *&library(DDS_DomainParticipant *p) { return p->_defaultDataReaderQosLibrary; }
  static char *&profile(DDS_DomainParticipant *p) { return p->_defaultDataReaderQosProfile; }
  static void initialize(DDS_DataReaderQos *q) { DDS_DataReaderQos_initialize(q); }
  static void finalize(DDS_DataReaderQos *q) { DDS_DataReaderQos_finalize(q); }
  static void fillDefaults(DDS_DataReaderQos *q) { DDS_DataReaderQos_get_defaultI(q); }
  static DDS_ReturnCode_t copy(DDS_DataReaderQos *out, const DDS_DataReaderQos *in) {
    return DDS_DataReaderQos_copy(out, in);
  }
  static bool consistent(const DDS_DataReaderQos *q, const DDS_DomainParticipant *p) {
    return DDS_DataReaderQos_is_consistentI(q, p);
  }
  static DDS_ReturnCode_t supported(const char *, const DDS_DataReaderQos *) { return DDS_RETCODE_OK; }
  static DDS_ReturnCode_t resolve(DDS_DomainParticipantFactory *f, DDS_DataReaderQos *q, const char *lib,
                                  const char *prof, const char *topic) {
    return DDS_DomainParticipantFactory_get_datareader_qos_from_profile_w_topic_name(f, q, lib, prof, topic);
  }
};

// There is no profile reference for this kind: setting it from a profile copies the values at that
// moment, so the stored default does not follow the profile afterwards.
template <>
struct Kind<DDS_PublisherQos> {
  static constexpr DDS_Long kCode = 2;
  static constexpr const char *kWord = "Pub";
  static constexpr bool kHasProfileMode = false;
  static const DDS_PublisherQos *marker() { return &DDS_PUBLISHER_QOS_DEFAULT; }
  static DDS_PublisherQos &stored(DDS_DomainParticipant *p) { return p->_defaultPublisherQos; }
  static void initialize(DDS_PublisherQos *q) { DDS_PublisherQos_initialize(q); }
  static void finalize(DDS_PublisherQos *q) { DDS_PublisherQos_finalize(q); }
  static void fillDefaults(DDS_PublisherQos *q) { DDS_PublisherQos_get_defaultI(q); }
  static DDS_ReturnCode_t copy(DDS_PublisherQos *out, const DDS_PublisherQos *in) {
    return DDS_PublisherQos_copy(out, in);
  }
  static bool consistent(const DDS_PublisherQos *q, const DDS_DomainParticipant *p) {
    return DDS_PublisherQos_is_consistentI(q, p);
  }
  static DDS_ReturnCode_t supported(const char *method, const DDS_PublisherQos *q) {
    // The blocking kind matters only while asynchronous batching is on. With
    // disable_asynchronous_batch set, any kind passes; with it clear, only the semaphore kind does
    // and another one gives UNSUPPORTED.
    if (!q->asynchronous_publisher.disable_asynchronous_batch &&
        q->asynchronous_publisher.asynchronous_batch_blocking_kind != DDS_SEMAPHORE_BLOCKING_KIND) {
      DDSLog_error(SUB, method, &LOG_UNSUPPORTED_s, "batch blocking kind");
      return DDS_RETCODE_UNSUPPORTED;
    }
    return DDS_RETCODE_OK;
  }
};

// Like the publisher's entry it holds a plain value without a profile reference, but nothing is
// unsupported.
template <>
struct Kind<DDS_SubscriberQos> {
  static constexpr DDS_Long kCode = 3;
  static constexpr const char *kWord = "Sub";
  static constexpr bool kHasProfileMode = false;
  static const DDS_SubscriberQos *marker() { return &DDS_SUBSCRIBER_QOS_DEFAULT; }
  static DDS_SubscriberQos &stored(DDS_DomainParticipant *p) { return p->_defaultSubscriberQos; }
  static void initialize(DDS_SubscriberQos *q) { DDS_SubscriberQos_initialize(q); }
  static void finalize(DDS_SubscriberQos *q) { DDS_SubscriberQos_finalize(q); }
  static void fillDefaults(DDS_SubscriberQos *q) { DDS_SubscriberQos_get_defaultI(q); }
  static DDS_ReturnCode_t copy(DDS_SubscriberQos *out, const DDS_SubscriberQos *in) {
    return DDS_SubscriberQos_copy(out, in);
  }
  static bool consistent(const DDS_SubscriberQos *q, const DDS_DomainParticipant *p) {
    return DDS_SubscriberQos_is_consistentI(q, p);
  }
  static DDS_ReturnCode_t supported(const char *, const DDS_SubscriberQos *) { return DDS_RETCODE_OK; }
};

// A QoS of the kind that lives for the scope: initialized on construction, finalized at the end.
template <typename Qos>
struct LocalQos {
  Qos value;
  // Gives the copy and default functions an initialized value to write into, and the destructor
  // releases it on each early return.
  LocalQos() { Kind<Qos>::initialize(&value); }
  ~LocalQos() { Kind<Qos>::finalize(&value); }
  // Not copyable: a memberwise copy could make two objects finalize the same memory.
  LocalQos(const LocalQos &) = delete;
  LocalQos &operator=(const LocalQos &) = delete;
};

// The participant's log context and one activity entry, left again at the end of the scope.
class ActivityScope {
 public:
  ActivityScope(DDS_DomainParticipant *self, const QEXLogMessage *activity, DDS_Long code, const char *word)
      : activity_(activity) {
    // self may be null here, because setDefault opens the scope before it checks its parameters,
    // so that the parameter error is logged within the activity. The context is then null as well.
    context_ = self != nullptr ? DDS_DomainParticipant_enter_contextI(self, nullptr) : nullptr;
    ADVLOGContext_enter(context_, activity_, code, word);
  }
  ~ActivityScope() {
    // Undone in the reverse order of the constructor: first the activity entry, then the
    // participant's context.
    ADVLOGContext_leave(context_, activity_);
    DDS_DomainParticipant_leave_contextI(context_);
  }
  ActivityScope(const ActivityScope &) = delete;
  ActivityScope &operator=(const ActivityScope &) = delete;

 private:
  const QEXLogMessage *activity_;
  REDAWorker *context_;
};

// An owned copy of a string (null for null); freed at the end of the scope.
class OwnedString {
 public:
  OwnedString() = default;
  ~OwnedString() { DDS_String_free(value_); }
  // Not copyable, since two owners would free the same string.
  OwnedString(const OwnedString &) = delete;
  OwnedString &operator=(const OwnedString &) = delete;
  // False when a non-null source could not be copied.
  bool assign(const char *source) {
    // The old string is freed before the source is read, so the source must not be the string held
    // here.
    DDS_String_free(value_);
    value_ = source != nullptr ? DDS_String_dup(source) : nullptr;
    // A null source is a success that leaves null, so null from get() alone does not tell a failed
    // copy.
    return source == nullptr || value_ != nullptr;
  }
  const char *get() const { return value_; }

 private:
  char *value_{};
};

// Takes the pointer by reference so that it can be reset: a null field means "not set" to the
// getters, and freeing it again does no harm.
void freeString(char *&field) {
  DDS_String_free(field);
  field = nullptr;
}

// Stores in under the defaults mutex. The caller's value has been copied into in and checked, so
// only the copy into the stored value can fail; it is undone from a copy of the old value taken
// beforehand, so a failure leaves the old default.
template <typename Qos>
DDS_ReturnCode_t storeValue(const char *method, DDS_DomainParticipant *self, const Qos *in) {
  using K = Kind<Qos>;
  // Declared before the guard and therefore destroyed after it: the old value is finalized when
  // the mutex has been given back.
  LocalQos<Qos> old;
  std::lock_guard<std::mutex> guard(self->_defaultsMutex);
  // If this copy fails, nothing has been changed yet and no undo is needed.
  DDS_ReturnCode_t rc = K::copy(&old.value, &K::stored(self));
  if (rc != DDS_RETCODE_OK) {
    DDSLog_error(SUB, method, &LOG_OUT_OF_RESOURCES_s, "default QoS");
    return rc;
  }
  rc = K::copy(&K::stored(self), in);
  // A failed copy may have written part of the stored value, so the whole old value is copied
  // back. The code returned is that of the first failure, even when the restoring fails too.
  if (rc != DDS_RETCODE_OK) {
    DDSLog_error(SUB, method, &LOG_OUT_OF_RESOURCES_s, "default QoS");
    if (K::copy(&K::stored(self), &old.value) != DDS_RETCODE_OK) {
      DDSLog_error(SUB, method, &LOG_RESTORE_FAILURE_s, "default QoS");
    }
    return rc;
  }
  // A plain value replaces a profile reference. The two names stay allocated but are not used
  // while the flag is 0; the next setReference or the final clean-up frees them.
  if constexpr (K::kHasProfileMode) {
    K::fromProfile(self) = 0;
  }
  return DDS_RETCODE_OK;
}

template <typename Qos>
DDS_ReturnCode_t setDefault(const char *method, DDS_DomainParticipant *self, const Qos *qos) {
  using K = Kind<Qos>;
  ActivityScope activity(self, &ACTIVITY_SET_DEFAULT_QOS_s, K::kCode, K::kWord);
  DDSLog_checkParameter(SUB, method, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, method, qos == nullptr, "qos", return DDS_RETCODE_BAD_PARAMETER);
  // The checks work on this copy, so what has been checked is exactly what gets stored, whatever
  // happens to the caller's object meanwhile.
  LocalQos<Qos> candidate;
  // Compares addresses, not contents. Equal values in another object take the copying branch.
  if (qos == K::marker()) {
    K::fillDefaults(&candidate.value);
  } else {
    const DDS_ReturnCode_t rc = K::copy(&candidate.value, qos);
    if (rc != DDS_RETCODE_OK) {
      DDSLog_error(SUB, method, &LOG_OUT_OF_RESOURCES_s, "qos");
      return rc;
    }
  }
  // Copying and checking happen before storeValue takes the defaults mutex, so readers are held up
  // only for the final copies.
  if (!K::consistent(&candidate.value, self)) {
    DDSLog_error(SUB, method, &LOG_INCONSISTENT_QOS);
    return DDS_RETCODE_INCONSISTENT_POLICY;
  }
  const DDS_ReturnCode_t rc = K::supported(method, &candidate.value);
  if (rc != DDS_RETCODE_OK) {
    return rc;
  }
  return storeValue(method, self, &candidate.value);
}

template <typename Qos>
DDS_ReturnCode_t getDefault(const char *method, DDS_DomainParticipant *self, Qos *qos, const char *topic_name) {
  using K = Kind<Qos>;
  DDSLog_checkParameter(SUB, method, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, method, qos == nullptr, "qos", return DDS_RETCODE_BAD_PARAMETER);
  // Declared outside the locked block, since the names are needed after the mutex has been
  // released.
  OwnedString library;
  OwnedString profile;
  {
    // The lock lasts to the end of this block: over the whole copy in value mode, but only over
    // copying the two names in profile mode.
    std::unique_lock<std::mutex> guard(self->_defaultsMutex);
    // Stays false for publisher and subscriber, so they always return from the value branch.
    bool profileMode = false;
    if constexpr (K::kHasProfileMode) {
      profileMode = K::fromProfile(self) != 0;
    }
    if (!profileMode) {
      ActivityScope activity(self, &ACTIVITY_GET_DEFAULT_QOS_s, K::kCode, K::kWord);
      // Copied while the mutex is held, so a setter cannot change the value halfway. The topic
      // name plays no part in this mode.
      return K::copy(qos, &K::stored(self));
    }
    if constexpr (K::kHasProfileMode) {
      // setReference stores both names before it sets the flag, all under the mutex, so a missing
      // name means that the names were freed while the flag was left set.
      if (K::library(self) == nullptr || K::profile(self) == nullptr) {
        DDSLog_error(SUB, method, &LOG_PRECONDITION_s, K::kPrecondition);
        return DDS_RETCODE_ERROR;
      }
      // The resolver takes the factory's mutex, which the profile setters hold around this one:
      // it is called with copies of the names, the defaults mutex given back.
      if (!library.assign(K::library(self)) || !profile.assign(K::profile(self))) {
        DDSLog_error(SUB, method, &LOG_OUT_OF_RESOURCES_s, "profile name");
        return DDS_RETCODE_OUT_OF_RESOURCES;
      }
    }
  }
  if constexpr (K::kHasProfileMode) {
    // Another thread may replace the reference between the unlock and this call. The result then
    // belongs to the names read above, which are private copies and stay valid.
    const DDS_ReturnCode_t rc = K::resolve(DDS_DomainParticipant_get_participant_factoryI(self), qos, library.get(),
                                           profile.get(), topic_name);
    if (rc != DDS_RETCODE_OK) {
      DDSLog_error(SUB, method, &LOG_GET_s, K::kResolveText);
      return rc;
    }
  }
  // Reached only after a profile has been resolved; value mode has returned inside the block
  // above.
  return DDS_RETCODE_OK;
}

// The factory's mutex for the scope of a profile operation.
class FactoryLock {
 public:
  // Lock order: the factory's mutex first, then the participant's defaults mutex. Code that holds
  // the defaults mutex must therefore not create one of these.
  FactoryLock(DDS_DomainParticipant *self, const char *method, const char *unlockText)
      : method_(method), unlockText_(unlockText), factory_(DDS_DomainParticipant_get_participant_factoryI(self)) {
    // A constructor cannot return a code, so the result is kept and each user must ask ok() before
    // it relies on the lock.
    locked_ = DDS_DomainParticipantFactory_lockI(factory_) == DDS_RETCODE_OK;
    if (!locked_) {
      DDSLog_error(SUB, method_, &LOG_ANY_FAILURE_s, "lock factory");
    }
  }
  ~FactoryLock() {
    // Unlocks only what was really locked. A failure is only logged, as the operation's result is
    // already settled when the scope ends.
    if (locked_ && DDS_DomainParticipantFactory_unlockI(factory_) != DDS_RETCODE_OK) {
      DDSLog_error(SUB, method_, &LOG_ANY_FAILURE_s, unlockText_);
    }
  }
  // Not copyable: a second object would unlock the factory's mutex twice.
  FactoryLock(const FactoryLock &) = delete;
  FactoryLock &operator=(const FactoryLock &) = delete;
  bool ok() const { return locked_; }
  DDS_DomainParticipantFactory *factory() const { return factory_; }

 private:
  const char *method_;
  const char *unlockText_;
  DDS_DomainParticipantFactory *factory_;
  bool locked_{};
};

// Steps shared by the profile setters, under the factory's mutex: the names the caller gives or
// the participant's defaults, and the object they name. Null after the message when there is none.
DDS_XMLObject *findProfileObject(const char *method, DDS_DomainParticipant *self, DDS_DomainParticipantFactory *factory,
                                 const char **library_name, const char **profile_name) {
  // Without a profile name the caller's library is dropped as well, since the default profile
  // comes as a pair. For example, library "A" with a null profile and a default profile "B::P"
  // looks up "B::P", not "A::P".
  if (*profile_name == nullptr) {
    *profile_name = DDS_DomainParticipant_get_default_profile(self);
    *library_name = DDS_DomainParticipant_get_default_profile_library(self);
    if (*profile_name == nullptr) {
      DDSLog_error(SUB, method, &LOG_NOT_FOUND_s, "profile");
      return nullptr;
    }
  }
  // Reached with a profile given without its library, or with a default profile for which no
  // library is known. Only the library is then filled in.
  if (*library_name == nullptr) {
    *library_name = DDS_DomainParticipant_get_default_library(self);
    if (*library_name == nullptr) {
      DDSLog_error(SUB, method, &LOG_NOT_FOUND_s, "library");
      return nullptr;
    }
  }
  // The resolved names go back to the caller through the two pointers. They may be the
  // participant's own strings; the setters that replace these also hold the factory's mutex, so
  // they stay in place as long as the caller keeps that lock.
  DDS_XMLObject *object = DDS_DomainParticipantFactory_lookup_objectI(factory, *library_name, *profile_name);
  if (object == nullptr) {
    DDSLog_error(SUB, method, &LOG_PROFILE_NOT_FOUND_ss, *library_name, *profile_name);
  }
  return object;
}

template <typename Qos>
DDS_ReturnCode_t setReference(const char *method, DDS_DomainParticipant *self, const char *library_name,
                              const char *profile_name) {
  using K = Kind<Qos>;
  DDSLog_checkParameter(SUB, method, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  // Held to the end of the function, so the object found cannot be swapped against the reference
  // by another profile setter in between.
  FactoryLock lock(self, method, "unlock factory");
  if (!lock.ok()) {
    return DDS_RETCODE_ERROR;
  }
  // Only checks that the object exists. The reference keeps the names, and getDefault resolves
  // them anew on each read.
  if (findProfileObject(method, self, lock.factory(), &library_name, &profile_name) == nullptr) {
    return DDS_RETCODE_ERROR;
  }
  // The names may be the participant's own strings: both are copied before anything is freed.
  char *newLibrary = DDS_String_dup(library_name);
  // Tried only when the first copy was made, so a null newProfile covers both failures; the
  // message tells them apart by newLibrary.
  char *newProfile = newLibrary != nullptr ? DDS_String_dup(profile_name) : nullptr;
  if (newProfile == nullptr) {
    DDSLog_error(SUB, method, &LOG_OUT_OF_RESOURCES_s, newLibrary == nullptr ? "library name" : "profile name");
    DDS_String_free(newLibrary);
    return DDS_RETCODE_OUT_OF_RESOURCES;
  }
  // Taken only for the exchange. Nothing after this point can fail, so readers see either the old
  // reference or the complete new one.
  std::lock_guard<std::mutex> guard(self->_defaultsMutex);
  DDS_String_free(K::library(self));
  K::library(self) = newLibrary;
  DDS_String_free(K::profile(self));
  K::profile(self) = newProfile;
  // Set last, with both names in place. The stored value is left as it is, but getDefault no
  // longer reads it.
  K::fromProfile(self) = 1;
  return DDS_RETCODE_OK;
}

// Finds the publisher or subscriber value inside an XML object. Null means either that the object
// is of another kind or that its getter had nothing to give; setGroupFromProfile tells the two
// apart by the tag.
template <typename Qos>
Qos *groupQosOf(DDS_XMLObject *object, const char *elementTag);

template <>
DDS_PublisherQos *groupQosOf<DDS_PublisherQos>(DDS_XMLObject *object, const char *) {
  // The tag decides which cast is valid, so it must be checked before the object is reinterpreted.
  // It may be null, which strcmp does not accept.
  const char *tag = DDS_XMLObject_get_tag_name(object);
  if (tag != nullptr && std::strcmp(tag, "qos_profile") == 0) {
    // Needed for the call only; whether the profile fell back on a default makes no difference
    // here.
    DDS_Boolean isDefault = DDS_BOOLEAN_FALSE;
    return DDS_XMLQosProfile_get_publisher_dds_qos_no_topicI(reinterpret_cast<DDS_XMLQosProfile *>(object),
                                                             &isDefault);
  }
  if (tag != nullptr && std::strcmp(tag, "publisher_qos") == 0) {
    return DDS_XMLPublisherQos_get_dds_qos(reinterpret_cast<DDS_XMLQos *>(object));
  }
  return nullptr;
}

// Mirrors the publisher's version with the "subscriber_qos" tag. The pointer returned is only read
// by the caller, not freed.
template <>
DDS_SubscriberQos *groupQosOf<DDS_SubscriberQos>(DDS_XMLObject *object, const char *) {
  const char *tag = DDS_XMLObject_get_tag_name(object);
  if (tag != nullptr && std::strcmp(tag, "qos_profile") == 0) {
    DDS_Boolean isDefault = DDS_BOOLEAN_FALSE;
    return DDS_XMLQosProfile_get_subscriber_dds_qos_no_topicI(reinterpret_cast<DDS_XMLQosProfile *>(object),
                                                              &isDefault);
  }
  if (tag != nullptr && std::strcmp(tag, "subscriber_qos") == 0) {
    return DDS_XMLSubscriberQos_get_dds_qos(reinterpret_cast<DDS_XMLQos *>(object));
  }
  return nullptr;
}

template <typename Qos>
DDS_ReturnCode_t setGroupFromProfile(const char *method, DDS_DomainParticipant *self, const char *library_name,
                                     const char *profile_name, const char *setText) {
  using K = Kind<Qos>;
  DDSLog_checkParameter(SUB, method, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  // Kept until the value has been stored, because qos may point into the XML object that was
  // looked up under this lock.
  FactoryLock lock(self, method, "unlock factory");
  if (!lock.ok()) {
    return DDS_RETCODE_ERROR;
  }
  DDS_XMLObject *object = findProfileObject(method, self, lock.factory(), &library_name, &profile_name);
  if (object == nullptr) {
    return DDS_RETCODE_ERROR;
  }
  // Declared at function level because qos may point to it until the setter has returned.
  LocalQos<Qos> defaults;
  const Qos *qos = groupQosOf<Qos>(object, nullptr);
  // A null value has two causes. If the tag is one that groupQosOf handles, its getter failed and
  // that is an error. With another tag, such as "topic_qos", the object exists but says nothing
  // about this kind, so the built-in defaults are stored and the call succeeds.
  if (qos == nullptr) {
    const char *tag = DDS_XMLObject_get_tag_name(object);
    const char *elementTag = std::is_same_v<Qos, DDS_PublisherQos> ? "publisher_qos" : "subscriber_qos";
    const bool known =
        tag != nullptr && (std::strcmp(tag, "qos_profile") == 0 || std::strcmp(tag, elementTag) == 0);
    if (known) {
      DDSLog_error(SUB, method, &LOG_MESSAGE_s, "unexpected error");
      return DDS_RETCODE_ERROR;
    }
    K::fillDefaults(&defaults.value);
    qos = &defaults.value;
  }
  DDS_ReturnCode_t rc;
  // Goes through the public setter, so a value from a profile gets the same copy, consistency
  // check and support check as one from the application. The setter takes the defaults mutex
  // inside the factory's, which is the permitted order.
  if constexpr (std::is_same_v<Qos, DDS_PublisherQos>) {
    rc = DDS_DomainParticipant_set_default_publisher_qos(self, qos);
  } else {
    rc = DDS_DomainParticipant_set_default_subscriber_qos(self, qos);
  }
  if (rc != DDS_RETCODE_OK) {
    // The setter has already logged the cause; this adds which profile operation it spoiled.
    DDSLog_error(SUB, method, &LOG_ANY_FAILURE_s, setText);
  }
  return rc;
}

template <typename Qos>
DDS_ReturnCode_t profileInfo(DDS_DomainParticipant *self, DDS_Long *from_profile, char **library, char **profile) {
  using K = Kind<Qos>;
  static const char *const METHOD = "DDS_DomainParticipant_get_default_qos_profile_infoI";
  // Held over both copies, so the flag and the two names belong to the same reference. self is not
  // checked here and must not be null.
  std::lock_guard<std::mutex> guard(self->_defaultsMutex);
  *from_profile = K::fromProfile(self);
  // Whatever the caller's pointers hold is freed first, so on entry each must be null or an owned
  // string, not uninitialized.
  freeString(*library);
  freeString(*profile);
  // Names left over from an earlier reference are not reported in value mode: both results are
  // null then.
  if (K::fromProfile(self) == 0) {
    return DDS_RETCODE_OK;
  }
  *library = K::library(self) != nullptr ? DDS_String_dup(K::library(self)) : nullptr;
  // A null copy is a failure only when there was something to copy.
  if (K::library(self) != nullptr && *library == nullptr) {
    DDSLog_error(SUB, METHOD, &LOG_OUT_OF_RESOURCES_s, "library name");
    return DDS_RETCODE_OUT_OF_RESOURCES;
  }
  *profile = K::profile(self) != nullptr ? DDS_String_dup(K::profile(self)) : nullptr;
  // The library copied just before stays in the caller's pointer on this failure, and the caller
  // has to free it as after a success.
  if (K::profile(self) != nullptr && *profile == nullptr) {
    DDSLog_error(SUB, METHOD, &LOG_OUT_OF_RESOURCES_s, "profile name");
    return DDS_RETCODE_OUT_OF_RESOURCES;
  }
  return DDS_RETCODE_OK;
}

}  // namespace

DDS_ReturnCode_t DDS_DomainParticipant_get_default_topic_qos(DDS_DomainParticipant *self, DDS_TopicQos *qos) {
  // A null topic name goes on to the resolver when the default is a profile reference; with a
  // stored value it makes no difference.
  return DDS_DomainParticipant_get_default_topic_qos_w_topic_name(self, qos, nullptr);
}

DDS_ReturnCode_t DDS_DomainParticipant_get_default_topic_qos_w_topic_name(DDS_DomainParticipant *self,
                                                                          DDS_TopicQos *qos, const char *topic_name) {
  // The kind follows from the type of qos, so the shared template needs no explicit argument here.
  return getDefault("DDS_DomainParticipant_get_default_topic_qos_w_topic_name", self, qos, topic_name);
}

DDS_ReturnCode_t DDS_DomainParticipant_get_default_datawriter_qos(DDS_DomainParticipant *self,
                                                                  DDS_DataWriterQos *qos) {
  // Same route as the topic's getter, with a null topic name.
  return DDS_DomainParticipant_get_default_datawriter_qos_w_topic_name(self, qos, nullptr);
}

DDS_ReturnCode_t DDS_DomainParticipant_get_default_datawriter_qos_w_topic_name(DDS_DomainParticipant *self,
                                                                               DDS_DataWriterQos *qos,
                                                                               const char *topic_name) {
  // With a profile reference, two topic names can give different results, as the profile is
  // resolved for the name on each call.
  return getDefault("DDS_DomainParticipant_get_default_datawriter_qos_w_topic_name", self, qos, topic_name);
}

DDS_ReturnCode_t DDS_DomainParticipant_get_default_datareader_qos(DDS_DomainParticipant *self,
                                                                  DDS_DataReaderQos *qos) {
  // Same route as the topic's getter, with a null topic name.
  return DDS_DomainParticipant_get_default_datareader_qos_w_topic_name(self, qos, nullptr);
}

DDS_ReturnCode_t DDS_DomainParticipant_get_default_datareader_qos_w_topic_name(DDS_DomainParticipant *self,
                                                                               DDS_DataReaderQos *qos,
                                                                               const char *topic_name) {
  return getDefault("DDS_DomainParticipant_get_default_datareader_qos_w_topic_name", self, qos, topic_name);
}

DDS_ReturnCode_t DDS_DomainParticipant_get_default_publisher_qos(DDS_DomainParticipant *self, DDS_PublisherQos *qos) {
  // The null topic name is never used: this kind has no profile mode and returns its stored value.
  return getDefault("DDS_DomainParticipant_get_default_publisher_qos", self, qos, nullptr);
}

DDS_ReturnCode_t DDS_DomainParticipant_get_default_subscriber_qos(DDS_DomainParticipant *self,
                                                                  DDS_SubscriberQos *qos) {
  // As for the publisher, the topic name has no effect.
  return getDefault("DDS_DomainParticipant_get_default_subscriber_qos", self, qos, nullptr);
}

DDS_ReturnCode_t DDS_DomainParticipant_set_default_topic_qos(DDS_DomainParticipant *self, const DDS_TopicQos *qos) {
  // Also ends a profile reference. After a call with the _with_profile setter, passing
  // DDS_TOPIC_QOS_DEFAULT here stores the built-in defaults and clears the flag.
  return setDefault("DDS_DomainParticipant_set_default_topic_qos", self, qos);
}

DDS_ReturnCode_t DDS_DomainParticipant_set_default_publisher_qos(DDS_DomainParticipant *self,
                                                                 const DDS_PublisherQos *qos) {
  // setGroupFromProfile also calls this while it holds the factory's mutex, so locks added here
  // must come after that one in the order.
  return setDefault("DDS_DomainParticipant_set_default_publisher_qos", self, qos);
}

DDS_ReturnCode_t DDS_DomainParticipant_set_default_subscriber_qos(DDS_DomainParticipant *self,
                                                                  const DDS_SubscriberQos *qos) {
  // Called by setGroupFromProfile under the factory's mutex too, with the same rule for locks.
  return setDefault("DDS_DomainParticipant_set_default_subscriber_qos", self, qos);
}

DDS_ReturnCode_t DDS_DomainParticipant_set_default_datawriter_qos(DDS_DomainParticipant *self,
                                                                  const DDS_DataWriterQos *qos) {
  // The one profile-capable kind whose value can also be refused as UNSUPPORTED.
  return setDefault("DDS_DomainParticipant_set_default_datawriter_qos", self, qos);
}

DDS_ReturnCode_t DDS_DomainParticipant_set_default_datareader_qos(DDS_DomainParticipant *self,
                                                                  const DDS_DataReaderQos *qos) {
  // Clears a profile reference set earlier, as for topics and writers.
  return setDefault("DDS_DomainParticipant_set_default_datareader_qos", self, qos);
}

DDS_ReturnCode_t DDS_DomainParticipant_set_default_topic_qos_with_profile(DDS_DomainParticipant *self,
                                                                          const char *library_name,
                                                                          const char *profile_name) {
  // The QoS type is named because no parameter carries it. Both names may be null; they are then
  // filled in from the defaults.
  return setReference<DDS_TopicQos>("DDS_DomainParticipant_set_default_topic_qos_with_profile", self, library_name,
                                    profile_name);
}

DDS_ReturnCode_t DDS_DomainParticipant_set_default_datawriter_qos_with_profile(DDS_DomainParticipant *self,
                                                                               const char *library_name,
                                                                               const char *profile_name) {
  // Stores a reference, so the support and consistency checks of the plain setter are not run
  // here.
  return setReference<DDS_DataWriterQos>("DDS_DomainParticipant_set_default_datawriter_qos_with_profile", self,
                                         library_name, profile_name);
}

DDS_ReturnCode_t DDS_DomainParticipant_set_default_datareader_qos_with_profile(DDS_DomainParticipant *self,
                                                                               const char *library_name,
                                                                               const char *profile_name) {
  // Stores a reference as for topics and writers; a read with a topic name resolves it later.
  return setReference<DDS_DataReaderQos>("DDS_DomainParticipant_set_default_datareader_qos_with_profile", self,
                                         library_name, profile_name);
}

DDS_ReturnCode_t DDS_DomainParticipant_set_default_publisher_qos_with_profile(DDS_DomainParticipant *self,
                                                                              const char *library_name,
                                                                              const char *profile_name) {
  // Unlike the three setters above it stores the values found now, not a reference.
  return setGroupFromProfile<DDS_PublisherQos>("DDS_DomainParticipant_set_default_publisher_qos_with_profile", self,
                                               library_name, profile_name, "set default publisher qos");
}

DDS_ReturnCode_t DDS_DomainParticipant_set_default_subscriber_qos_with_profile(DDS_DomainParticipant *self,
                                                                               const char *library_name,
                                                                               const char *profile_name) {
  // Stores the values found now, like the publisher's setter.
  return setGroupFromProfile<DDS_SubscriberQos>("DDS_DomainParticipant_set_default_subscriber_qos_with_profile", self,
                                                library_name, profile_name, "set default subscriber qos");
}

DDS_ReturnCode_t DDS_DomainParticipant_set_default_library(DDS_DomainParticipant *self, const char *library_name) {
  static const char *const METHOD = "DDS_DomainParticipant_set_default_library";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  FactoryLock lock(self, METHOD, "unblock factory");
  if (!lock.ok()) {
    return DDS_RETCODE_ERROR;
  }
  // Null removes the participant's own choice, and the getter then falls back on the factory's
  // default library.
  if (library_name == nullptr) {
    std::lock_guard<std::mutex> guard(self->_defaultsMutex);
    freeString(self->_defaultLibrary);
    return DDS_RETCODE_OK;
  }
  // Only a library the factory knows at this moment is accepted; on failure the old name stays.
  if (DDS_DomainParticipantFactory_lookup_libraryI(lock.factory(), library_name) == nullptr) {
    DDSLog_error(SUB, METHOD, &LOG_LIBRARY_NOT_FOUND_s, library_name);
    return DDS_RETCODE_ERROR;
  }
  // Copied before the old name is freed, both to keep the old one when memory runs out and because
  // library_name may be that very string.
  char *copy = DDS_String_dup(library_name);
  if (copy == nullptr) {
    DDSLog_error(SUB, METHOD, &LOG_OUT_OF_RESOURCES_s, "library name");
    return DDS_RETCODE_OUT_OF_RESOURCES;
  }
  std::lock_guard<std::mutex> guard(self->_defaultsMutex);
  freeString(self->_defaultLibrary);
  self->_defaultLibrary = copy;
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_DomainParticipant_set_default_profile(DDS_DomainParticipant *self, const char *library_name,
                                                           const char *profile_name) {
  static const char *const METHOD = "DDS_DomainParticipant_set_default_profile";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  FactoryLock lock(self, METHOD, "unlock factory");
  if (!lock.ok()) {
    return DDS_RETCODE_ERROR;
  }
  // Null clears the pair, whatever library_name says, so a profile library is not left without its
  // profile.
  if (profile_name == nullptr) {
    std::lock_guard<std::mutex> guard(self->_defaultsMutex);
    freeString(self->_defaultProfile);
    freeString(self->_defaultProfileLibrary);
    return DDS_RETCODE_OK;
  }
  // Falls back on the default library, the participant's own or the factory's, and not on the
  // library of the current default profile.
  if (library_name == nullptr) {
    library_name = DDS_DomainParticipant_get_default_library(self);
    if (library_name == nullptr) {
      DDSLog_error(SUB, METHOD, &LOG_NOT_FOUND_s, "library");
      return DDS_RETCODE_ERROR;
    }
  }
  if (DDS_DomainParticipantFactory_lookup_objectI(lock.factory(), library_name, profile_name) == nullptr) {
    DDSLog_error(SUB, METHOD, &LOG_PROFILE_NOT_FOUND_ss, library_name, profile_name);
    return DDS_RETCODE_ERROR;
  }
  // The library name may be the participant's own default library: both names are copied before
  // anything is freed, and the stored pair is replaced only when both copies were made.
  char *newLibrary = DDS_String_dup(library_name);
  // A null result stands for a failure of either copy, as the second is tried only after the
  // first.
  char *newProfile = newLibrary != nullptr ? DDS_String_dup(profile_name) : nullptr;
  if (newProfile == nullptr) {
    DDSLog_error(SUB, METHOD, &LOG_OUT_OF_RESOURCES_s, newLibrary == nullptr ? "library name" : "profile name");
    DDS_String_free(newLibrary);
    return DDS_RETCODE_OUT_OF_RESOURCES;
  }
  // Both names change under one hold of the mutex. The getters read them one at a time, so a
  // caller that needs a matching pair must also hold the factory's mutex, as findProfileObject's
  // callers do.
  std::lock_guard<std::mutex> guard(self->_defaultsMutex);
  freeString(self->_defaultProfile);
  freeString(self->_defaultProfileLibrary);
  self->_defaultProfileLibrary = newLibrary;
  self->_defaultProfile = newProfile;
  return DDS_RETCODE_OK;
}

// Returns the stored string itself, not a copy: the caller must not free it, and it lasts only
// until the name is replaced or freed. The mutex covers reading the pointer, not its later use.
const char *DDS_DomainParticipant_get_default_library(DDS_DomainParticipant *self) {
  static const char *const METHOD = "DDS_DomainParticipant_get_default_library";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  {
    std::lock_guard<std::mutex> guard(self->_defaultsMutex);
    if (self->_defaultLibrary != nullptr) {
      return self->_defaultLibrary;
    }
  }
  // Asked after the block has released the defaults mutex, which keeps to the order of factory
  // first.
  return DDS_DomainParticipantFactory_get_default_library(DDS_DomainParticipant_get_participant_factoryI(self));
}

// Follows the same pattern and ownership rule as get_default_library.
const char *DDS_DomainParticipant_get_default_profile(DDS_DomainParticipant *self) {
  static const char *const METHOD = "DDS_DomainParticipant_get_default_profile";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  {
    std::lock_guard<std::mutex> guard(self->_defaultsMutex);
    if (self->_defaultProfile != nullptr) {
      return self->_defaultProfile;
    }
  }
  return DDS_DomainParticipantFactory_get_default_profile(DDS_DomainParticipant_get_participant_factoryI(self));
}

const char *DDS_DomainParticipant_get_default_profile_library(DDS_DomainParticipant *self) {
  static const char *const METHOD = "DDS_DomainParticipant_get_default_profile_library";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  {
    std::lock_guard<std::mutex> guard(self->_defaultsMutex);
    // set_default_profile sets and clears this name together with the profile, so both getters use
    // the participant's names or both turn to the factory.
    if (self->_defaultProfileLibrary != nullptr) {
      return self->_defaultProfileLibrary;
    }
  }
  return DDS_DomainParticipantFactory_get_default_profile_library(
      DDS_DomainParticipant_get_participant_factoryI(self));
}

DDS_ReturnCode_t DDS_DomainParticipant_get_default_datawriter_qos_profile_infoI(DDS_DomainParticipant *self,
                                                                                DDS_Long *from_profile,
                                                                                char **library, char **profile) {
  // The strings returned are copies that belong to the caller.
  return profileInfo<DDS_DataWriterQos>(self, from_profile, library, profile);
}

DDS_ReturnCode_t DDS_DomainParticipant_get_default_datareader_qos_profile_infoI(DDS_DomainParticipant *self,
                                                                                DDS_Long *from_profile,
                                                                                char **library, char **profile) {
  // As for the writer: copies for the caller, and null for both names when the default is a plain
  // value.
  return profileInfo<DDS_DataReaderQos>(self, from_profile, library, profile);
}

void DDS_DomainParticipant_free_default_namesI(DDS_DomainParticipant *self) {
  if (self == nullptr) {
    return;
  }
  std::lock_guard<std::mutex> guard(self->_defaultsMutex);
  // Covers the nine name fields used in this code; a new one has to be added here or its string is
  // leaked. The fields are reset to null, so a second call is harmless. The profile flags are not
  // touched, so a kind still in profile mode answers with the precondition error from then on.
  for (char **field : {&self->_defaultLibrary, &self->_defaultProfileLibrary, &self->_defaultProfile,
                       &self->_defaultTopicQosLibrary, &self->_defaultTopicQosProfile,
                       &self->_defaultDataWriterQosLibrary, &self->_defaultDataWriterQosProfile,
                       &self->_defaultDataReaderQosLibrary, &self->_defaultDataReaderQosProfile}) {
    freeString(*field);
  }
}
