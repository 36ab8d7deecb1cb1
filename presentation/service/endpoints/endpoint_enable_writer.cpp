// The writer's steps of enabling a local endpoint: the effective batch settings, the channels, the
// encapsulations per transport, the type plug-in's attach, the writer-history driver with its
// plug-in, filters, listener and throttling, the protocol property, the group's event threads, the
// RTPS writers (one reliable and one best-effort writer per channel, or one anonymous writer), the
// enabled state and the final property.
//
// A failing step releases what this attempt made, in the reverse order, so that the record is
// again the record of a writer that was never enabled and a later attempt starts from nothing.
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "cdr/endpoint_data.h"
#include "history/writer_history.h"
#include "netio/configurator.h"
#include "platform/heap.h"
#include "presentation/driver/writer_history_driver.h"
#include "presentation/participant/participant_core.h"
#include "presentation/participant/participant_endpoint_locators.h"
#include "presentation/participant/participant_flow_controllers.h"
#include "presentation/participant/participant_security_state.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/participant/topics/participant_topic_types.h"
#include "presentation/participant/topics/topic.h"
#include "presentation/pres_log.h"
#include "presentation/service/core/service_access.h"
#include "presentation/service/core/service_core.h"
#include "presentation/service/core/service_tables.h"
#include "presentation/service/core/writer_history_plugin_list.h"
#include "presentation/service/endpoints/encapsulation_settings.h"
#include "presentation/service/endpoints/endpoint_enable.h"
#include "presentation/service/endpoints/endpoint_lifecycle.h"
#include "presentation/service/endpoints/event_thread.h"
#include "presentation/service/endpoints/loopback_destinations.h"
#include "presentation/service/events/lease_bookkeeping.h"
#include "presentation/service/records/group_record.h"
#include "presentation/service/topic_queries/writer_topic_queries.h"
#include "presentation/values/property.h"
#include "presentation/writer/writer_ack_callbacks.h"
#include "presentation/writer/writer_events.h"
#include "presentation/writer/writer_history_callbacks.h"
#include "presentation/writer/writer_loaned_sample.h"
#include "presentation/writer/writer_queue_status.h"
#include "presentation/writer/writer_record.h"
#include "presentation/writer/writer_resend_events.h"
#include "presentation/writer/writer_waits.h"
#include "protocol/anon_writer_service.h"
#include "protocol/be_writer_service.h"
#include "protocol/facade.h"
#include "protocol/writer_records.h"
#include "protocol/writer_service.h"
#include "rtps/filter_status.h"

namespace {

// Runs one step that grows a standard container; an allocation failure there is reported as the
// step's failure (false) so that the enable unwinds through its own clean-up, never by exception.
template <typename Step>
bool withoutAllocationFailure(Step &&step) {
  // This catches std::bad_alloc alone, so a step passed in must have no other way to throw: a
  // different exception would leave the enable before undoWriter has run. The return value tells
  // about memory and nothing else. A step with a result of its own writes it to a captured
  // variable, as the encapsulation build does with its built flag.
  try {
    step();
    return true;
  } catch (const std::bad_alloc &) {
    return false;
  }
}

constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;
constexpr const char *METHOD = "PRESPsService_enableLocalEndpointWithCursor";
// Both parts are filled in because this value is handed on to other components, while isInfinite
// looks at the seconds alone. A time of 0x7FFFFFFF seconds with a different fraction therefore
// counts as infinite here too.
constexpr QEXNtpTime TIME_INFINITE = {0x7FFFFFFF, 0xFFFFFFFFu};
constexpr int32_t SEC_INFINITE = 0x7FFFFFFF;
// Object ids at which the enable steps make exceptions. The first takes its key-hash and
// preemptive-heartbeat settings from the participant's properties. The other three are left out of
// message protection and do not receive the participant's local crypto handle.
constexpr uint32_t INTER_PARTICIPANT_WRITER = 0x000200C2u;
constexpr uint32_t PARTICIPANT_WRITER = 0x000100C2u;
constexpr uint32_t STATELESS_MESSAGE_WRITER = 0x000201C3u;
constexpr uint32_t VOLATILE_SECURE_WRITER = 0xFF0202C3u;
constexpr int32_t ODBC_PLUGIN_CLASS = 2;
constexpr uint16_t ENCAPSULATION_CDR = 1;

bool isInfinite(const QEXNtpTime &t) { return t.sec == SEC_INFINITE; }
// The value {-1, 0} asks for a derived period. For virtual heartbeats it becomes the ordinary
// heartbeat period under group access scope and an infinite period otherwise.
bool isAutomatic(const QEXNtpTime &t) { return t.sec == -1 && t.frac == 0; }
// This test and isKeyedKind are not complements. A kind in neither list counts as keyed where the
// code asks for "not unkeyed" (the type plug-in information and the driver's instance settings)
// and as not keyed where it asks isKeyedKind (the protocol property's key flag).
bool isUnkeyedKind(uint32_t kind) { return kind == 0x03 || kind == 0x04 || kind == 0x3C; }
bool isKeyedKind(uint32_t kind) { return kind == 0x02 || kind == 0x07 || kind == 0x3D; }

// What this attempt made, for its undo.
struct WriterAttempt {
  bool attached = false;
  bool channelArrays = false;
  bool filterStatus = false;
  bool topicQueryLists = false;
  // Started and referenced are kept apart because their undo differs: a thread started by this
  // attempt is stopped, whereas one that was already running only loses the reference taken here.
  // referenceGroupThread sets at most one of the pair.
  bool batchThreadStarted = false;
  bool batchThreadReferenced = false;
  bool topicQueryThreadStarted = false;
  bool topicQueryThreadReferenced = false;
  // Counts rather than flags, because the channels are created one after another. If the third of
  // four reliable writers fails, the count is 2, and undoWriter destroys the writers of channels 1
  // and 0 without touching object ids that were not created.
  int32_t reliableWriters = 0;
  int32_t bestEffortWriters = 0;
  bool anonymousWriter = false;
};

// Endpoint and participant property lists.
struct Lists {
  const PRESPropertyQosPolicy *endpoint;
  const PRESPropertyQosPolicy *participant;
  // With withParticipant false the participant list is not looked at, so it may be null, as it is
  // in the turbo-mode step. A name that is not found yields the fallback, and the result is
  // reduced to true or false.
  bool boolean(const char *name, int fallback, bool withParticipant = false) const {
    int value = 0;
    const bool found = withParticipant ? PRESSequenceProperty_getBoolean2(participant, endpoint, &value, name)
                                       : PRESSequenceProperty_getBoolean(endpoint, &value, name);
    return (found ? value : fallback) != 0;
  }
  int32_t integer(const char *name, int32_t fallback, bool withParticipant = false) const {
    int32_t value = 0;
    const bool found = withParticipant ? PRESSequenceProperty_getInt2(participant, endpoint, &value, name)
                                       : PRESSequenceProperty_getInt(endpoint, &value, name);
    return found ? value : fallback;
  }
  // The default differs from the two lookups above: a text is searched in both lists unless the
  // caller says otherwise, while a boolean or an integer is searched in the endpoint's list alone.
  const char *text(const char *name, bool withParticipant = true) const {
    return withParticipant ? PRESSequenceProperty_getBaseDerivedValue(participant, endpoint, name)
                           : PRESSequenceProperty_getValue(endpoint, name);
  }
};

void logNoSpace(int32_t count, size_t size) {
  PRES_logError(SUB, METHOD, &QEXOsapiHeap_LOG_NO_SPACE_ARRAY_dd, count, static_cast<int>(size));
}

template <typename T>
bool allocateChannelArray(T **array, int32_t count) {
  if (QEXOsapiHeap_allocateArray(array, static_cast<size_t>(count)) != nullptr) return true;
  logNoSpace(count, sizeof(T));
  return false;
}

// The record's per-channel storage: inside the record for one channel, heap arrays for more.
bool makeChannels(PRESPsServiceWriterRW *rw, int32_t count) {
  PRESPsServiceWriterChannels &c = rw->_rtpsWriters;
  if (count <= 1) {
    // The null pointers are the switch to the inline storage: channelSn and channelIndexes test
    // them and then answer with the fields inside the record. They must be null for a single
    // channel, or those functions would index a heap array that was not made for this writer.
    c.writerInfo = nullptr;
    c.firstSn = c.lastSn = c.firstVirtualSn = c.lastVirtualSn = nullptr;
    c.samples = nullptr;
    c.channelIndex = nullptr;
    c.inlineChannelIndex = 0;
    return true;
  }
  if (!allocateChannelArray(&c.writerInfo, count) || !allocateChannelArray(&c.firstSn, count) ||
      !allocateChannelArray(&c.lastSn, count) || !allocateChannelArray(&c.firstVirtualSn, count) ||
      !allocateChannelArray(&c.lastVirtualSn, count) || !allocateChannelArray(&c.samples, count) ||
      !allocateChannelArray(&c.channelIndex, count)) {
    return false;
  }
  for (int32_t i = 0; i < count; ++i) {
    c.writerInfo[i] = PRESPsServiceWriterInfo{};
    c.firstSn[i] = c.lastSn[i] = c.firstVirtualSn[i] = c.lastVirtualSn[i] = REDASequenceNumber{};
    c.samples[i] = nullptr;
    // The identity mapping, so channel 0 has index 0, channel 1 has index 1 and so on. The driver
    // receives this array through channelIndexes when it is created.
    c.channelIndex[i] = i;
  }
  return true;
}

PRESPsServiceWriterInfo &channelInfo(PRESPsServiceWriterRW *rw, int32_t i) {
  return PRESPsServiceWriterRW_getChannel(rw, i);
}
REDASequenceNumber *channelSn(PRESPsServiceWriterRW *rw, int32_t which, int32_t i) {
  PRESPsServiceWriterChannels &c = rw->_rtpsWriters;
  // The selector which is 0 for the first number, 1 for the last, 2 for the first virtual and 3
  // for the last virtual, and inlineSn follows the same order. Changing the order here changes
  // what the driver and the RTPS writers are given, since they pass these bare numbers.
  REDASequenceNumber *arrays[4] = {c.firstSn, c.lastSn, c.firstVirtualSn, c.lastVirtualSn};
  return arrays[which] != nullptr ? &arrays[which][i] : &c.inlineSn[which];
}
int32_t *channelIndexes(PRESPsServiceWriterRW *rw) {
  return rw->_rtpsWriters.channelIndex != nullptr ? rw->_rtpsWriters.channelIndex : &rw->_rtpsWriters.inlineChannelIndex;
}

// The encapsulations per installed transport and the distinct encapsulations, by the writer's
// transport-encapsulation settings. More than eight for one transport, or more than eight distinct
// ones, is refused.
bool buildEncapsulations(const PRESPsServiceWriterRW *rw, ZOVA_Transport_Plugin *const *plugins, int32_t pluginCount,
                         std::vector<COMMENDTransportEncapsulationInfo> *lists,
                         std::vector<QEXEncapsulationInfo> *distinct) {
  // A traced case: transports A and B are installed, A has its own setting {1, 6}, and a setting
  // for all transports holds {1, 7}. A starts as {1, 6} and B starts empty. The common setting
  // then gives A {1, 6, 7}, its 1 being a duplicate, and B {1, 7}. The distinct list becomes 1, 6,
  // 7.
  const PRESTransportEncapsulationPropertySeq &settings = rw->_encapsulations;
  // Adding an id that is already listed succeeds without taking a place, so the limit applies to
  // different ids. False is returned when a new id meets a full list, and the whole build then
  // fails.
  auto append = [](COMMENDTransportEncapsulationInfo &list, uint16_t id) {
    for (int32_t i = 0; i < list.encapsulationCount; ++i) {
      if (list.encapsulations[i] == id) return true;
    }
    if (list.encapsulationCount >= COMMEND_SRW_ENCAPSULATION_MAX) return false;
    list.encapsulations[list.encapsulationCount++] = id;
    return true;
  };
  const PRESTransportEncapsulationProperty *all = nullptr;
  if (settings._buffer == nullptr || settings._length == 0) {
    for (int32_t i = 0; i < pluginCount; ++i) {
      COMMENDTransportEncapsulationInfo list{};
      list.transportPlugin = plugins[i];
      list.encapsulationCount = 1;
      list.encapsulations[0] = ENCAPSULATION_CDR;
      lists->push_back(list);
    }
  } else {
    for (uint32_t s = 0; s < settings._length; ++s) {
      const PRESTransportEncapsulationProperty &setting = settings._buffer[s];
      // The setting for all transports is put aside and applied last, so it adds to the
      // transports' own settings whatever its position in the sequence. If several such settings
      // exist, the last one is used.
      if (setting.allTransports) {
        all = &setting;
        continue;
      }
      COMMENDTransportEncapsulationInfo list{};
      list.transportPlugin = setting.transport;
      // The second bound keeps the read inside the setting's fixed array even if its count is
      // larger than the array.
      for (uint32_t e = 0; e < setting.encapsulationCount && e < PRES_TRANSPORT_ENCAPSULATION_MAX; ++e) {
        if (!append(list, setting.encapsulations[e])) return false;
      }
      lists->push_back(list);
    }
    // Installed transports without a setting of their own still need an entry. A transport named
    // by a setting keeps its entry even when it is not among the installed ones, so the lists can
    // be longer than pluginCount.
    for (int32_t i = 0; i < pluginCount; ++i) {
      bool listed = false;
      for (const COMMENDTransportEncapsulationInfo &l : *lists) listed = listed || l.transportPlugin == plugins[i];
      if (listed) continue;
      COMMENDTransportEncapsulationInfo list{};
      list.transportPlugin = plugins[i];
      // With no setting for all transports the entry gets CDR at once. Otherwise it is left empty
      // here, and the loop below fills it from the common setting, so CDR is then present only if
      // that setting names it.
      if (all == nullptr) {
        list.encapsulationCount = 1;
        list.encapsulations[0] = ENCAPSULATION_CDR;
      }
      lists->push_back(list);
    }
    for (uint32_t e = 0; all != nullptr && e < all->encapsulationCount && e < PRES_TRANSPORT_ENCAPSULATION_MAX; ++e) {
      for (COMMENDTransportEncapsulationInfo &l : *lists) {
        if (!append(l, all->encapsulations[e])) return false;
      }
    }
  }
  // The distinct ids are collected in the order of their first appearance. That order matters
  // later: the type plug-in's encapsulation array, the pool thresholds and _plainCdrIndex are all
  // positions in this list.
  for (const COMMENDTransportEncapsulationInfo &l : *lists) {
    for (int32_t e = 0; e < l.encapsulationCount; ++e) {
      bool seen = false;
      for (const QEXEncapsulationInfo &d : *distinct) seen = seen || d.encapsulationId == l.encapsulations[e];
      if (seen) continue;
      // This limit is separate from the one per transport. Two transports with five different ids
      // each pass the first check, but the ten distinct ids together are refused here.
      if (static_cast<int32_t>(distinct->size()) >= PRES_PS_SERVICE_ENCAPSULATION_COUNT_MAX) return false;
      QEXEncapsulationInfo info{};
      info.encapsulationId = l.encapsulations[e];
      distinct->push_back(info);
    }
  }
  return true;
}

// The writer's history plug-in: the one registered under the name. The database history that no
// participant property asked for at the service's creation is created for the first writer that
// names it and registered with the participant's properties and the service's context, under the
// service's area so that the next writer finds that one; a plug-in whose registration fails is
// destroyed again. Null after the failure's message.
ZOVA_WriterHistory_Plugin *writerHistoryPlugin(PRESPsService *service, const char *pluginName,
                                               const PRESPropertyQosPolicy *dpProperties, REDAWorker *worker,
                                               const char *method) {
  // The lookup and the registration stay under one entry of the area. If it were left between
  // them, two writers naming the database history could both find nothing and both go on to
  // register it.
  PRESPsServiceArea area(service, worker, method);
  if (!area.entered()) return nullptr;
  ZOVA_WriterHistory_Plugin *plugin = PRESPsWriterHistoryPluginList_getPlugin(&service->_writerHistoryPluginList,
                                                                            pluginName);
  if (plugin != nullptr) return plugin;
  // The database history is the one plug-in created on demand. A different name that is not
  // registered is an error of configuration, and the enable fails instead of falling back to the
  // memory history.
  if (std::strcmp(pluginName, PRES_PS_WRITER_HISTORY_ODBC_PLUGIN_NAME) != 0) {
    PRES_logError(SUB, method, &QEX_LOG_ANY_s, "Requested writer history plugin does not exist");
    return nullptr;
  }
  const PRESPsWriterHistoryPluginContext context = {service->_workerFactory, service->_clock};
  return PRESPsWriterHistoryPluginList_registerBuiltinPlugin(
      &service->_writerHistoryPluginList, PRES_PS_WRITER_HISTORY_ODBC_PLUGIN_NAME, dpProperties, &context, method);
}

}  // namespace

