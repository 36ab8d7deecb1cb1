/* cyclonedds_discovery_peer <domain id> <participants> <seconds>: a participant alone on the
 * independent implementation's C API, in the domain's default configuration, for the discovery
 * benchmark of participants started together. It reads the built-in "DCPSParticipant" topic until
 * it has seen participants - 1 others, prints "discovered <n> participants after <ms> ms" (from
 * its start), then stays until its standard input ends or the seconds are up, so that the others
 * can still find it. Exit status 0 when all were discovered in time, 1 when not, 2 on bad
 * arguments. */
#include <dds/dds.h>
#include <errno.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#define MAX_PARTICIPANTS 1000
#define TAKE_AT_ONCE 64

static int parse_number(const char *text, long low, long high, long *out) {
  char *end = NULL;
  long v;
  if (text == NULL || *text == 0 || strlen(text) > 9) return 0;
  errno = 0;
  v = strtol(text, &end, 10);
  if (errno != 0 || *end != 0 || v < low || v > high) return 0;
  *out = v;
  return 1;
}

static dds_guid_t seen[MAX_PARTICIPANTS];
static long seen_count;

/* Notes a participant other than our own; the count of others seen. */
static void note(const dds_guid_t *guid, const dds_guid_t *own) {
  long i;
  if (memcmp(guid->v, own->v, sizeof guid->v) == 0) return;
  for (i = 0; i < seen_count; ++i) {
    if (memcmp(seen[i].v, guid->v, sizeof guid->v) == 0) return;
  }
  if (seen_count < MAX_PARTICIPANTS) seen[seen_count++] = *guid;
}

int main(int argc, char **argv) {
  long domain = 0, participants = 0, seconds = 0;
  dds_time_t start = dds_time(), deadline;
  dds_entity_t participant, reader, waitset;
  dds_guid_t own;
  int status = 1;
  if (argc != 4 || !parse_number(argv[1], 0, 232, &domain) ||
      !parse_number(argv[2], 1, MAX_PARTICIPANTS, &participants) || !parse_number(argv[3], 1, 86400, &seconds)) {
    fprintf(stderr, "usage: cyclonedds_discovery_peer <domain id 0-232> <participants 1-%d> <seconds 1-86400>\n",
            MAX_PARTICIPANTS);
    return 2;
  }
  deadline = start + DDS_SECS(seconds);
  participant = dds_create_participant((dds_domainid_t)domain, NULL, NULL);
  if (participant < 0) {
    fprintf(stderr, "no participant: %s\n", dds_strretcode(participant));
    return 1;
  }
  reader = dds_create_reader(participant, DDS_BUILTIN_TOPIC_DCPSPARTICIPANT, NULL, NULL);
  waitset = dds_create_waitset(participant);
  if (reader < 0 || waitset < 0 || dds_get_guid(participant, &own) != DDS_RETCODE_OK ||
      dds_set_status_mask(reader, DDS_DATA_AVAILABLE_STATUS) != DDS_RETCODE_OK ||
      dds_waitset_attach(waitset, reader, reader) != DDS_RETCODE_OK) {
    fprintf(stderr, "no participant reader\n");
    dds_delete(participant);
    return 1;
  }
  while (seen_count < participants - 1 && dds_time() < deadline) {
    void *samples[TAKE_AT_ONCE] = {NULL};
    dds_sample_info_t infos[TAKE_AT_ONCE];
    dds_return_t n = dds_take(reader, samples, infos, TAKE_AT_ONCE, TAKE_AT_ONCE);
    dds_return_t i;
    for (i = 0; i < n; ++i) {
      if (infos[i].valid_data) note(&((const dds_builtintopic_participant_t *)samples[i])->key, &own);
    }
    if (n > 0) (void)dds_return_loan(reader, samples, n);
    if (n < TAKE_AT_ONCE && seen_count < participants - 1) (void)dds_waitset_wait_until(waitset, NULL, 0, deadline);
  }
  if (seen_count >= participants - 1) {
    printf("discovered %ld participants after %.3f ms\n", seen_count, (double)(dds_time() - start) / 1e6);
    status = 0;
  } else {
    printf("discovered %ld of %ld participants in time\n", seen_count, participants - 1);
  }
  fflush(stdout);
  /* Still there for the others until told to go. */
  for (;;) {
    struct pollfd in = {0, POLLIN, 0};
    char buffer[64];
    const dds_duration_t left = deadline - dds_time();
    int ready;
    if (left <= 0) break;
    ready = poll(&in, 1, (int)(left / 1000000 + 1));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    if (read(0, buffer, sizeof buffer) <= 0) break;
  }
  dds_delete(participant);
  return status;
}
