// What a participant's discovery found, as it happens: the remote participants it enabled and
// removed (through an endpoint discovery plug-in of its own registered with the plug-in manager,
// which accepts every participant it is offered) and the remote user writers and readers its
// service created and destroyed (through the service's remote-endpoint configuration listener).
// Each event is kept with its time and, when a printer is set, printed as one line as it happens.
// The callbacks come on the participant's receive and event threads; the record is guarded.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "discovery/manager/plugin_manager.h"
#include "discovery/tests/fixtures/discovery_harness.h"
#include "netio/locator.h"
#include "presentation/participant/participant_services.h"
#include "presentation/service/core/service_listener_records.h"
#include "presentation/service/remote/remote_endpoint_property.h"
#include "presentation/tests/fixtures/sample_exchange.h"

namespace korvane::test {

struct DiscoveryEvent {
  enum Kind { PARTICIPANT_DISCOVERED, PARTICIPANT_LOST, WRITER_DISCOVERED, READER_DISCOVERED, ENDPOINT_LOST };
  Kind kind = PARTICIPANT_DISCOVERED;
  MIGRtpsGuid guid{};
  uint16_t vendorId = 0;
  // Participants: the announced lease, built-in endpoint set, metatraffic and default unicast
  // locators.
  QEXNtpTime lease{};
  uint32_t endpointSet = 0;
  std::vector<QEXNetioLocator> metatrafficUnicast, defaultUnicast;
  // Endpoints: their topic and type names.
  std::string topic, type;
  int64_t atNs = 0;
};

inline const char *DiscoveryEvent_kindName(DiscoveryEvent::Kind kind) {
  switch (kind) {
    case DiscoveryEvent::PARTICIPANT_DISCOVERED:
      return "participant discovered";
    case DiscoveryEvent::PARTICIPANT_LOST:
      return "participant lost";
    case DiscoveryEvent::WRITER_DISCOVERED:
      return "writer discovered";
    case DiscoveryEvent::READER_DISCOVERED:
      return "reader discovered";
    case DiscoveryEvent::ENDPOINT_LOST:
      return "endpoint lost";
  }
  return "?";
}

// The event as one line: what happened, the GUID (prefix words, then the entity of an endpoint),
// the vendor id in hex, and an endpoint's topic and type names.
inline std::string DiscoveryEvent_line(const DiscoveryEvent &e) {
  char text[640];
  const bool participant = e.kind == DiscoveryEvent::PARTICIPANT_DISCOVERED || e.kind == DiscoveryEvent::PARTICIPANT_LOST;
  int n = std::snprintf(text, sizeof text, "%s %08x.%08x.%08x", DiscoveryEvent_kindName(e.kind), e.guid.prefix.hostId,
                        e.guid.prefix.appId, e.guid.prefix.instanceId);
  if (!participant) n += std::snprintf(text + n, sizeof text - n, ".%08x", e.guid.objectId);
  if (e.kind != DiscoveryEvent::PARTICIPANT_LOST && e.kind != DiscoveryEvent::ENDPOINT_LOST) {
    n += std::snprintf(text + n, sizeof text - n, " vendor 0x%04x", e.vendorId);
  }
  if (e.kind == DiscoveryEvent::WRITER_DISCOVERED || e.kind == DiscoveryEvent::READER_DISCOVERED) {
    std::snprintf(text + n, sizeof text - n, " topic \"%s\" type \"%s\"", e.topic.c_str(), e.type.c_str());
  }
  return text;
}

class DiscoveryRecorder {
 public:
  DiscoveryRecorder() {
    DISCEndpointDiscoveryPluginPDFListener &l = pluginListener_;
    l.compareCookieValue = [](void *, const QEXEventGeneratorListenerStorage *a,
                              const QEXEventGeneratorListenerStorage *b) { return std::memcmp(a, b, sizeof *a); };
    l.onBeforeLocalParticipantEnabled = [](DISCEndpointDiscoveryPluginPDFListener *, DISCEndpointDiscoveryPlugin *,
                                           uint32_t *, void *, REDAWorker *) {};
    l.onAfterLocalParticipantEnabled = [](DISCEndpointDiscoveryPluginPDFListener *, DISCEndpointDiscoveryPlugin *,
                                          const DISCBuiltinTopicParticipantData *, void *, REDAWorker *) {};
    l.onBeforeLocalParticipantDeleted = [](DISCEndpointDiscoveryPluginPDFListener *, DISCEndpointDiscoveryPlugin *,
                                           const MIGRtpsGuid *, void *, REDAWorker *) {};
    l.onAfterRemoteParticipantEnabled = [](DISCEndpointDiscoveryPluginPDFListener *listener,
                                           DISCEndpointDiscoveryPlugin *, const DISCBuiltinTopicParticipantData *data,
                                           const DISCRemoteParticipantInfo *, void *, REDAWorker *) {
      DiscoveryEvent e;
      e.kind = DiscoveryEvent::PARTICIPANT_DISCOVERED;
      e.guid = data->guid;
      if (const PRESParticipantParameter *p = data->parameter; p != nullptr) {
        e.vendorId = p->vendorId;
        e.lease = p->participantLivelinessLeaseDuration;
        e.endpointSet = p->builtinEndpointMask;
        for (int32_t i = 0; i < p->metatrafficUnicastLocators.count; ++i) {
          e.metatrafficUnicast.push_back(p->metatrafficUnicastLocators.locators[i]);
        }
        for (int32_t i = 0; i < p->defaultUnicastLocators.count; ++i) {
          e.defaultUnicast.push_back(p->defaultUnicastLocators.locators[i]);
        }
      }
      of(listener)->add(std::move(e));
      return 1;
    };
    l.onBeforeRemoteParticipantUnregistered = [](DISCEndpointDiscoveryPluginPDFListener *,
                                                 DISCEndpointDiscoveryPlugin *, const MIGRtpsGuid *, int, int,
                                                 const DISCDiscoveredBy *, void *, REDAWorker *) {};
    l.onBeforeRemoteParticipantDeleted = [](DISCEndpointDiscoveryPluginPDFListener *listener,
                                            DISCEndpointDiscoveryPlugin *, const MIGRtpsGuid *guid, int,
                                            const DISCDiscoveredBy *, void *, REDAWorker *) {
      DiscoveryEvent e;
      e.kind = DiscoveryEvent::PARTICIPANT_LOST;
      e.guid = *guid;
      of(listener)->add(std::move(e));
    };
    l.onAfterLocalWriterEnabled = [](DISCEndpointDiscoveryPluginPDFListener *, DISCEndpointDiscoveryPlugin *,
                                     const DISCBuiltinTopicPublicationData *, int, void *, REDAWorker *) {};
    l.onAfterLocalWriterChanged = l.onAfterLocalWriterEnabled;
    l.onAfterLocalWriterDeleted = [](DISCEndpointDiscoveryPluginPDFListener *, DISCEndpointDiscoveryPlugin *,
                                     const MIGRtpsGuid *, int, void *, REDAWorker *) {};
    l.onAfterLocalReaderEnabled = [](DISCEndpointDiscoveryPluginPDFListener *, DISCEndpointDiscoveryPlugin *,
                                     const DISCBuiltinTopicSubscriptionData *, int, void *, REDAWorker *) {};
    l.onAfterLocalReaderChanged = l.onAfterLocalReaderEnabled;
    l.onAfterLocalReaderDeleted = l.onAfterLocalWriterDeleted;
    l.listenerData = this;

    endpointListener_.recorder = this;
    PRESPsServiceRemoteEndpointConfigListener &r = endpointListener_.listener;
    r.onAfterRemoteEndpointCreation = [](PRESPsServiceRemoteEndpointConfigListener *listener, const MIGRtpsGuid *guid,
                                         const void *property, REDAWorker *) {
      DiscoveryEvent e;
      e.guid = *guid;
      const uint32_t kind = guid->objectId & 0x3Fu;
      if (kind == 0x02 || kind == 0x03) {
        const auto *w = static_cast<const PRESPsRemoteWriterProperty *>(property);
        e.kind = DiscoveryEvent::WRITER_DISCOVERED;
        e.vendorId = w->parameter.vendorId;
        e.topic = w->parameter.topic != nullptr ? w->parameter.topic : "";
        e.type = w->parameter.typeName != nullptr ? w->parameter.typeName : "";
      } else {
        const auto *r = static_cast<const PRESPsRemoteReaderProperty *>(property);
        e.kind = DiscoveryEvent::READER_DISCOVERED;
        e.vendorId = r->parameter.vendorId;
        e.topic = r->parameter.topic != nullptr ? r->parameter.topic : "";
        e.type = r->parameter.typeName != nullptr ? r->parameter.typeName : "";
      }
      ofEndpoint(listener)->add(std::move(e));
    };
    r.onAfterRemoteEndpointPropertyChanged = [](PRESPsServiceRemoteEndpointConfigListener *, const MIGRtpsGuid *,
                                                const void *, const void *, REDAWorker *) {};
    r.onAfterRemoteEndpointDestruction = [](PRESPsServiceRemoteEndpointConfigListener *listener,
                                            const MIGRtpsGuid *guid, REDAWorker *) {
      DiscoveryEvent e;
      e.kind = DiscoveryEvent::ENDPOINT_LOST;
      e.guid = *guid;
      ofEndpoint(listener)->add(std::move(e));
    };
  }
  DiscoveryRecorder(const DiscoveryRecorder &) = delete;
  DiscoveryRecorder &operator=(const DiscoveryRecorder &) = delete;