// Works out the batch settings the writer will really use. The record's own _batch is copied and
// left unchanged, so later steps must read the effective copy: with turbo mode on, the two differ
// in the enable flag, the sizes, the flush delay and the thread-safety flag.
void PRESPsService_setTurboModeProperties(const PRESPsServiceWriterRW *rw, PRESWriterHistoryDriverProperty *driver,
                                          PRESBatchQosPolicy *effectiveBatch) {
  const uint32_t objectId = rw->_endpoint != nullptr ? rw->_endpoint->_parent.parent.guid.objectId : 0;
  const Lists lists{&rw->_propertyList, nullptr};
  *effectiveBatch = rw->_batch;
  PRESBatchQosPolicy &batch = *effectiveBatch;
  driver->turboMode.enabled = 0;
  // Turbo mode applies to a writer that is not built in, has no batching of its own and asks for
  // it by property. Batching configured explicitly wins, and its settings are then passed on
  // unchanged with turbo mode off. A record without an endpoint is tested with object id 0.
  if (PRESEntity_isBuiltinKind(objectId) || batch.enable || !lists.boolean("dds.data_writer.enable_turbo_mode", 0)) {
    return;
  }
  batch.enable = 1;
  batch.maxDataBytes = lists.integer("dds.data_writer.turbo_mode.max_data_bytes", 32725);
  batch.maxMetaDataBytes = lists.integer("dds.data_writer.turbo_mode.max_meta_data_bytes", 32725);
  const int32_t delay = lists.integer("dds.data_writer.turbo_mode.max_flush_delay_microsec", 1000);
  // A negative delay means no timed flush. Because the delay is then infinite, the enable neither
  // needs the group's batch thread nor checks whether the publisher disabled asynchronous
  // flushing.
  if (delay < 0) {
    batch.maxFlushDelay = TIME_INFINITE;
  } else {
    // Microseconds as seconds and a fraction of 2^32 units per second.
    const int64_t micro = delay;
    // 1500000 microseconds give 1 second and a fraction of (500000 << 32) / 1000000 = 0x80000000,
    // half a second. The default of 1000 gives 0 seconds and a fraction of 4294967. The shift
    // needs the 64-bit value: the remainder is below 1000000, so the shifted number fits.
    batch.maxFlushDelay.sec = static_cast<int32_t>(micro / 1000000);
    batch.maxFlushDelay.frac = static_cast<uint32_t>(((micro % 1000000) << 32) / 1000000);
  }
  batch.maxSamples = -1;
  // Required with a finite flush delay: the batch thread flushes beside the application's writes,
  // and the enable refuses such a delay when writes are not thread safe. It also keeps the driver
  // from being exposed to the writer for unprotected flushing.
  batch.threadSafeWrite = 1;
  driver->turboMode.enabled = 1;
  driver->turboMode.samplesPerReevaluation = lists.integer("dds.data_writer.turbo_mode.samples_per_reevaluation", 100);
  driver->turboMode.frequencyMin = lists.integer("dds.data_writer.turbo_mode.frequency_min", 10);
  driver->turboMode.frequencyMax = lists.integer("dds.data_writer.turbo_mode.frequency_max", 10000);
}

