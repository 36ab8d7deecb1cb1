// xml_config_demo <document> <configuration> [--expect-failure]: builds a whole participant from a
// domain_participant element of an XML document (the type "Lot" recorded beforehand as a user
// type of the factory) and shows what the one call made:
//
//   participant <name> domain <id>
//   publisher <name> role <role>          one line per publisher, in creation order
//     writer <name> topic <topic>         its writers
//   subscriber <name> role <role>
//     reader <name> topic <description>   its readers (a filtered reader shows its filtered topic)
//   registry <type name>                  the factory's type records for the configuration
//   wrote 1 2 3 through W in Pub          ids 1, 2 and 3 written by writer W of publisher Pub
//   reader <name> took <ids>              what each reader took, in id order
//
// then deletes the participant and finalizes the factory. With --expect-failure the creation
// must fail instead: it prints "no participant" and the factory's participant count. Either way
// the last line is "heap blocks back at start: yes|no" (heap monitoring on from the start).
// Exit status 0 when all went as described, else 1.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "api/domain/participant_factory.h"
#include "api/pubsub/data_writer_write.h"
#include "api/tests/types/lot_type.h"
#include "api/xml/factory_xml_plugin.h"
#include "korvane/dds_data_reader.h"
#include "korvane/dds_data_reader_qos_operations.h"
#include "korvane/dds_data_writer.h"
#include "korvane/dds_data_writer_listener.h"
#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_participant_deletion.h"
#include "korvane/dds_participant_groups.h"
#include "korvane/dds_publisher.h"
#include "korvane/dds_publisher_settings.h"
#include "korvane/dds_sample_info_seq.h"
#include "korvane/dds_subscriber.h"
#include "korvane/dds_subscriber_settings.h"
#include "korvane/dds_topic.h"
#include "platform/heap.h"
#include "platform/heap_monitor.h"