  // Registers with the participant's manager (before the participant is enabled) and listens to
  // its service; the name of what failed, or nullptr.
  const char *attach(DISCPluginManager *manager, PRESService *service, int32_t serviceId, REDAWorker *worker) {
    own_ = manager->property.participantGuidPrefix;
    const QEXEventGeneratorListenerStorage storage{};
    plugin_ = DISCPluginManager_registerEndpointDiscoveryPlugin(manager, serviceId, &pluginListener_, &storage, worker);
    if (plugin_ == nullptr) return "recorder registration";
    if (service->setRemoteEndpointConfigListener(service, &endpointListener_.listener, worker) != 1) {
      return "remote endpoint listener";
    }
    return nullptr;
  }

  // Prints each event as it happens, as one line after the prefix.
  void setPrinter(std::function<void(const std::string &line)> printer) {
    std::lock_guard<std::mutex> g(mutex_);
    printer_ = std::move(printer);
  }

  std::vector<DiscoveryEvent> events() const {
    std::lock_guard<std::mutex> g(mutex_);
    return events_;
  }
  // The events of one kind about GUIDs of the prefix.
  std::vector<DiscoveryEvent> eventsOf(DiscoveryEvent::Kind kind, const MIGRtpsGuidPrefix &prefix) const {
    std::vector<DiscoveryEvent> out;
    for (const DiscoveryEvent &e : events()) {
      if (e.kind == kind && e.guid.prefix.hostId == prefix.hostId && e.guid.prefix.appId == prefix.appId &&
          e.guid.prefix.instanceId == prefix.instanceId) {
        out.push_back(e);
      }
    }
    return out;
  }
  size_t count(DiscoveryEvent::Kind kind, const MIGRtpsGuidPrefix &prefix) const { return eventsOf(kind, prefix).size(); }

