// Re-matching the local endpoints after their group data, partition or topic data changed.
// (PRESPsService_notifyOfGroupDataOrPartitionChange is declared in endpoint_lifecycle.h.)
#pragma once

struct PRESPsService;
struct PRESSequenceOctet;
struct REDAWeakReference;
struct REDAWorker;

// Re-asserts every local writer (first) and reader of the topic type with the new topic data;
// 1 when all were walked.
int PRESPsService_notifyOfTopicDataChangeWithStrings(PRESPsService *service, const REDAWeakReference *topicTypeWR,
                                                     const PRESSequenceOctet *topicData, const char *topicName,
                                                     const char *typeName, REDAWorker *worker);
