/* The interoperability peer on the independent implementation's C API: the command line and lines
 * of peer_common.h. Its participant keeps the domain's default configuration (UDPv4). */
#include <dds/dds.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "interop_types.h"
#include "peer_common.h"

/* Writes or reads a counted series of samples on one DDS topic and turns the outcome into an exit
   status. main sets deadline_at before it creates the participant and topic, then passes both to
   run_pub or run_sub, whose loops end through out_of_time. Writer and reader take their QoS from
   the same function, so equal options give compatible endpoints. The "sent" and "received" lines
   are matched by interop_check, so their wording must stay as it is. */
static dds_time_t deadline_at;

static int out_of_time(void) { return dds_time() >= deadline_at; }

/* The caller owns the returned QoS and must delete it. */
static dds_qos_t *endpoint_qos(const struct peer_args *a) {
  dds_qos_t *q = dds_create_qos();
  dds_qset_reliability(q, DDS_RELIABILITY_RELIABLE, DDS_SECS(10));
  /* KEEP_ALL ignores the depth, hence 0. With reliability, a full writer blocks for up to 10 s
     instead of dropping older samples. */
  dds_qset_history(q, DDS_HISTORY_KEEP_ALL, 0);
  if (a->transient_local) dds_qset_durability(q, DDS_DURABILITY_TRANSIENT_LOCAL);
  if (a->deadline_ms > 0) dds_qset_deadline(q, DDS_MSECS(a->deadline_ms));
  return q;
}

static int wait_for_match(dds_entity_t writer) {
  for (;;) {
    dds_publication_matched_status_t st;
    /* The match is tested before the clock, so a reader found at the last moment still counts. */
    if (dds_get_publication_matched_status(writer, &st) == DDS_RETCODE_OK && st.current_count > 0) return 1;
    if (out_of_time()) return 0;
    dds_sleepfor(DDS_MSECS(20));
  }
}

static int write_one(dds_entity_t writer, const struct peer_args *a, long id) {
  dds_return_t rc;
  if (a->octets > 0) {
    DDS_KeyedOctets s;
    char key[32];
    unsigned long i;
    snprintf(key, sizeof key, "lot%ld", id);
    s.key = key;
    s.value._maximum = s.value._length = (uint32_t)a->octets;
    s.value._buffer = (uint8_t *)malloc((size_t)a->octets);
    /* The buffer stays owned by this function: it is freed below, once dds_write has serialized
       the sample. */
    s.value._release = false;
    if (s.value._buffer == NULL) return 0;
    for (i = 0; i < (unsigned long)a->octets; ++i) s.value._buffer[i] = peer_octet(id, i);
    rc = dds_write(writer, &s);
    free(s.value._buffer);
  } else {
    LotState s;
    /* 32 characters and the terminating zero; snprintf cuts anything longer. */
    char ingredients[2][33];
    memset(&s, 0, sizeof s);
    s.lotID = (int32_t)id;
    snprintf(s.recipe, sizeof s.recipe, "%s", PEER_RECIPE);
    snprintf(ingredients[0], sizeof ingredients[0], "%s", PEER_INGREDIENT_0);
    snprintf(ingredients[1], sizeof ingredients[1], "%s", PEER_INGREDIENT_1);
    s.ingredients._maximum = s.ingredients._length = 2;
    s.ingredients._buffer = ingredients;
    s.ingredients._release = false;
    rc = dds_write(writer, &s);
  }
  if (rc != DDS_RETCODE_OK) {
    printf("write of lotID=%ld failed: %d\n", id, (int)rc);
    return 0;
  }
  printf("sent lotID=%ld\n", id);
  fflush(stdout);
  return 1;
}

static int run_pub(dds_entity_t participant, dds_entity_t topic, const struct peer_args *a) {
  dds_qos_t *q = endpoint_qos(a);
  dds_entity_t writer = dds_create_writer(participant, topic, q, NULL);
  long id;
  /* The writer has its own copy of the QoS, and deleting it before the check covers the failure
     path too. */
  dds_delete_qos(q);
  if (writer < 0) {
    fprintf(stderr, "writer not created: %s\n", dds_strretcode(writer));
    return 1;
  }
  /* A volatile writer does not resend old samples to a later reader, so the match has to come
     before the first write. */
  if (!a->late && !wait_for_match(writer)) {
    printf("no reader matched in time\n");
    return 1;
  }
  for (id = 1; id <= a->count; ++id) {
    if (out_of_time()) {
      printf("out of time after %ld samples\n", id - 1);
      return 1;
    }
    if (!write_one(writer, a, id)) return 1;
    if (id < a->count && !a->late) dds_sleepfor(DDS_MSECS(100));
  }
  /* With --late the match comes after the writes. Without it the wait for acknowledgements could
     succeed at once, having no reader to wait for. */
  if (a->late && !wait_for_match(writer)) {
    printf("no reader matched in time\n");
    return 1;
  }
  if (dds_wait_for_acks(writer, deadline_at - dds_time()) != DDS_RETCODE_OK) {
    printf("not all acknowledged in time\n");
    return 1;
  }
  printf("all acknowledged\n");
  /* A moment more for the reader's last acknowledgement to be answered. */
  dds_sleepfor(DDS_MSECS(500));
  return 0;
}