 private:
  struct EndpointListener {
    PRESPsServiceRemoteEndpointConfigListener listener{};  // first: the service hands its address
    DiscoveryRecorder *recorder = nullptr;
  };
  static DiscoveryRecorder *of(DISCEndpointDiscoveryPluginPDFListener *l) {
    return static_cast<DiscoveryRecorder *>(l->listenerData);
  }
  static DiscoveryRecorder *ofEndpoint(PRESPsServiceRemoteEndpointConfigListener *l) {
    return reinterpret_cast<EndpointListener *>(l)->recorder;
  }
  void add(DiscoveryEvent e) {
    // The service also matches the participant's own endpoints with each other: those are not
    // discovered.
    if (e.guid.prefix.hostId == own_.hostId && e.guid.prefix.appId == own_.appId &&
        e.guid.prefix.instanceId == own_.instanceId) {
      return;
    }
    e.atNs = exchangeNowNs();
    std::lock_guard<std::mutex> g(mutex_);
    if (printer_) printer_(DiscoveryEvent_line(e));
    events_.push_back(std::move(e));
  }

  DISCEndpointDiscoveryPluginPDFListener pluginListener_{};
  DISCEndpointDiscoveryPlugin *plugin_ = nullptr;
  EndpointListener endpointListener_;
  MIGRtpsGuidPrefix own_{};
  mutable std::mutex mutex_;
  std::function<void(const std::string &)> printer_;
  std::vector<DiscoveryEvent> events_;
};

// Makes the participant of the settings, attaches the recorder to it and enables it; the name of
// what failed, or nullptr.
inline const char *DiscoveryRecorder_startRecorded(DiscoveryParticipant *me, const DiscoveryHarnessSettings &settings,
                                                   DiscoveryRecorder *recorder) {
  const char *failed = DiscoveryHarness_create(me, settings);
  if (failed == nullptr) {
    failed = recorder->attach(me->manager, &me->service->_parent, kDiscoveryHarnessServiceId, me->worker);
  }
  if (failed == nullptr) failed = DiscoveryHarness_enable(me);
  return failed;
}

}  // namespace korvane::test
