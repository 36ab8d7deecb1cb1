// Notifications the participant hands the service: a reader's content filter changed (slot 17)
// and a topic's topic data changed (slot 11).
#pragma once

struct PRESService;
struct PRESSequenceOctet;
struct REDAWeakReference;
struct REDAWorker;

int PRESPsService_notifyOfContentFilterPolicyChange(PRESService *service, void *reader, int flag, const void *policy,
                                                    const void *property, REDAWorker *worker);  // 17
int PRESPsService_notifyOfTopicDataChange(PRESService *service, const REDAWeakReference *topicTypeWR,
                                          const PRESSequenceOctet *topicData, REDAWorker *worker);  // 11