namespace {

using Clock = std::chrono::steady_clock;

int64_t heapBlocks() {
  QEXOsapiHeapStat stat{};
  QEXOsapiHeap_statGet(&stat);
  return stat.allocCount - stat.freeCount;
}

std::string text(const char *s) { return s == nullptr ? "(none)" : s; }

struct Reader {
  std::string name;
  DDS_DataReader *reader;
  std::vector<int> ids;
};

// Prints the groups and endpoints of the participant; the writer W of publisher Pub and every
// reader of the subscribers come back.
void show(DDS_DomainParticipant *participant, DDS_DataWriter **w, std::vector<Reader> *readers) {
  DDS_PublisherSeq publishers;
  (void)DDS_DomainParticipant_get_publishers(participant, &publishers);
  for (DDS_Long i = 0; i < publishers.length(); ++i) {
    DDS_Publisher *publisher = publishers[i];
    DDS_PublisherQos qos;
    (void)DDS_PublisherQos_initialize(&qos);
    (void)DDS_Publisher_get_qos(publisher, &qos);
    const std::string name = text(qos.publisher_name.name);
    std::printf("publisher %s role %s\n", name.c_str(), text(qos.publisher_name.role_name).c_str());
    (void)DDS_PublisherQos_finalize(&qos);
    DDS_DataWriterSeq writers;
    (void)DDS_Publisher_get_all_datawriters(publisher, &writers);
    for (DDS_Long k = 0; k < writers.length(); ++k) {
      DDS_DataWriterQos writerQos;
      (void)DDS_DataWriterQos_initialize(&writerQos);
      (void)DDS_DataWriter_get_qos(writers[k], &writerQos);
      const std::string writerName = text(writerQos.publication_name.name);
      std::printf("  writer %s topic %s\n", writerName.c_str(),
                  DDS_TopicDescription_get_name(DDS_Topic_as_topicdescription(DDS_DataWriter_get_topic(writers[k]))));
      if (name == "Pub" && writerName == "W") *w = writers[k];
      (void)DDS_DataWriterQos_finalize(&writerQos);
    }
  }
  DDS_SubscriberSeq subscribers;
  (void)DDS_DomainParticipant_get_subscribers(participant, &subscribers);
  for (DDS_Long i = 0; i < subscribers.length(); ++i) {
    DDS_SubscriberQos qos;
    (void)DDS_SubscriberQos_initialize(&qos);
    (void)DDS_Subscriber_get_qos(subscribers[i], &qos);
    std::printf("subscriber %s role %s\n", text(qos.subscriber_name.name).c_str(),
                text(qos.subscriber_name.role_name).c_str());
    (void)DDS_SubscriberQos_finalize(&qos);
    DDS_DataReaderSeq found;
    (void)DDS_Subscriber_get_all_datareaders(subscribers[i], &found);
    for (DDS_Long k = 0; k < found.length(); ++k) {
      DDS_DataReaderQos readerQos;
      (void)DDS_DataReaderQos_initialize(&readerQos);
      (void)DDS_DataReader_get_qos(found[k], &readerQos);
      const std::string readerName = text(readerQos.subscription_name.name);
      std::printf("  reader %s topic %s\n", readerName.c_str(),
                  DDS_TopicDescription_get_name(DDS_DataReader_get_topicdescription(found[k])));
      readers->push_back({readerName, found[k], {}});
      (void)DDS_DataReaderQos_finalize(&readerQos);
    }
  }
}

void showRegistry(DDS_DomainParticipantFactory *factory) {
  DDS_FactoryXmlPlugin *plugin = DDS_DomainParticipantFactory_get_factory_plugin_supportI(factory);
  (void)DDS_DomainParticipantFactory_lockI(factory);
  for (REDAInlineListNode *node = REDAInlineList_getFirst(&plugin->proxyTypeSupportInfoList); node != nullptr;
       node = node->next) {
    std::printf("registry %s\n", reinterpret_cast<DDS_ProxyTypeSupportInfo *>(node)->registeredTypeName);
  }
  (void)DDS_DomainParticipantFactory_unlockI(factory);
}

bool waitForMatches(DDS_DataWriter *writer, DDS_Long readers) {
  const Clock::time_point until = Clock::now() + std::chrono::seconds(10);
  while (Clock::now() < until) {
    DDS_PublicationMatchedStatus status;
    if (DDS_DataWriter_get_publication_matched_status(writer, &status) == DDS_RETCODE_OK &&
        status.current_count >= readers) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// Takes what arrives at each reader until every one holds want ids or the time is up.
void takeAll(std::vector<Reader> *readers, size_t want) {
  const Clock::time_point until = Clock::now() + std::chrono::seconds(10);
  for (bool done = false; !done && Clock::now() < until;) {
    done = true;
    for (Reader &r : *readers) {
      DDS_SampleInfoSeq infos;
      DDS_Boolean isLoan = DDS_BOOLEAN_FALSE;
      void **data = nullptr;
      DDS_Long n = 0;
      if (DDS_DataReader_read_or_take_untypedI(r.reader, &isLoan, &data, &n, &infos, 0, 0, DDS_BOOLEAN_TRUE, nullptr,
                                               static_cast<DDS_Long>(sizeof(Lot)), DDS_LENGTH_UNLIMITED,
                                               DDS_ANY_SAMPLE_STATE, DDS_ANY_VIEW_STATE, DDS_ANY_INSTANCE_STATE,
                                               DDS_BOOLEAN_TRUE) == DDS_RETCODE_OK) {
        for (DDS_Long i = 0; i < n; ++i) {
          if (DDS_SampleInfoSeq_get_reference(&infos, i)->valid_data) {
            r.ids.push_back(static_cast<const Lot *>(data[i])->id);
          }
        }
        (void)DDS_DataReader_return_loan_untypedI(r.reader, data, n, &infos);
      }
      if (r.ids.size() < want) done = false;
    }
    if (!done) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // A moment more: an id that should have been filtered out would arrive now.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

int run(const char *document, const char *configuration, bool expectFailure) {
  if (setenv("ZOVA_QOS_PROFILES", document, 1) != 0) return 1;
  DDS_DomainParticipantFactory *factory = DDS_DomainParticipantFactory_get_instance();
  if (factory == nullptr ||
      DDS_DomainParticipantFactory_register_type_support(factory, &LotTypeSupport_register_type, LOT_TYPE_NAME) !=
          DDS_RETCODE_OK) {
    std::printf("no factory\n");
    return 1;
  }
  DDS_DomainParticipant *participant = DDS_DomainParticipantFactory_create_participant_from_config(factory, configuration);
  bool ok = true;
  if (expectFailure) {
    DDS_Long count = -1;
    (void)DDS_DomainParticipantFactory_get_participant_count(factory, &count);
    std::printf("%s\nparticipants %d\n", participant == nullptr ? "no participant" : "a participant",
                static_cast<int>(count));
    ok = participant == nullptr && count == 0;
    showRegistry(factory);
  } else if (participant == nullptr) {
    std::printf("no participant\n");
    ok = false;
  } else {
    DDS_DomainParticipantQos qos;
    (void)DDS_DomainParticipantQos_initialize(&qos);
    (void)DDS_DomainParticipant_get_qos(participant, &qos);
    std::printf("participant %s domain %d\n", text(qos.participant_name.name).c_str(),
                static_cast<int>(DDS_DomainParticipant_get_domain_id(participant)));
    (void)DDS_DomainParticipantQos_finalize(&qos);
    DDS_DataWriter *w = nullptr;
    std::vector<Reader> readers;
    show(participant, &w, &readers);
    showRegistry(factory);
    if (w == nullptr || !waitForMatches(w, static_cast<DDS_Long>(readers.size()))) {
      std::printf("writer W of Pub not matched\n");
      ok = false;
    } else {
      for (int id = 1; id <= 3; ++id) {
        Lot lot;
        lot.id = id;
        lot.name = DDS_String_dup("lot");
        ok = DDS_DataWriter_write_untyped_generalI(w, nullptr, nullptr, &lot, &DDS_HANDLE_NIL) == DDS_RETCODE_OK && ok;
      }
      std::printf("wrote 1 2 3 through W in Pub\n");
      takeAll(&readers, 2);
      for (Reader &r : readers) {
        std::sort(r.ids.begin(), r.ids.end());
        std::string ids;
        for (int id : r.ids) ids += " " + std::to_string(id);
        std::printf("reader %s took%s\n", r.name.c_str(), ids.c_str());
        ok = ok && r.ids == std::vector<int>{2, 3};
      }
    }
    ok = DDS_DomainParticipant_delete_contained_entities(participant) == DDS_RETCODE_OK && ok;
    ok = DDS_DomainParticipantFactory_delete_participant(factory, participant) == DDS_RETCODE_OK && ok;
  }
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 3 || argc > 4 || (argc == 4 && std::strcmp(argv[3], "--expect-failure") != 0)) {
    std::fprintf(stderr, "usage: %s <document> <configuration> [--expect-failure]\n", argv[0]);
    return 2;
  }
  QEXOsapiHeap_enableMonitoring();
  // The type code lives for the process; it is made before the count starts.
  (void)Lot_get_typecode();
  const int64_t before = heapBlocks();
  int status = run(argv[1], argv[2], argc == 4);
  if (DDS_DomainParticipantFactory_finalize_instance() != DDS_RETCODE_OK) status = 1;
  const bool back = heapBlocks() == before;
  std::printf("heap blocks back at start: %s\n", back ? "yes" : "no");
  std::fflush(stdout);
  return status == 0 && back ? 0 : 1;
}