namespace {

// The keep-duration pacing: the minimum keep duration spread over the history's size, in 1/65536 s
// computed in 64 bits (an infinite duration stays infinite).
void keepDurationPacing(PRESPsServiceWriterRW *rw, const PRESBatchQosPolicy &batch) {
  // Defaults for a history without a positive size, for example unlimited samples (-1): the
  // function returns with a period of zero and a threshold of -1.
  rw->_keepDurationPacingPeriod = {0, 0};
  rw->_keepDurationPacingThreshold = -1;
  const int32_t maxBatches = rw->_writerResourceLimits.maxBatches;
  // With batching and a positive batch limit the history is counted in batches, otherwise in
  // samples. This is why the effective batch settings are passed in: a turbo-mode writer has
  // batching on although its record does not say so.
  const int32_t size = batch.enable && maxBatches > 0 ? maxBatches : rw->_resourceLimits.maxSamples;
  if (size < 1) return;
  const QEXNtpTime &keep = rw->_reliableWriter.disablePositiveAcksMinSampleKeepDuration;
  if (isInfinite(keep)) {
    rw->_keepDurationPacingPeriod = TIME_INFINITE;
  } else {
    // Seconds go to the upper bits and the top 16 bits of the fraction to the lower ones. A keep
    // duration of 10 s is 655360 units. For a size of 4 the quotient is 163840, which splits back
    // into 2 seconds and a fraction of 0x80000000, that is 2.5 s per entry.
    const int64_t units = (static_cast<int64_t>(keep.sec) << 16) | (keep.frac >> 16);
    const int64_t quotient = units / size;
    rw->_keepDurationPacingPeriod = {static_cast<int32_t>(quotient >> 16), static_cast<uint32_t>(quotient << 16)};
  }
  // Three quarters of the size, with the quarter rounded down: 4 gives 3, 10 gives 8, and 1 gives
  // 1.
  rw->_keepDurationPacingThreshold = size - size / 4;
}

// Automatic throttling from the writer's list.
void autoThrottle(PRESPsServiceWriterRW *rw, const Lists &lists) {
  // The whole set of defaults is written before the property is looked at, so the fields hold
  // definite values for a writer without throttling and do not depend on what the record held
  // before.
  rw->_autoThrottleEnabled = 0;
  rw->_autoThrottleSpinUpdateSampleCount = 1;
  rw->_autoThrottleLowSpinThreshold = 20;
  rw->_autoThrottleHighSpinThreshold = 40;
  rw->_autoThrottleSlowThroughputDetection = 1;
  rw->_autoThrottleSpinIncrement = 5;
  rw->_autoThrottleSpinDecrement = 1;
  rw->_autoThrottleSlowThroughputDelta = 0;
  rw->_autoThrottleMaxSpinTime = 1000;
  rw->_autoThrottleSpinFactorDecrement = 70;
  if (!lists.boolean("dds.data_writer.auto_throttle.enable", 0)) return;
  rw->_autoThrottleEnabled = 1;
  // A value that is missing or fails its test is replaced by the fallback without a message. A
  // wrong setting therefore does not fail the enable.
  auto accept = [&](const char *name, int32_t fallback, bool (*ok)(int32_t)) {
    int32_t value = 0;
    return PRESSequenceProperty_getInt(lists.endpoint, &value, name) && ok(value) ? value : fallback;
  };
  rw->_autoThrottleSpinUpdateSampleCount =
      accept("dds.data_writer.auto_throttle.spin_update_sample_count", 1, [](int32_t v) { return v > 0; });
  rw->_autoThrottleSpinIncrement = accept("dds.data_writer.auto_throttle.spin_increment", 5, [](int32_t v) { return v > 0; });
  rw->_autoThrottleSpinDecrement =
      accept("dds.data_writer.auto_throttle.spin_decrement", 1, [](int32_t v) { return v >= 0; });
  const auto percent = [](int32_t v) { return v >= 0 && v <= 100; };
  rw->_autoThrottleLowSpinThreshold = accept("dds.data_writer.auto_throttle.spin_low_threshold", 20, percent);
  // The high threshold cannot go through accept, because its test depends on the low threshold
  // that has just been stored. With a low threshold of 20, a high one of 60 is taken, while 15 is
  // refused and 40 is used. The low threshold must therefore be assigned first.
  int32_t high = 0;
  rw->_autoThrottleHighSpinThreshold =
      PRESSequenceProperty_getInt(lists.endpoint, &high, "dds.data_writer.auto_throttle.spin_high_threshold") &&
              percent(high) && high >= rw->_autoThrottleLowSpinThreshold
          ? high
          : 40;
  int slow = 0;
  rw->_autoThrottleSlowThroughputDetection =
      PRESSequenceProperty_getBoolean(lists.endpoint, &slow, "dds.data_writer.auto_throttle.slow_throughput_detection_enable")
          ? (slow != 0 ? 1 : 0)
          : 1;
  rw->_autoThrottleSlowThroughputDelta =
      accept("dds.data_writer.auto_throttle.slow_throughput_detection_delta", 0, [](int32_t v) { return v > 0; });
  rw->_autoThrottleMaxSpinTime =
      accept("dds.data_writer.auto_throttle.max_spin_time", 1000, [](int32_t v) { return v > 0; });
  rw->_autoThrottleSpinFactorDecrement = accept("dds.data_writer.auto_throttle.spin_factor_decrement", 70, percent);
  // Replaces the current send window worked out earlier in the enable by the configured minimum.
  // The value goes on into the protocol property as the minimum window, so this call has to stay
  // after the window calculation and before the RTPS writers are created.
  rw->_currentSendWindowSize = rw->_reliableWriter.minSendWindowSize;
}

// Adapts the public one-argument function to the pool's callback form, which also passes a
// parameter that is not needed here.
int waitForAcknowledgementBufferInitialize(void *buffer, void * /*param*/) {
  return PRESPsService_writerWaitForAcknowledgementBufferInitialize(buffer);
}

// The driver listener's operations, each only when a listener takes its status.
void fillDriverListener(PRESPsService *service, PRESPsServiceWriterRW *rw) {
  // Three listeners are asked: the writer's own, its group's and the service's, each with its own
  // mask. One of them with the bit set is enough. The choice is made from the listeners and masks
  // present at this moment, and it must be made before the driver is created, since the driver is
  // given the address of this listener structure.
  const PRESPsServiceListener *serviceListener = nullptr;
  PRESStatusKind serviceMask = 0;
  PRESPsService_getServiceListenerAndMask(service, &serviceListener, &serviceMask);
  auto taken = [&](PRESStatusKind bit) {
    return (rw->listener != nullptr && (rw->listenerMask & bit) != 0) ||
           (rw->groupListener != nullptr && (rw->groupListenerMask & bit) != 0) ||
           (serviceListener != nullptr && (serviceMask & bit) != 0);
  };
  rw->whDriverListener.onInstanceReplaced =
      taken(0x40000) ? &PRESPsService_writerHistoryDriverListenerOnInstanceReplaced : nullptr;
  rw->whDriverListener.onSampleRemoved = taken(0x20000) ? &PRESPsService_writerHistoryDriverListenerOnSampleRemoved
                                                        : nullptr;
  rw->whDriverListener.onApplicationAcknowledgement =
      taken(0x80000) ? &PRESPsService_writerHistoryDriverListenerOnApplicationAcknowledgement : nullptr;
}

// A group event thread for the writer: a reference more on a running one, else started.
bool referenceGroupThread(PRESPsServiceEnableFrame *f, PRESEventThread *thread, const char *prefix,
                          const PRESThreadSettings &settings, QEXEventGeneratorListenerOnEventFunction handler,
                          uint32_t groupObjectId, bool *started, bool *referenced) {
  // The thread belongs to the group and is shared by its writers. When it already runs, the
  // settings and the handler passed in are ignored: those of the writer that started it stay in
  // force.
  if (PRESEventThread_getReferenceCount(thread) != 0) {
    PRESEventThread_increaseReferenceCount(thread);
    *referenced = true;
    return true;
  }
  const COMMENDActiveFacadeProperty &facade = f->participant->_property.facadeProperty;
  QEXEventActiveGeneratorProperty property = facade.activeEventGeneratorProperty;
  property.threadPriority = settings.priority;
  property.threadStackSize = settings.stackSize;
  property.threadOptions = settings.mask;
  char name[64];
  // The name tells the threads of different participants and groups apart. With the prefix rBat,
  // domain 7, participant 2 and group id 5, the first form gives rBat007p2i5. In the second form
  // the participant id is printed in hexadecimal without the letter p, so 0xab gives rBat007abi5.
  if (facade.participantIdKind == 1) {
    std::snprintf(name, sizeof name, "%s%03dp%di%u", prefix, facade.domainId, facade.participantId, groupObjectId);
  } else {
    std::snprintf(name, sizeof name, "%s%03d%xi%u", prefix, facade.domainId, static_cast<unsigned>(facade.participantId),
                  groupObjectId);
  }
  if (!PRESEventThread_initialize(thread, name, f->service->_workerFactory, f->participant->clock,
                                  f->participant->eventThreadFactory, &property, handler, 12, f->worker)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "event generator");
    return false;
  }
  *started = true;
  return true;
}

void releaseGroupThread(PRESEventThread *thread, bool started, bool referenced, REDAWorker *worker) {
  // The two flags exclude each other. The thread is cleared only after a successful stop, because
  // clearing it while it might still run would take its data away from under it. With neither flag
  // set nothing happens, so the undo may call this for both kinds of thread.
  if (started) {
    // The thread this attempt started ends with it: the group has no thread of that kind again.
    if (PRESEventThread_stop(thread, worker)) PRESEventThread_clear(thread);
  } else if (referenced) {
    PRESEventThread_decreaseReference(thread);
  }
}

// The release of what a failed attempt made, the last made first.
void undoWriter(PRESPsServiceEnableFrame *f, PRESPsServiceWriterRW *rw, const WriterAttempt &a) {
  PRESPsService *service = f->service;
  const uint32_t objectId = f->guid.objectId;
  // The order below follows the dependencies. The RTPS writers were given pointers to the
  // sequence-number storage, and the driver was given the type plug-in's endpoint data and the
  // cookie pool. So the writers go first, then the driver, then the pools, then the endpoint data,
  // and the arrays come last.
  if (a.anonymousWriter && service->_anonWriterService != nullptr) {
    COMMENDWriterService *anon = &service->_anonWriterService->methods;
    anon->destroyWriter(anon, objectId, f->worker);
  }
  // The object id is rebuilt just as at creation, 256 per channel. The step leaves the lowest
  // byte, the entity kind, as it is: writer 0x80000003 has its second channel at 0x80000103.
  for (int32_t i = a.bestEffortWriters - 1; i >= 0; --i) {
    COMMENDWriterService *be = &service->_beWriterService->methods;
    be->destroyWriter(be, objectId + static_cast<uint32_t>(i) * 256, f->worker);
  }
  for (int32_t i = a.reliableWriters - 1; i >= 0; --i) {
    COMMENDWriterService *sr = &service->_srWriterService->methods;
    sr->destroyWriter(sr, objectId + static_cast<uint32_t>(i) * 256, f->worker);
  }
  // The weak references to the destroyed writers are cleared, so that the record does not go on
  // naming them. This must come before the channel arrays are freed further down.
  for (int32_t i = 0; i < rw->_rtpsWriterCount; ++i) channelInfo(rw, i) = PRESPsServiceWriterInfo{};
  rw->_anonRtpsWriterWR = REDAWeakReference{};
  PRESPsWriter *writer = rw->_endpoint;
  PRESPsWriterGroup *group = writer->_group;
  if (group != nullptr) {
    releaseGroupThread(&group->topicQueryDispatchEventThread, a.topicQueryThreadStarted, a.topicQueryThreadReferenced,
                       f->worker);
    releaseGroupThread(&group->batchEventThread, a.batchThreadStarted, a.batchThreadReferenced, f->worker);
  }
  rw->_groupTopicQueryDispatchEventGenerator = nullptr;
  // The driver is deleted while the endpoint data, the cookie pool and the channel arrays it was
  // created with still exist. exposedDriver may be a second pointer to the same driver and is
  // cleared along with it.
  if (rw->_whDriver != nullptr) PRESWriterHistoryDriver_delete(rw->_whDriver);
  rw->_whDriver = nullptr;
  writer->exposedDriver = nullptr;
  PRESPsService_deleteWriterLoanedSamplePool(rw);
  if (rw->_waitForAcknowledgementPool != nullptr) REDAFastBufferPool_delete(rw->_waitForAcknowledgementPool);
  rw->_waitForAcknowledgementPool = nullptr;
  if (rw->_cachedCookiePool != nullptr) REDAFastBufferPool_delete(rw->_cachedCookiePool);
  rw->_cachedCookiePool = nullptr;
  if (a.topicQueryLists) {
    PRESPsService_finalizeServiceRequestAcceptedBufferPool(rw);
    PRESPsService_finalizeWriterMatchedTopicQueryList(service, rw);
    PRESPsService_finalizeWriterActiveTopicQueryList(rw);
  }
  // The attached flag is raised before the attach is tried, so this also runs after a failed
  // attach. The detach callback is then called only if the attach left endpoint data behind, and
  // the pointer is cleared in both cases.
  if (a.attached && rw->endpointData != nullptr && rw->_typePlugin != nullptr &&
      rw->_typePlugin->onEndpointDetached != nullptr) {
    rw->_typePlugin->onEndpointDetached(rw->endpointData);
  }
  if (a.attached) rw->endpointData = nullptr;
  PRESPsService_finalizeWriterEnableParts(rw);
  writer->batchEnabled = 0;
  writer->topicTypeWR = REDAWeakReference{};
}

}  // namespace

int PRESPsService_writerWaitForAcknowledgementBufferInitialize(void *buffer) {
  // Each waiter knows its own buffer, for the wait that hands it back.
  static_cast<PRESPsWriterWaitNode *>(buffer)->self = static_cast<PRESPsWriterWaitNode *>(buffer);
  return 1;
}

// Frees what makeChannels and the filter step put on the record and clears each pointer, so a
// second call finds nothing left to free. For a single channel the array pointers are null and the
// inline storage stays. The RTPS writers and the driver must be gone before this, since they were
// given pointers into these arrays.
void PRESPsService_finalizeWriterEnableParts(PRESPsServiceWriterRW *rw) {
  if (rw == nullptr) return;
  PRESPsServiceWriterChannels &c = rw->_rtpsWriters;
  QEXOsapiHeap_freeArray(c.writerInfo);
  QEXOsapiHeap_freeArray(c.firstSn);
  QEXOsapiHeap_freeArray(c.lastSn);
  QEXOsapiHeap_freeArray(c.firstVirtualSn);
  QEXOsapiHeap_freeArray(c.lastVirtualSn);
  QEXOsapiHeap_freeArray(c.samples);
  QEXOsapiHeap_freeArray(c.channelIndex);
  c.writerInfo = nullptr;
  c.firstSn = c.lastSn = c.firstVirtualSn = c.lastVirtualSn = nullptr;
  c.samples = nullptr;
  c.channelIndex = nullptr;
  if (rw->_filterStatus != nullptr) {
    // The inner storage is released before the structure that holds it. This also runs when the
    // initialization failed halfway, which is why the enable clears the structure's memory before
    // initializing it.
    COMMENDFilterStatusEx_finalize(rw->_filterStatus);
    QEXOsapiHeap_freeStructure(rw->_filterStatus);
  }
  rw->_filterStatus = nullptr;
}