static int run_sub(dds_entity_t participant, dds_entity_t topic, const struct peer_args *a) {
  dds_qos_t *q = endpoint_qos(a);
  dds_entity_t reader = dds_create_reader(participant, topic, q, NULL);
  long received = 0;
  dds_time_t linger_until = DDS_NEVER;
  dds_delete_qos(q);
  if (reader < 0) {
    fprintf(stderr, "reader not created: %s\n", dds_strretcode(reader));
    return 1;
  }
  while (!out_of_time() && dds_time() < linger_until) {
    /* A null first pointer makes dds_take lend its own sample memory, which dds_return_loan gives
       back after the printing. */
    void *samples[64] = {NULL};
    dds_sample_info_t infos[64];
    int i;
    const dds_return_t n = dds_take(reader, samples, infos, 64, 64);
    if (n < 0) {
      printf("take failed: %s\n", dds_strretcode(n));
      return 1;
    }
    for (i = 0; i < n; ++i) {
      /* Such an entry reports a change of instance state and carries no values, so it is not
         counted. */
      if (!infos[i].valid_data) continue;
      if (a->octets > 0) {
        const DDS_KeyedOctets *s = (const DDS_KeyedOctets *)samples[i];
        /* "lot7" gives 7; a key without the prefix gives -1. */
        long id = s->key != NULL && strncmp(s->key, "lot", 3) == 0 ? strtol(s->key + 3, NULL, 10) : -1;
        printf("received key=%s octets=%u pattern=%s\n", s->key != NULL ? s->key : "", (unsigned)s->value._length,
               peer_pattern_ok(id, s->value._buffer, s->value._length) ? "ok" : "bad");
      } else {
        const LotState *s = (const LotState *)samples[i];
        printf("received lotID=%d recipe=%s ingredients=", (int)s->lotID, s->recipe);
        for (uint32_t k = 0; k < s->ingredients._length; ++k) printf(k > 0 ? ",%s" : "%s", s->ingredients._buffer[k]);
        printf("\n");
      }
      ++received;
    }
    fflush(stdout);
    if (n > 0) dds_return_loan(reader, samples, n);
    /* Set once, so later arrivals do not extend it. The extra second lets duplicates show: an 11th
       sample of 10 is still printed and counted. */
    if (received >= a->count && linger_until == DDS_NEVER) linger_until = dds_time() + DDS_SECS(1);
    if (n == 0) dds_sleepfor(DDS_MSECS(5));
  }
  printf("samples taken: %ld of %ld\n", received, a->count);
  return received >= a->count ? 0 : 1;
}

int main(int argc, char **argv) {
  struct peer_args a;
  dds_entity_t participant, topic;
  int status;
  if (!peer_parse(argc, argv, &a)) {
    peer_usage("cyclonedds_peer");
    return 2;
  }
  deadline_at = dds_time() + DDS_SECS(a.seconds);
  participant = dds_create_participant((dds_domainid_t)a.domain, NULL, NULL);
  if (participant < 0) {
    fprintf(stderr, "no participant: %s\n", dds_strretcode(participant));
    return 1;
  }
  topic = dds_create_topic(participant, a.octets > 0 ? &DDS_KeyedOctets_desc : &LotState_desc,
                           a.octets > 0 ? "LotBlob" : "LotTopic", NULL, NULL);
  if (topic < 0) {
    fprintf(stderr, "topic not created: %s\n", dds_strretcode(topic));
    dds_delete(participant);
    return 1;
  }
  status = a.pub ? run_pub(participant, topic, &a) : run_sub(participant, topic, &a);
  fflush(stdout);
  /* Deletes the topic and the reader or writer along with the participant. */
  dds_delete(participant);
  return status;
}