// Carries a created writer to the enabled state. The caller must have the endpoint cursor in its
// read-write area, with rw pointing into that record. The area is finished here on success and on
// failure, so rw must not be used after the call. Returns 1 with the frame's final property
// filled, or 0 after the undo.
int PRESPsService_enableLocalWriterSteps(PRESPsServiceEnableFrame *f, PRESPsServiceWriterRW *rw) {
  PRESPsService *service = f->service;
  PRESParticipant *participant = f->participant;
  REDAWorker *worker = f->worker;
  PRESPsWriter *writer = rw->_endpoint;
  const uint32_t objectId = f->guid.objectId;
  const uint32_t kind = f->entityKind;
  const bool unkeyed = isUnkeyedKind(kind);
  const Lists lists{&rw->_propertyList, &participant->_property.parameter.properties};
  WriterAttempt attempt;
  // Starts as true and is cleared by the last step alone, so a break at an earlier point counts as
  // a failure without setting anything.
  bool failed = true;
  std::vector<ZOVA_Transport_Plugin *> plugins;
  std::vector<COMMENDTransportEncapsulationInfo> transportLists;
  std::vector<QEXEncapsulationInfo> encapsulations;
  PRESWriterHistoryDriverProperty driver;
  // The defaults come first. Later steps overwrite single fields, and the fields of a branch that
  // is not taken, such as the instance settings of an unkeyed writer, keep their default.
  PRESWriterHistoryDriverProperty_getDefault(&driver);
  COMMENDSrWriterServiceWriterProperty *srProperty = nullptr;
  COMMENDAnonWriterServiceWriterProperty *anonProperty = nullptr;
  QEXNtpTime assertPeriod{}, leaseDuration{};
  int32_t livelinessKind = 0, flagged = 0;
  const bool reliable = rw->_isReliable != 0;

  // The block runs once and serves as the single way out: a break leads to the common clean-up
  // below. A break written inside one of the inner loops leaves that loop only, so a failure found
  // there has to be carried out by other means.
  do {
    // Turbo mode and the effective batch settings.
    PRESBatchQosPolicy batch{};
    // Must be the first step. The effective batch settings decide the type plug-in's information,
    // the pacing, the driver property, the allowed history plug-ins, the filter optimizations, the
    // threads and fragmentation.
    PRESPsService_setTurboModeProperties(rw, &driver, &batch);
    writer->batchEnabled = batch.enable;
    rw->_maxFlushDelay = batch.maxFlushDelay;
    // The active topic-query list, then the channels.
    if (!PRESPsService_initializeWriterActiveTopicQueryList(rw)) {
      PRES_logError(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "query iterator list");
      break;
    }
    attempt.topicQueryLists = true;
    // One channel per locator filter, or one if there are none, plus one more for topic queries.
    // Three filters with topic queries make 4 channels, the extra one being index 3. No filter and
    // topic queries make 2.
    const int32_t multiChannels = static_cast<int32_t>(rw->_locatorFilter._seq_length);
    const int32_t channels = (multiChannels > 0 ? multiChannels : 1) + (rw->_topicQueryDispatch.enable ? 1 : 0);
    rw->_rtpsWriterCount = channels;
    rw->_extraRtpsWriter = rw->_topicQueryDispatch.enable ? 1 : 0;
    attempt.channelArrays = true;
    if (!makeChannels(rw, channels)) break;
    // The installed transports and the encapsulation lists.
    QEXNetioConfigurator *configurator = service->_facade != nullptr ? service->_facade->configurator : nullptr;
    int pluginCount = 0;
    if (configurator == nullptr || !QEXNetioConfigurator_getInstalledTransportPluginCount(configurator, &pluginCount, worker)) {
      PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "get installed transport plugin count");
      break;
    }
    if (!withoutAllocationFailure([&] { plugins.assign(static_cast<size_t>(pluginCount), nullptr); })) {
      PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "allocate transport plugin list");
      break;
    }
    // Without installed transports the vector is empty and there is nothing to fetch. The enable
    // goes on. The encapsulation lists then hold just the transports named by the writer's
    // settings, or nothing.
    if (pluginCount > 0 &&
        !QEXNetioConfigurator_getInstalledTransportPlugins(configurator, plugins.data(), pluginCount, worker)) {
      PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "get installed transport plugins");
      break;
    }
    bool built = false;
    // Two different failures are possible, and each has its own message: the wrapper returns false
    // when memory ran out, while built stays false when a limit on encapsulations was exceeded.
    if (!withoutAllocationFailure(
            [&] { built = buildEncapsulations(rw, plugins.data(), pluginCount, &transportLists, &encapsulations); })) {
      PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "allocate encapsulation lists");
      break;
    }
    if (!built) {
      PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "more than eight encapsulations");
      break;
    }
    // Ids 0 and 1 count as plain CDR here. If both are present, the index of the later one is
    // kept. When neither is found the index is not written, so it has a meaning only while the
    // flag is set.
    rw->_supportsCdrEncapsulation = 0;
    for (size_t i = 0; i < encapsulations.size(); ++i) {
      if (encapsulations[i].encapsulationId <= 1) {
        rw->_supportsCdrEncapsulation = 1;
        rw->_plainCdrIndex = static_cast<int32_t>(i);
      }
    }
    // Endpoint information and the attach.
    PRESTypePluginEndpointInfo info;
    PRESTypePluginEndpointInfo_initialize(&info);
    info.endpointKind = PRES_TYPEPLUGIN_ENDPOINT_WRITER;
    PRESTopic_guidToInstanceHandle(&info.guidHandle, &f->guid);
    info.initialSamples = rw->_resourceLimits.initialSamples;
    info.maxSamples = rw->_resourceLimits.maxSamples;
    info.isKeyed = unkeyed ? 0 : 1;
    info.initialInstances = rw->_resourceLimits.initialInstances;
    info.maxInstances = rw->_resourceLimits.maxInstances;
    info.batchEnabled = batch.enable;
    info.enforceMaxBatchDataBytes =
        lists.boolean("dds.data_writer.history.memory_manager.batch.enforce_max_data_bytes", 0) ? 1 : 0;
    info.maxSamplesPerBatch = batch.maxSamples;
    info.maxBatchDataBytes = batch.maxDataBytes;
    // One batch more than configured for each channel: 8 initial batches on 2 channels ask for 9
    // times 2, that is 18. The addition is done in 64 bits because a configured value of
    // 0x7FFFFFFF would overflow 32 bits. A maximum that is not positive is passed on as it stands,
    // without the addition.
    info.initialBatches = PRESPsService_unlimitedProduct(int64_t{rw->_writerResourceLimits.initialBatches} + 1, channels);
    info.maxBatches = rw->_writerResourceLimits.maxBatches > 0
                          ? PRESPsService_unlimitedProduct(int64_t{rw->_writerResourceLimits.maxBatches} + 1, channels)
                          : rw->_writerResourceLimits.maxBatches;
    // Two sources can force the MD5 key hash: a bit of the endpoint's security attributes or the
    // property. The driver later takes its value from this field, so the type plug-in and the
    // driver agree on how keys are hashed.
    info.forceMd5KeyHash = (writer->security.attributes.endpointSecurityAttributes & 0x10) != 0 ||
                                   lists.boolean("dds.type_plugin.force_md5_keyhash", 0)
                               ? 1
                               : 0;
    // The array has room for the largest number of distinct encapsulations that
    // buildEncapsulations accepts, so the loop cannot run past it. It lives in this block, which
    // lasts beyond the attach that reads it.
    PRESTypePluginEncapsulationInfo pluginEncapsulations[PRES_PS_SERVICE_ENCAPSULATION_COUNT_MAX]{};
    for (size_t i = 0; i < encapsulations.size(); ++i) {
      pluginEncapsulations[i].encapsulationId = static_cast<QEXEncapsulationId>(encapsulations[i].encapsulationId);
    }
    info.encapsulationCount = static_cast<int32_t>(encapsulations.size());
    info.encapsulations = pluginEncapsulations;
    info.userObject = writer->_parent.parent.userObject;
    // Raised before the call, so that the undo also clears what a failing attach may have left in
    // endpointData.
    attempt.attached = true;
    if (!PRESPsService_attachTypePlugin(f, rw->_typePlugin, &info, &rw->_propertyList, &rw->endpointData, METHOD)) {
      break;
    }
    // Asks for the largest serialized size under each encapsulation and keeps the maximum. A value
    // already on the record is raised but not lowered. The break in the loop only ends the search
    // when the type plug-in cannot tell a size; it is not a failure of the enable.
    for (const QEXEncapsulationInfo &e : encapsulations) {
      if (rw->_typePlugin == nullptr || rw->_typePlugin->getSerializedSampleMaxSizeFnc == nullptr) break;
      const uint32_t size = rw->_typePlugin->getSerializedSampleMaxSizeFnc(
          rw->endpointData, 1, static_cast<QEXEncapsulationId>(e.encapsulationId), 0);
      // The comparison is made in 64 bits because one side is unsigned and the other signed. In 32
      // bits a stored -1 would be converted to the largest unsigned value, and no size could
      // exceed it. Sizes above INT32_MAX are stored as INT32_MAX.
      if (static_cast<int64_t>(size) > rw->_maxSerializedSampleSize) {
        rw->_maxSerializedSampleSize = size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(size);
      }
    }
    keepDurationPacing(rw, batch);
    // The driver property from the record.
    const PRESResourceLimitsQosPolicy &limits = rw->_resourceLimits;
    const PRESWriterResourceLimitsQosPolicy &writerLimits = rw->_writerResourceLimits;
    // From here the driver property is filled from the record, field by field. What counts for the
    // driver is the state at the creation call further down, so a setting that depends on a later
    // step is written later, such as the filter limits, the names and the security values.
    driver.sampleAllocation = {limits.initialSamples, limits.maxSamples, limits.sampleIncrement};
    driver.unblockRequestAllocation = {writerLimits.initialConcurrentBlockingThreads,
                                       writerLimits.maxConcurrentBlockingThreads,
                                       writerLimits.concurrentBlockingThreadsIncrement};
    driver.asynchronousPublishing = rw->_flowController != nullptr ? 1 : 0;
    // The write road completes the samples of an asynchronous writer that no best-effort reader
    // needs, so that the history reclaims them once they are acknowledged.
    writer->writeState.asynchronousPublishing = driver.asynchronousPublishing;
    driver.deadlineQos.deadlinePeriod = rw->_deadline;
    driver.historyKind = rw->_history.kind;
    driver.historyDepth = rw->_history.depth;
    driver.durabilityKind = rw->_durability.kind;
    driver.durabilityWord = rw->_durability.direct_communication;
    driver.destinationOrderKind = rw->_destinationOrder.kind;
    driver.destinationOrderScope = rw->_destinationOrder.scope;
    driver.sourceTimestampTolerance = rw->_destinationOrder.sourceTimestampTolerance;
    driver.rtpsServiceKind = rw->_serviceKind;
    driver.lifespanQos.duration = rw->_lifespan;
    driver.typePluginQos = rw->_typeSupport.pluginData;
    driver.reliabilityQos.kind = reliable ? 2 : 1;
    // An application-acknowledging writer keeps each sample until its readers' applications have
    // acknowledged it, not only the protocol.
    driver.reliabilityQos.acknowledgmentKind = rw->_ackMode;
    // The driver keeps one session per channel, the extra topic-query channel included. The number
    // has to match the length of the channel arrays, because the driver is given pointers to their
    // first elements.
    driver.numberOfSessions = channels;
    driver.batchEnabled = batch.enable;
    driver.batchWord = batch.threadSafeWrite;
    driver.enforceMaxDataBytes = info.enforceMaxBatchDataBytes;
    driver.batchMaxDataBytes = batch.maxDataBytes;
    driver.batchMaxMetaDataBytes = batch.maxMetaDataBytes;
    driver.batchMaxSamples = batch.maxSamples;
    driver.initialBatches = writerLimits.initialBatches;
    driver.maxBatches = writerLimits.maxBatches;
    driver.batchSourceTimestampResolution = batch.sourceTimestampResolution;
    driver.minKeepDuration = rw->_reliableWriter.disablePositiveAcksMinSampleKeepDuration;
    driver.maxKeepDuration = rw->_reliableWriter.disablePositiveAcksMaxSampleKeepDuration;
    driver.dynamicKeepDuration = rw->_reliableWriter.disablePositiveAcksEnableAdaptiveSampleKeepDuration;
    driver.instanceReplacementKind = writerLimits.instanceReplacement;
    driver.replaceEmptyInstances = writerLimits.replaceEmptyInstances;
    driver.firstVirtualSn = rw->_initialVirtualSn;
    driver.virtualWriterAllocation = {writerLimits.initialVirtualWriters, writerLimits.maxVirtualWriters, -1};
    driver.accessScope = rw->_groupAccessScope;
    driver.coherentAccess = rw->_groupCoherentAccess;
    driver.orderedAccess = rw->_groupOrderedAccess;
    driver.autopurgeUnregisteredInstancesDelay = rw->_writerDataLifecycle.autopurgeUnregisteredInstancesDelay;
    driver.autopurgeDisposedInstancesDelay = rw->_writerDataLifecycle.autopurgeDisposedInstancesDelay;
    driver.remoteReaderCountMax = writerLimits.maxRemoteReaders;
    driver.appAckRemoteReaderCount = writerLimits.maxAppAckRemoteReaders;
    driver.enableHistoricalSession = rw->_topicQueryDispatch.enable;
    // Instances and key hashes concern keyed writers. For an unkeyed one these fields keep the
    // defaults, and the properties in this branch are not read.
    if (!unkeyed) {
      driver.maxSamplesPerInstance = limits.maxSamplesPerInstance;
      driver.instanceHashBuckets = limits.instanceHashBuckets;
      driver.instanceAllocation = {limits.initialInstances, limits.maxInstances, limits.instanceIncrement};
      driver.writeSetting = writerLimits.autoregisterInstances;
      driver.forceMD5KeyHash = info.forceMd5KeyHash;
      // The discovery and inter-participant writers take the three settings from the participant.
      const Lists participantOnly{lists.participant, nullptr};
      // Reads the participant's list, which participantOnly holds in the place of the endpoint's
      // list, so that the plain lookup finds it. The property names are joined from a prefix and
      // an ending. That allocates memory, which is why the calls are wrapped by
      // withoutAllocationFailure.
      auto participantSettings = [&](const std::string &prefix, int inlineKeyHash) {
        driver.disableInlineKeyHash = participantOnly.boolean((prefix + "disable_inline_keyhash").c_str(), inlineKeyHash);
        driver.disableInlineKeyHashInDispose =
            participantOnly.boolean((prefix + "disable_inline_keyhash_in_dispose").c_str(), 0);
        driver.disableSerializeKeyInDispose =
            participantOnly.boolean((prefix + "disable_serialize_key_in_dispose").c_str(), 1);
      };
      bool named = true;
      // The discovery writers are recognized by their key kind and leave out the inline key hash
      // by default (1), while the inter-participant writer sends it by default (0). Other writers
      // take the value from their own record.
      if (f->keyKind == PRES_TYPEPLUGIN_GUID_KEY) {
        named = withoutAllocationFailure(
            [&] { participantSettings("dds.participant.discovery_data_writer.protocol.", 1); });
      } else if (objectId == INTER_PARTICIPANT_WRITER) {
        named = withoutAllocationFailure(
            [&] { participantSettings("dds.participant.inter_participant_data_writer.protocol.", 0); });
      } else {
        driver.disableInlineKeyHash = rw->_disableInlineKeyhash;
        driver.disableInlineKeyHashInDispose =
            lists.boolean("dds.data_writer.protocol.disable_inline_keyhash_in_dispose", 0, true) ? 1 : 0;
        driver.disableSerializeKeyInDispose = rw->_serializeKeyWithDispose ? 0 : 1;
      }
      if (!named) {
        PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "allocate participant property names");
        break;
      }
    }
    // The distinct encapsulations' buffer settings.
    if (!PRESPsService_getEncapsulationInfoFromProperties(service, encapsulations.data(),
                                                          static_cast<int32_t>(encapsulations.size()), rw)) {
      PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "getSerializedBufferMemoryMgmtProperties");
      break;
    }
    driver.keepReaderAppAckState = lists.boolean("dds.data_writer.protocol.keep_reader_appack_state", 1) ? 1 : 0;
    driver.allowOutOfOrderWrite = lists.boolean("dds.data_writer.history.allow_out_of_order_write", 0, true) ? 1 : 0;
    // Send-window bounds.
    const int32_t maxWindow = rw->_reliableWriter.maxSendWindowSize;
    const int32_t minWindow = rw->_reliableWriter.minSendWindowSize;
    driver.sendWindowSize = maxWindow;
    // A maximum of -1 means no limit, and the current window is then unlimited as well. Otherwise
    // it is the minimum if that is set and below the maximum: 32 and 256 give 32, while -1 and 40
    // give 40. Automatic throttling may replace the result later.
    rw->_currentSendWindowSize = maxWindow == -1 ? -1 : (minWindow != -1 && minWindow < maxWindow ? minWindow : maxWindow);
    // Local durability.
    if (driver.durabilityKind >= 1 && driver.durabilityKind <= 3) {
      // Changes the durability of the driver's history only; the record's own kind stays as
      // configured. The text property has precedence, and an unknown text fails the enable. Only
      // if it is absent can the purge property turn the history volatile. A writer that is
      // volatile already does not come here.
      const char *local = lists.text("dds.data_writer.history.local_durability");
      if (local != nullptr) {
        if (strcasecmp(local, "DDS_VOLATILE_DURABILITY_QOS") == 0) {
          driver.durabilityKind = 0;
        } else if (strcasecmp(local, "DDS_TRANSIENT_LOCAL_DURABILITY_QOS") == 0) {
          driver.durabilityKind = 1;
        } else {
          PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s,
                        "unexpected value for dds.data_writer.history.local_durability property");
          break;
        }
      } else if (lists.boolean("dds.data_writer.history.purge_samples_after_acknowledgment", 0, true)) {
        driver.durabilityKind = 0;
      }
    }
    // The durable history's key goes to the driver as it stands; it is never logged.
    driver.keyMaterialKey = const_cast<char *>(lists.text(PRES_WRITER_HISTORY_DRIVER_KEY_MATERIAL_PROPERTY));
    // Per-encapsulation pool thresholds.
    std::vector<PRESTypePluginAttribute> attributes;
    // One attribute per property. The vector is the storage from which attributeList is built, so
    // it has to stay in scope until both lookups below are done.
    if (!withoutAllocationFailure([&] { attributes.resize(rw->_propertyList._length); })) {
      PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "allocate type plugin attributes");
      break;
    }
    const PRESTypePluginAttributeList attributeList =
        PRESPsService_toAttributeList(&rw->_propertyList, attributes.data());
    driver.poolBufferMaxSize = PRESTypePlugin_getPoolBufferMaxSize(&attributeList, PRES_TYPEPLUGIN_ENDPOINT_WRITER);
    QEXEncapsulationId ids[PRES_PS_SERVICE_ENCAPSULATION_COUNT_MAX]{};
    for (size_t i = 0; i < encapsulations.size(); ++i) ids[i] = static_cast<QEXEncapsulationId>(encapsulations[i].encapsulationId);
    int found = 0;
    // Without encapsulations there is nothing to look up. The ids are passed in the order of the
    // distinct list, so the threshold at a position belongs to the encapsulation at the same
    // position.
    if (!encapsulations.empty() &&
        !PRESTypePlugin_getEncapsulationPropertyValueAsInt(
            driver.poolBufferThresholds, &found, "dds.data_writer.history.memory_manager.fast_pool.pool_buffer_max_size",
            &attributeList, static_cast<int32_t>(encapsulations.size()), ids)) {
      PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "encapsulationPoolBufferThresholds");
      break;
    }
    // Virtual heartbeats.
    const PRESPsReliableWriterProtocol &r = rw->_reliableWriter;
    // Group scope counts here only for access scope 2 and a service kind other than 1. It decides
    // whether an automatic period means the ordinary heartbeat period or none.
    const bool groupScope = rw->_groupAccessScope == 2 && rw->_serviceKind != 1;
    // Only a reliable writer sends virtual heartbeats: by sample count, by a finite period, or by
    // an automatic period under group scope. A period of {-1, 0} outside group scope with a sample
    // count of -1 gives none. The result also turns off both filter optimizations below.
    const bool virtualHeartbeats =
        reliable && (r.samplesPerVirtualHeartbeat != -1 ||
                     (!isInfinite(r.virtualHeartbeatPeriod) && (!isAutomatic(r.virtualHeartbeatPeriod) || groupScope)));
    driver.virtualWriterInfoEnabled = virtualHeartbeats ? 1 : 0;
    // The acknowledgement waiters' pool.
    REDAFastBufferPoolProperty waiterGrowth{};
    // The same three limits as for the driver's unblock requests, so the number of threads that
    // may wait for acknowledgements follows the setting for concurrently blocking threads.
    waiterGrowth.growth = {writerLimits.initialConcurrentBlockingThreads, writerLimits.maxConcurrentBlockingThreads,
                           writerLimits.concurrentBlockingThreadsIncrement};
    rw->_waitForAcknowledgementPool = REDAFastBufferPool_newWithNotification(
        sizeof(PRESPsWriterWaitNode), alignof(PRESPsWriterWaitNode), &waitForAcknowledgementBufferInitialize,
        nullptr, nullptr, nullptr, &waiterGrowth);
    if (rw->_waitForAcknowledgementPool == nullptr) {
      PRES_logError(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "WaitForAcknowledgement BufferPool");
      break;
    }
    // The history plug-in.
    const char *pluginName = PRESSequenceProperty_getValue(lists.endpoint, PRES_PS_WRITER_HISTORY_PLUGIN_NAME_PROPERTY);
    // The writer's own property comes first, then the participant's, and the memory history if
    // neither names one. From here on the name is not null, which the comparison below relies on.
    if (pluginName == nullptr) pluginName = PRESSequenceProperty_getValue(lists.participant, PRES_PS_WRITER_HISTORY_PLUGIN_NAME_PROPERTY);
    if (pluginName == nullptr) pluginName = PRES_PS_WRITER_HISTORY_MEMORY_PLUGIN_NAME;
    const bool odbc = std::strcmp(pluginName, PRES_PS_WRITER_HISTORY_ODBC_PLUGIN_NAME) == 0;
    bool lazyModes = false;
    // Reads the modes that the step for the encapsulations' buffer settings has worked on, so it
    // must stay behind that call. One encapsulation with mode 1 for getting or returning buffers
    // is enough to set the flag.
    for (QEXEncapsulationInfo &e : encapsulations) {
      lazyModes = lazyModes || QEXEncapsulationInfo_getMode(e) == 1 || QEXEncapsulationInfo_returnMode(e) == 1;
    }
    // The combinations that cannot work are refused before the plug-in is asked for. Otherwise a
    // writer that fails anyway could cause the database history to be created and registered in
    // the service. Turbo mode counts as batching here, because the effective settings are tested.
    if (batch.enable && odbc) {
      PRES_logError(SUB, METHOD, &QEX_LOG_ANY_s, "unsupported durable writer history and batching");
      break;
    }
    if (multiChannels > 0 && odbc) {
      PRES_logError(SUB, METHOD, &QEX_LOG_ANY_s, "unsupported durable writer history and multi-channel");
      break;
    }
    if (batch.enable && lazyModes) {
      PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "Invalid allocation mode when batches are enabled");
      break;
    }
    if (odbc && lazyModes) {
      PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "Invalid allocation mode when ODBC plugin is used");
      break;
    }
    ZOVA_WriterHistory_Plugin *plugin = writerHistoryPlugin(service, pluginName, lists.participant, worker, METHOD);
    if (plugin == nullptr) break;
    // Remote-reader filters.
    if (plugin->classId == ODBC_PLUGIN_CLASS && writerLimits.maxRemoteReaderFilters != -1 &&
        writerLimits.maxRemoteReaderFilters != 0) {
      // A warning and not a failure. The configured value stays on the record; the value in effect
      // is worked out just below from the record and the plug-in's class.
      PRES_logWarning(SUB, METHOD, &QEX_LOG_ANY_s,
                      "finite max_remote_reader_filters not supported with durable writer history. The value will be "
                      "changed to UNLIMITED");
    }
    const int32_t classId = plugin->classId;
    rw->_effectiveMaxRemoteReaderFilters = PRESPsServiceWriterRW_getEffectiveMaxRemoteReaderFilters(rw, &classId);
    driver.maxRemoteReaderFilters = rw->_effectiveMaxRemoteReaderFilters;
    // When the effective number is unlimited, the configured number cannot serve as the size of
    // the status storage, so the separate limit is taken. This includes a writer whose finite
    // setting was changed to unlimited because of the history plug-in.
    const int32_t filterCapacity = rw->_effectiveMaxRemoteReaderFilters == -1 ? writerLimits.maxRemoteReaderFiltersLimit
                                                                             : writerLimits.maxRemoteReaderFilters;
    attempt.filterStatus = true;
    if (QEXOsapiHeap_allocateStructure(&rw->_filterStatus, "COMMENDFilterStatusEx") == nullptr) {
      PRES_logError(SUB, METHOD, &QEXOsapiHeap_LOG_NO_SPACE_STRUCTURE_d, static_cast<int>(sizeof(COMMENDFilterStatusEx)));
      break;
    }
    // The undo finalizes this structure even if the initialization below fails. The zeroed memory
    // gives it defined fields to look at in that case.
    std::memset(static_cast<void *>(rw->_filterStatus), 0, sizeof(COMMENDFilterStatusEx));
    if (!COMMENDFilterStatusEx_initialize(rw->_filterStatus, filterCapacity)) {
      PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "Could not initialize _filterStatus. Check maxRemoteReaderFilters");
      break;
    }
    // Cached cookies.
    if (driver.cookieMaxSize >= 1) {
      // Created only when the driver property has room for cookies. Otherwise the pool pointer
      // stays null, and the driver gets null in the last entry of its listener storage.
      REDAFastBufferPoolProperty cookieGrowth{};
      cookieGrowth.growth = {2, -1, -1};
      rw->_cachedCookiePool = REDAFastBufferPool_new(driver.cookieMaxSize, 1, &cookieGrowth);
      if (rw->_cachedCookiePool == nullptr) {
        PRES_logError(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "cached cookie pool");
        break;
      }
    }
    fillDriverListener(service, rw);
    // Filter optimizations.
    const bool eligible = multiChannels == 0 && isInfinite(rw->_liveliness.leaseDuration) && !batch.enable &&
                          (rw->_typePlugin == nullptr || rw->_typePlugin->languageKind != PRES_TYPEPLUGIN_NON_DDS_TYPE ||
                           rw->_supportsCdrEncapsulation) &&
                          writerLimits.maxRemoteReaderFilters != 0;
    // Both optimizations start as allowed, the properties may turn them off, and the conditions
    // below may turn them off but not on. An empty property list skips the lookups, whose defaults
    // would give the same result.
    bool keyOnly = true, filterOptimization = true;
    if (rw->_propertyList._length > 0) {
      keyOnly = lists.boolean("dds.data_writer.enable_key_only_filter_optimization", 1);
      filterOptimization = lists.boolean("dds.data_writer.enable_filter_optimization", 1);
    }
    // The key-only optimization needs a key defined by the user. The general one below is refused
    // to discovery writers only, so an unkeyed writer can still have it. A finite liveliness
    // lease, batching, locator filters or virtual heartbeats switch off both: a lease of 10 s is
    // enough.
    if (!(f->keyKind == PRES_TYPEPLUGIN_USER_KEY && eligible && !virtualHeartbeats)) keyOnly = false;
    if (f->keyKind == PRES_TYPEPLUGIN_GUID_KEY || !eligible || virtualHeartbeats) filterOptimization = false;
    rw->_keyOnlyFilterOptimization = keyOnly ? 1 : 0;
    rw->_filterOptimization = filterOptimization ? 1 : 0;
    // The writer evaluates its readers' filters itself unless it may keep none or its samples
    // cannot be read by a filter; with the filter optimization on it compiles them with their
    // filter types' writer operations as well.
    const bool typeFilterable = rw->_typePlugin == nullptr ||
                                rw->_typePlugin->languageKind != PRES_TYPEPLUGIN_NON_DDS_TYPE ||
                                rw->_supportsCdrEncapsulation;
    rw->_writerSideFiltering = rw->_effectiveMaxRemoteReaderFilters != 0 && typeFilterable ? 1 : 0;
    rw->_filteredTypeWriter = rw->_writerSideFiltering && filterOptimization ? 1 : 0;
    // The pool of key-only readers starts with one entry per initial instance and may grow to
    // instances times filters: 100 instances and 32 filters ask for 3200.
    if (keyOnly) {
      driver.keyOnlyReaderPoolEnabled = 1;
      driver.keyOnlyReaderPoolGrowth.growth = {limits.initialInstances,
                                               PRESPsService_unlimitedProduct(limits.maxInstances,
                                                                              writerLimits.maxRemoteReaderFilters),
                                               -1};
    }
    // Stays behind the send-window calculation, because with throttling enabled it overwrites the
    // current window.
    autoThrottle(rw, lists);
    const bool resizeOnPushPull =
        lists.boolean("dds.data_writer.protocol.resize_send_window_based_on_push_pull_ratio", 0);

    // The protocol properties and the names.
    if (QEXOsapiHeap_allocateStructure(&anonProperty, "COMMENDAnonWriterServiceWriterProperty") == nullptr) {
      PRES_logError(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "commendAnonWriterProperty");
      break;
    }
    // Both protocol properties are on the heap, and both are allocated although one of them will
    // be used, so the freeing at the end is the same for either kind of writer.
    COMMENDAnonWriterServiceWriterProperty_getDefault(anonProperty);
    if (QEXOsapiHeap_allocateStructure(&srProperty, "COMMENDSrWriterServiceWriterProperty") == nullptr) {
      PRES_logError(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "commendSrWriterProperty");
      break;
    }
    COMMENDSrWriterServiceWriterProperty_getDefault(srProperty);
    // A writer whose window is resized by the push-pull ratio does not start with the smallest
    // window; without that property it does.
    srProperty->startWithMinSendWindow = resizeOnPushPull ? 0 : 1;
    srProperty->silentPeerMaxRequests =
        lists.integer(PRES_SILENT_PEER_MAX_REQUESTS_PROPERTY, srProperty->silentPeerMaxRequests, true);
    const int32_t silentPeriod = lists.integer(PRES_SILENT_PEER_MAX_PERIOD_SEC_PROPERTY, -1, true);
    // A negative value, which is also the fallback for a missing property, keeps the default
    // period of the protocol property. Zero is accepted as a setting.
    if (silentPeriod >= 0) srProperty->silentPeerMaxPeriod = QEXNtpTime{silentPeriod, 0};
    // Fills the name buffers of the frame and the writer's reference to the topic type. The undo
    // clears that reference again. The driver property then points to the buffers, so the names
    // must be there before the driver is created.
    if (!PRESParticipant_copyStringsFromTopicType(participant, f->topicName, PRES_PS_SERVICE_ENABLE_NAME_LENGTH_MAX,
                                                  f->typeName, PRES_PS_SERVICE_ENABLE_NAME_LENGTH_MAX, nullptr,
                                                  &writer->topicTypeWR, nullptr, worker)) {
      PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "topic and type name");
      break;
    }
    driver.topicName = f->topicName;
    driver.typeName = f->typeName;
    // The property is looked up for kinds 0x02 and 0x03 only; for other kinds the setting is off
    // whatever the property says.
    driver.use42eAlignment =
        (kind == 0x02 || kind == 0x03) && lists.boolean("dds.data_writer.type_support.use_42e_alignment", 0, true) ? 1 : 0;
    int filterOnSerialized = 0;
    if (!PRESTopic_typeRequiresFilterOnSerialized(&f->localTopicWR, &filterOnSerialized, participant, worker)) {
      PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "typeRequiresFilterOnSerialized property");
      break;
    }
    driver.filterOnSerializedOnly = filterOnSerialized;
    rw->_filterOnSerialized = filterOnSerialized;
    // Handed to the driver only if a participant is set in it. Payload protection needs the
    // participant and the writer's crypto handle, whereas a sample signature needs the participant
    // alone, so either condition can make the structure count.
    PRESWriterHistoryDriverSecurity security{};
    if ((writer->security.attributes.endpointSecurityAttributes & 0x18) != 0) {
      security.participant = participant;
      security.encodingKeyHandle = writer->security.localCryptoHandle;
    }
    driver.endianness = lists.integer("dds.data_writer.history.endianness", -1, true);
    driver.computeSampleSignature = lists.boolean("dds.data_writer.compute_sample_signature", 0) ? 1 : 0;
    if (driver.computeSampleSignature) {
      driver.signatureKey = PRESParticipant_getSessionNonce(participant);
      // The signature is the participant's plug-ins' to make, whether or not the payload is
      // encoded (that takes the crypto handle too).
      security.participant = participant;
    }
    // The driver.
    PRESWriterHistoryDriverListenerStorage storage{};
    // The values that the driver's listener operations are given as context: the service, the
    // writer's reference to itself and the cookie pool. The cookie pool must therefore exist
    // before the driver and be deleted after it.
    storage.value[0] = service;
    storage.value[1] = &writer->selfReference;
    storage.value[2] = rw->_cachedCookiePool;
    // The group's original-writer record, from which the writers of a GROUP-scope publisher number
    // their samples across the publisher.
    PRESPsWriterGroup *group = writer->_group;
    // The steps before this prepare its input. It gets pointers to the first elements of the
    // channel arrays, or to the inline fields for one channel, so that storage must not move or be
    // freed while the driver lives. The filter limits, the listener structure and the
    // encapsulation settings must be final by now.
    rw->_whDriver = PRESWriterHistoryDriver_new(
        channelSn(rw, 0, 0), channelSn(rw, 1, 0), channelSn(rw, 3, 0), &driver, &f->guid, &rw->_virtualGuid,
        group != nullptr ? &group->originalWriterInfo : nullptr,
        nullptr, lists.participant, lists.endpoint, rw->_typePlugin, rw->endpointData, pluginName, plugin, channels,
        channelIndexes(rw), participant->clock, participant->clock, static_cast<int32_t>(encapsulations.size()),
        encapsulations.data(), &rw->whDriverListener, &storage, f->recordEa,
        security.participant != nullptr ? &security : nullptr);
    if (rw->_whDriver == nullptr) {
      PRES_logError(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "WriterHistoryDriver");
      break;
    }
    // The application may have opened a coherent set before the writer was enabled, when there was
    // no driver to tell. The open set is passed on now, before samples can reach the history.
    if (rw->coherentChangesOpen) PRESWriterHistoryDriver_beginCoherentChanges(rw->_whDriver);
    if (!PRESPsService_createWriterLoanedSamplePool(rw)) {
      PRES_logError(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "loaned sample pool");
      break;
    }
    // Batching: the driver flushes the writer's batches unless writes are thread safe.
    writer->exposedDriver = batch.enable && !batch.threadSafeWrite ? rw->_whDriver : nullptr;

    // Asynchronous publication: the publisher's job-dispatcher thread runs the send agents of
    // the writer's RTPS writers under the flow controller's token bucket. The writers of one
    // publisher share the thread (its key is the publisher's object id), and the thread runs the
    // agents inside the publisher's exclusive area, where every write of its writers runs too.
    const uint32_t groupObjectId = group != nullptr ? group->_parent._parent.guid.objectId : 0;
    if (rw->_flowController != nullptr) {
      const PRESThreadSettings &settings = f->asynchronousPublisher->thread;
      // Only a writer with a flow controller comes to this check. A publisher that disables
      // asynchronous writing cannot serve it, so the enable fails; it does not fall back to
      // synchronous sending.
      if (f->asynchronousPublisher->disableAsynchronousWrite) {
        PRES_logError(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "disabled asynchPubThread");
        break;
      }
      QEXEventJobDispatcher *dispatcher =
          participant->facade != nullptr ? participant->facade->jobDispatcher : nullptr;
      if (rw->_asynchPubThread == nullptr && dispatcher != nullptr) {
        // The whole key is cleared before the group's object id is copied into its first bytes.
        // Leftover bytes behind the id would make the keys of two writers of one group differ, and
        // they would not find the same thread. A thread already on the record is kept and not
        // asked for again.
        QEXEventJobDispatcherParam key;
        std::memset(&key, 0, sizeof key);
        std::memcpy(key.octet, &groupObjectId, sizeof groupObjectId);
        QEXEventJobDispatcherThreadProperty threadProperty;
        std::memset(&threadProperty, 0, sizeof threadProperty);
        threadProperty.priority = settings.priority;
        threadProperty.stackSize = settings.stackSize;
        threadProperty.options = settings.mask;
        threadProperty.cpu = settings.cpuBitmap;
        rw->_asynchPubThread = QEXEventJobDispatcher_assertThread(dispatcher, &key, f->recordEa, &threadProperty, worker);
      }
      if (rw->_asynchPubThread == nullptr) {
        PRES_logError(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "asynchPubThread");
        break;
      }
    }
    // Only a finite flush delay needs a thread. A batch without one is flushed when it is full or
    // on request, and the writer then enables even if the publisher has switched asynchronous
    // flushing off. A turbo-mode writer with its default delay does come here.
    if (batch.enable && !isInfinite(batch.maxFlushDelay)) {
      if (f->asynchronousPublisher->disableAsynchronousBatch) {
        PRES_logError(SUB, METHOD, &QEX_LOG_ANY_s, "asynchronous flushing is not enabled");
        break;
      }
      if (!batch.threadSafeWrite) {
        PRES_logError(SUB, METHOD, &QEX_LOG_ANY_s, "asynchronous flushing and non protected write are not supported");
        break;
      }
      // The group is needed because the thread is stored in it. The two flags tell the undo
      // whether this attempt started the thread or only added a reference. The same holds for the
      // topic-query thread below.
      if (group == nullptr ||
          !referenceGroupThread(f, &group->batchEventThread, "rBat", f->asynchronousPublisher->asynchronousBatchThread,
                                &PRESPsWriter_onFlushBatch, groupObjectId, &attempt.batchThreadStarted,
                                &attempt.batchThreadReferenced)) {
        break;
      }
    }
    if (rw->_topicQueryDispatch.enable) {
      if (f->asynchronousPublisher->disableTopicQueryPublication) {
        PRES_logError(SUB, METHOD, &QEX_LOG_ANY_s, "topic query publication is not enabled");
        break;
      }
      if (group == nullptr ||
          !referenceGroupThread(f, &group->topicQueryDispatchEventThread, "rTqd",
                                f->asynchronousPublisher->topicQueryPublicationThread,
                                &PRESPsService_onWriterServiceDispatchActiveTopicQueriesEvent, groupObjectId,
                                &attempt.topicQueryThreadStarted, &attempt.topicQueryThreadReferenced)) {
        break;
      }
      // A shortcut to the thread inside the group, not a reference of its own. The undo clears it
      // after releasing the thread.
      rw->_groupTopicQueryDispatchEventGenerator = &group->topicQueryDispatchEventThread;
    }

    // The common protocol values.
    const bool anonymous = f->anonymous;
    // The anonymous writer and the writers per channel have different property structures. The
    // pointers select the one in use, so the locators and the secure receivers below are filled by
    // common code.
    int32_t *locatorCount = anonymous ? &anonProperty->unicastLocatorCount : &srProperty->unicastLocatorCount;
    QEXNetioLocator *locators = anonymous ? anonProperty->unicastLocators : srProperty->unicastLocators;
    *locatorCount = 0;
    if (!PRESParticipant_fillLocalEndpointLocator(participant, locatorCount, locators, &rw->_unicastLocators.value,
                                                  objectId, 0, worker)) {
      PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "fillLocalEndpointLocator");
      break;
    }
    MIGGeneratorSecureReceivers *secure = anonymous ? &anonProperty->secureReceivers : &srProperty->secureReceivers;
    // Without authentication the secure receivers keep the defaults of the property. With it,
    // protection of submessages follows the writer's own attributes, while protection of whole
    // messages follows the participant's.
    if (PRESParticipant_isAuthenticationEnabled(participant)) {
      secure->submessageProtected = (writer->security.attributes.endpointSecurityAttributes & 0x04) != 0 ? 1 : 0;
      // A participant whose RTPS messages are protected protects every message but those of the
      // writers a receiver takes unprotected (participant announcements, the stateless and the
      // volatile secure channels, which carry the handshake and the keys).
      secure->messageProtected = participant->_security.pluginParticipantSecurityAttributes != 0 &&
                                         objectId != PARTICIPANT_WRITER && objectId != STATELESS_MESSAGE_WRITER &&
                                         objectId != VOLATILE_SECURE_WRITER
                                     ? 1
                                     : 0;
      if (objectId != PARTICIPANT_WRITER && objectId != STATELESS_MESSAGE_WRITER && objectId != VOLATILE_SECURE_WRITER) {
        secure->localCryptoHandle = participant->_security.localInterceptorHandle;
      }
    }
    const COMMENDWriterInfo writerInfo = [&] {
      // Names the writer's record together with channel 0. It is used for the anonymous writer,
      // which has a single channel entry; the loop below builds its own information for each
      // channel.
      const PRESPsServiceWriterStorage s{f->endpointWR, 0};
      return PRESPsServiceWriterStorage_toWriterInfo(&s);
    }();
    REDAExclusiveArea *ea = f->recordEa;
    if (anonymous) {
      anonProperty->hasKey = isKeyedKind(kind) ? 1 : 0;
      anonProperty->transportPriority = rw->_transportPriority;
      // The smaller of the two sizes bounds the copy, so it neither reads past the record's list
      // nor writes past the property's if their lengths differ.
      std::memcpy(anonProperty->aliasList, rw->_enabledTransports,
                  std::min(sizeof anonProperty->aliasList, sizeof rw->_enabledTransports));
      anonProperty->heartbeatRate = rw->_anonBroadcastPeriod;
      anonProperty->domainBroadcastPeriod = rw->_anonPeriod2;
      anonProperty->replyDelay = rw->_reliableWriter.minNackResponseDelay;
      anonProperty->maxReplyBytes = rw->_reliableWriter.maxBytesPerNackResponse;
      COMMENDWriterService *anonw =
          service->_anonWriterService != nullptr ? &service->_anonWriterService->methods : nullptr;
      // The three protocol services share one method table, whose createWriter takes the property
      // type of the reliable service. The anonymous service gets its own structure through that
      // pointer, so the property passed must always fit the service called. The activity and
      // status listeners are null here.
      if (anonw == nullptr || anonw->createWriter == nullptr ||
          !anonw->createWriter(anonw, &rw->_anonRtpsWriterWR, objectId, &service->protocolListeners.writerSampleListener,
                               nullptr, nullptr, &writerInfo,
                               reinterpret_cast<const COMMENDSrWriterServiceWriterProperty *>(anonProperty),
                               channelSn(rw, 0, 0), channelSn(rw, 1, 0), nullptr, nullptr, nullptr, ea, worker)) {
        PRES_logError(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "Writer in anonwService");
        break;
      }
      attempt.anonymousWriter = true;
    } else {
      COMMENDSrWriterServiceWriterProperty &p = *srProperty;
      p.keyed = isKeyedKind(kind) ? 1 : 0;
      p.transportPriority = rw->_transportPriority;
      std::memcpy(p.transportAliasList, rw->_enabledTransports,
                  std::min(sizeof p.transportAliasList, sizeof rw->_enabledTransports));
      p.batchingEnabled = batch.enable;
      // Samples larger than a message go out as fragments unless the writer batches.
      p.fragmentationAllowed = batch.enable ? 0 : 1;
      if (rw->_flowController != nullptr) {
        // The bucket and the thread belong together: the thread sends the writer's samples as the
        // bucket pays for them. The fragment size assigned below also limits a sample that would
        // fit into one message but costs more than one token.
        p.tokenBucket = PRESFlowController_getTokenBucket(rw->_flowController);
        p.asynchPublisherThread = rw->_asynchPubThread;
        // A fragment is never larger than what one token pays for.
        p.maxFragmentSize = rw->_flowControllerBytesPerToken;
        const int32_t maxSamples = rw->_resourceLimits.maxSamples;
        // An unlimited sample count stays -1. Otherwise the value is the count times 128, held at
        // INT32_MAX: 100 samples give 12800. The largest count that is multiplied is 16777215,
        // giving 2147483520, so the product cannot overflow. A property further down may replace
        // the result.
        p.jobGroupPriority = maxSamples < 0                    ? -1
                             : maxSamples > INT32_MAX / 128 ? INT32_MAX
                                                            : maxSamples * 128;
      }
      // Set as soon as the writer has locator filters or the extra topic-query channel, so a
      // writer without filters can be multi-channel here as well.
      p.multiChannel = multiChannels > 0 || rw->_topicQueryDispatch.enable ? 1 : 0;
      p.use43LargeDataFormat = lists.boolean("dds.data_writer.protocol.use_43_large_data_format", 0, true) ? 1 : 0;
      p.transportEncapsulationCount = static_cast<int32_t>(transportLists.size());
      p.transportEncapsulations = transportLists.data();
      p.encapsulationCount = static_cast<int32_t>(encapsulations.size());
      p.encapsulations = encapsulations.data();
      int32_t overhead = 512;
      // The lookup writes into overhead, so a negative number found in the list would stay there.
      // The assignment below puts the default of 512 back for that case and for a failed lookup.
      if (!PRESSequenceProperty_getInt(lists.participant, &overhead, "dds.participant.protocol.rtps_overhead") ||
          overhead < 0) {
        overhead = 512;
      }
      p.rtpsOverhead = overhead;
      rw->_synchronousSampleSizeMax = -1;
      // The size limit for synchronous sending concerns a reliable writer without flow controller,
      // batching or locator filters. For other writers, and when the message size cannot be
      // learned, the field keeps the -1 set above, meaning no limit.
      if (reliable && rw->_flowController == nullptr && !batch.enable && multiChannels == 0 &&
          participant->facade != nullptr && rw->_typePlugin != nullptr &&
          rw->_typePlugin->getSerializedSampleMaxSizeFnc != nullptr) {
        int32_t minMax = 0;
        if (QEXNetioConfigurator_getMinMaxMessageSize(participant->facade->configurator, p.transportAliasList, &minMax,
                                                      worker) &&
            minMax > overhead) {
          // The room left for a sample in the smallest maximum message of the enabled transports.
          // With a message size of 9216 and an overhead of 512 it is 8704. The subtraction is
          // positive because of the condition above, which also makes the later conversion to
          // unsigned correct.
          const int32_t limit = minMax - overhead;
          uint32_t typeMax = 0;
          for (const QEXEncapsulationInfo &e : encapsulations) {
            typeMax = std::max(typeMax, rw->_typePlugin->getSerializedSampleMaxSizeFnc(
                                            rw->endpointData, 1, static_cast<uint16_t>(e.encapsulationId), 0));
          }
          // The limit is recorded only if the type can exceed it. With a limit of 8704, a type of
          // at most 10000 bytes gets 8704, and one of at most 4000 bytes keeps -1.
          if (typeMax > static_cast<uint32_t>(limit)) rw->_synchronousSampleSizeMax = limit;
        }
      }
      PRESPsService_setIgnoreRedundantLoopbackDestinations(service, &p.ignoreRedundantUdpv4LoopbackDestinations,
                                                          &p.ignoreRedundantUdpv6LoopbackDestinations, worker);
      if (reliable) {
        // The locator count filled in earlier is saved across the next call and put back, so the
        // locators remain whatever that call writes there. The assignments after it have the last
        // word on their fields and must stay behind it.
        const int32_t locatorsFilled = p.unicastLocatorCount;
        PRESPsService_fillFastHeartbeatProperty(&p, rw, 0);
        p.unicastLocatorCount = locatorsFilled;
        // An explicit period is used as it stands. An automatic one becomes the ordinary heartbeat
        // period under group scope and infinite otherwise, which matches the condition that
        // decided on virtual heartbeats above.
        p.virtualHeartbeatRate = !isAutomatic(r.virtualHeartbeatPeriod) ? r.virtualHeartbeatPeriod
                                 : groupScope                         ? r.heartbeatPeriod
                                                                      : TIME_INFINITE;
        p.samplesPerVirtualHeartbeat = r.samplesPerVirtualHeartbeat;
        p.nackSuppressionDuration = r.nackSuppressionDuration;
        p.inactivateNonprogressingReaders = r.inactivateNonprogressingReaders;
        p.positiveAcksDisabled = rw->_disablePositiveAcks;
        p.minSampleKeepDuration = r.disablePositiveAcksMinSampleKeepDuration;
        p.maxSampleKeepDuration = r.disablePositiveAcksMaxSampleKeepDuration;
        p.adaptiveSampleKeepDuration = r.disablePositiveAcksEnableAdaptiveSampleKeepDuration;
        p.keepDurationDecreaseFactor = r.disablePositiveAcksDecreaseSampleKeepDurationFactor;
        p.keepDurationIncreaseFactor = r.disablePositiveAcksIncreaseSampleKeepDurationFactor;
        // The starting window serves as the lower bound. It is the value from the window
        // calculation or, with automatic throttling, the configured minimum.
        p.minSendWindowSize = rw->_currentSendWindowSize;
        p.maxSendWindowSize = maxWindow;
        p.sendWindowUpdatePeriod = r.sendWindowUpdatePeriod;
        p.sendWindowIncreaseFactor = r.sendWindowIncreaseFactor;
        p.sendWindowDecreaseFactor = r.sendWindowDecreaseFactor;
        // The inter-participant writer reads the switch from the participant's properties. For
        // discovery writers, known by their key kind, preemptive heartbeats stay on whatever the
        // property says. Other writers use their own list.
        if (objectId == INTER_PARTICIPANT_WRITER) {
          p.disablePreemptiveHeartbeat = Lists{lists.participant, nullptr}.boolean(
                                             "dds.participant.inter_participant_data_writer.protocol."
                                             "disable_preemptive_heartbeat",
                                             0)
                                             ? 1
                                             : 0;
        } else {
          p.disablePreemptiveHeartbeat =
              f->keyKind != PRES_TYPEPLUGIN_GUID_KEY && lists.boolean("dds.data_writer.protocol.disable_preemptive_heartbeat", 0)
                  ? 1
                  : 0;
        }
        p.sendMulticastPeriodicHeartbeats =
            lists.boolean("dds.data_writer.protocol.send_multicast_periodic_heartbeats",
                          r.enableMulticastPeriodicHeartbeat, true)
                ? 1
                : 0;
        p.multicastResendThreshold =
            lists.integer("dds.data_writer.protocol.multicast_repair_threshold", r.multicastResendThreshold);
        p.sendWindowRatioThreshold = lists.integer("dds.data_writer.protocol.dynamic_send_window_ratio_threshold", 2);
        const char *inflight = lists.text("dds.data_writer.protocol.max_inflight_sample_count");
        if (inflight != nullptr) {
          const int32_t value = static_cast<int32_t>(std::strtol(inflight, nullptr, 0));
          // Divides by 256 and rounds up for positive values: 512 gives 2 and 1000 gives 3 + 1 =
          // 4. The result replaces the job-group value derived from the sample limit for
          // flow-controlled writers.
          p.jobGroupPriority = (value >> 8) + ((value & 0xFF) != 0 ? 1 : 0);
        }
        p.suppressAppAck = lists.boolean("dds.data_writer.suppress_appack", 0) ? 1 : 0;
        const char *epoch = PRESSequenceProperty_getValue(lists.endpoint, "dds.data_writer.initial_hb_epoch");
        unsigned initialEpoch = 0;
        // A text that does not begin with a number counts as 0, the same as a missing property,
        // and does not fail the enable.
        if (epoch != nullptr && std::sscanf(epoch, "%u", &initialEpoch) != 1) initialEpoch = 0;
        p.initialHeartbeatEpoch = initialEpoch;
      }
      p.forceFilteredLiveliness = lists.boolean("dds.data_writer.protocol.force_filtered_liveliness", 1) ? 1 : 0;
      // One RTPS writer per channel in the service, object id + 256 per channel.
      auto createPerChannel = [&](COMMENDWriterService *writers, REDAWeakReference PRESPsServiceWriterInfo::*slot,
                                  const char *failure, int32_t *made) {
        // Works for both services: slot selects which weak reference of the channel's entry
        // receives the new writer. The property p is shared by the calls, and the channel index
        // and job priority are set anew in each round.
        for (int32_t i = 0; i < channels; ++i) {
          p.channelIndex = i;
          // The filter sequence has multiChannels elements, so the extra topic-query channel must
          // not index it. That channel, and a channel whose filter value is 0, use the writer's
          // publish priority.
          const int32_t priority = i < multiChannels ? rw->_locatorFilter._seq_buffer[i].filterValue : 0;
          p.jobPriority = priority != 0 ? priority : rw->_publishPriority;
          const PRESPsServiceWriterStorage s{f->endpointWR, i};
          const COMMENDWriterInfo channelWriterInfo = PRESPsServiceWriterStorage_toWriterInfo(&s);
          if (writers == nullptr || writers->createWriter == nullptr ||
              !writers->createWriter(writers, &(channelInfo(rw, i).*slot), objectId + static_cast<uint32_t>(i) * 256,
                                     &service->protocolListeners.writerSampleListener,
                                     &service->protocolListeners.writerActivityListener,
                                     &service->protocolListeners.writerStatusListener, &channelWriterInfo, &p,
                                     channelSn(rw, 0, i), channelSn(rw, 1, i), channelSn(rw, 2, i),
                                     channelSn(rw, 3, i), channelSn(rw, 0, i), ea, worker)) {
            PRES_logError(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, failure);
            return false;
          }
          // Counted only after the writer exists. On a failure the count equals the number of
          // writers made so far, which is what undoWriter destroys.
          ++*made;
        }
        return true;
      };
      COMMENDWriterService *srw = service->_srWriterService != nullptr ? &service->_srWriterService->methods : nullptr;
      COMMENDWriterService *bew = service->_beWriterService != nullptr ? &service->_beWriterService->methods : nullptr;
      // A reliable writer gets both kinds per channel, a best-effort writer the second kind alone.
      // If a reliable one cannot be created, the best-effort round is not started.
      const bool created =
          (!reliable || createPerChannel(srw, &PRESPsServiceWriterInfo::reliableWriterWR, "Writer in srwService",
                                         &attempt.reliableWriters)) &&
          createPerChannel(bew, &PRESPsServiceWriterInfo::bestEffortWriterWR, "Writer in bewService",
                           &attempt.bestEffortWriters);
      if (!created) break;
    }
    // The matched topic-query list and the accepted-request pool.
    if (!PRESPsService_initializeWriterMatchedTopicQueryList(service, rw)) {
      PRES_logError(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "writer matched topic query list");
      break;
    }
    if (!PRESPsService_initializeServiceRequestAcceptedBufferPool(rw)) {
      PRES_logError(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "service request accepted handle buffer pool");
      break;
    }
    if (unkeyed && !PRESWriterHistoryDriver_enable(rw->_whDriver, nullptr, nullptr, worker)) {
      PRES_logError(SUB, METHOD, &QEX_LOG_ENABLE_FAILURE_s, "Writer history driver");
      break;
    }
    // The final property and its remote copy.
    if (QEXOsapiHeap_allocateStructure(&f->finalWriterProperty, "PRESPsSrWriterProperty") == nullptr) {
      PRES_logError(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "finalWriterProperty");
      break;
    }
    PRESPsSrWriterProperty_initialize(f->finalWriterProperty);
    // The writer's liveliness is counted from its enabling.
    rw->_lastManualAssertionTime = f->now;
    rw->_livelinessReferenceTime = f->now;
    // The state changes before the final property is filled, so the writer is already enabled
    // while its property is made. If that fails, the state is put back here, because undoWriter
    // does not touch it. The release order makes the writes above visible to a thread that reads
    // the state with acquire order.
    writer->_parent.parent.state.store(PRES_ENTITY_STATE_ENABLED, std::memory_order_release);
    PRESPsServiceWriterGroupRW view{};
    const PRESPsServiceWriterGroupRW *groupRW = static_cast<const PRESPsServiceWriterGroupRW *>(f->rwGroup);
    // When the frame has no group record, a local one with the group data and the partition from
    // the frame takes its place. It must live until the call below has returned, so it is declared
    // outside this condition.
    if (groupRW == nullptr) {
      view._groupData = *f->groupData;
      view._partition = *f->partitionWR;
      groupRW = &view;
    }
    if (!PRESPsService_fillFinalWriterProperty(service, f->finalWriterProperty, &f->key, f->ro, rw, groupRW, worker)) {
      writer->_parent.parent.state.store(PRES_ENTITY_STATE_CREATED, std::memory_order_release);
      break;
    }
    // The remote form is needed only when the writer is to be matched with endpoints of this
    // participant. It is derived from the final property, which therefore has to be complete.
    if (f->matching && f->localMatch) {
      PRESPsService_fillRemoteWriterPropertyFromFinal(&f->remoteWriterProperty, f->finalWriterProperty, rw);
    }
    // The link-event time.
    const int32_t delay = lists.integer("dds.data_writer.test.endpoint_link_event_delay", 0);
    f->linkEventTime = {0, 0};
    if (delay > 0) {
      // With a delay of 5, a time of 100 seconds gives 105 seconds and the same fraction. The sum
      // is formed in 64 bits and held at one below the infinite value, so a large finite sum
      // cannot be taken for infinite. An infinite operand gives an infinite time.
      f->linkEventTime = isInfinite(f->now) || delay == SEC_INFINITE
                             ? TIME_INFINITE
                             : QEXNtpTime{static_cast<int32_t>(std::min<int64_t>(int64_t{f->now.sec} + delay, SEC_INFINITE - 1)),
                                          f->now.frac};
    }
    // Copies for the lease bookkeeping at the end. It runs after the record's area has been left,
    // when rw may no longer be read.
    assertPeriod = rw->_assertPeriod;
    leaseDuration = rw->_liveliness.leaseDuration;
    livelinessKind = rw->_liveliness.kind;
    flagged = (writer->security.attributes.endpointSecurityAttributes & 0x20) != 0 ? 1 : 0;
    failed = false;
  } while (false);

  // The undo still works on the record, so it must come before the cursor's area is finished. The
  // property structures are freed afterwards on both paths. Their pointers are null if the enable
  // failed before allocating them.
  if (failed) undoWriter(f, rw, attempt);
  QEXOsapiHeap_freeStructure(anonProperty);
  QEXOsapiHeap_freeStructure(srProperty);
  // The area is left on both paths, so the caller must not finish it again.
  REDACursor_finishReadWriteArea(f->endpointCursor);
  if (failed) return 0;
  // By now the writer is enabled and the undo is no longer possible, so a failure here is logged
  // and the call still returns 1.
  if (!PRESPsService_updateWriterMinAssertPeriodOrLeaseDuration(service, &TIME_INFINITE, &assertPeriod, &TIME_INFINITE,
                                                               &leaseDuration, livelinessKind, flagged, worker)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "updateWriterMinAssertPeriodOrLeaseDuration");
  }
  return 1;
}
