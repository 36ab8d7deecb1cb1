// What the interoperability peers share with lot_exchange: the command line, the sample values and
// the lines they print, so that one check reads the output of any side.
//
//   <peer> <domain id> <pub|sub> <count> <seconds> [--deadline-ms N] [--transient-local] [--late]
//          [--octets N]
//
// pub writes lotIDs 1 to count, one every 100 ms, and waits for every matched reader to acknowledge
// them; with --late it writes them before any reader is there (TRANSIENT_LOCAL keeps them for a
// late joiner) and then waits for a reader. sub takes count samples. Both are reliable KEEP_ALL;
// --deadline-ms gives writer and reader that deadline; --octets N trades "DDS::KeyedOctets"
// samples of N octets (key "lot<id>", octet i = (31 i + id) mod 256) instead of "LotState"
// (recipe "Dark", ingredients SUGAR and COCOA_BUTTER).
// Lines: "sent lotID=<id>", "received lotID=<id> recipe=Dark ingredients=SUGAR,COCOA_BUTTER",
// "received key=lot<id> octets=<n> pattern=<ok|bad>", "samples taken: <n> of <count>",
// "all acknowledged". Exit status 0 on success, 1 on failure, 2 with the usage on bad arguments.
#ifndef KORVANE_INTEROP_PEER_COMMON_H
#define KORVANE_INTEROP_PEER_COMMON_H

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define PEER_RECIPE "Dark"
#define PEER_INGREDIENT_0 "SUGAR"
#define PEER_INGREDIENT_1 "COCOA_BUTTER"

struct peer_args {
  long domain;
  int pub;
  long count;
  long seconds;
  long deadline_ms; /* 0: none */
  int transient_local;
  int late;
  long octets; /* 0: LotState */
};

static int peer_number(const char *text, long low, long high, long *out) {
  char *end = NULL;
  long v;
  if (text == NULL || *text == 0 || strlen(text) > 9) return 0;
  for (const char *p = text; *p != 0; ++p) {
    if (*p < '0' || *p > '9') return 0;
  }
  v = strtol(text, &end, 10);
  if (v < low || v > high) return 0;
  *out = v;
  return 1;
}

/* 1 when the command line is well formed. */
static int peer_parse(int argc, char **argv, struct peer_args *a) {
  int i;
  memset(a, 0, sizeof *a);
  if (argc < 5) return 0;
  if (strcmp(argv[2], "pub") == 0) {
    a->pub = 1;
  } else if (strcmp(argv[2], "sub") != 0) {
    return 0;
  }
  if (!peer_number(argv[1], 0, 232, &a->domain) || !peer_number(argv[3], 1, 100000, &a->count) ||
      !peer_number(argv[4], 1, 86400, &a->seconds)) {
    return 0;
  }
  for (i = 5; i < argc; ++i) {
    if (strcmp(argv[i], "--deadline-ms") == 0 && i + 1 < argc) {
      if (!peer_number(argv[++i], 1, 3600000, &a->deadline_ms)) return 0;
    } else if (strcmp(argv[i], "--octets") == 0 && i + 1 < argc) {
      if (!peer_number(argv[++i], 1, 16000000, &a->octets)) return 0;
    } else if (strcmp(argv[i], "--transient-local") == 0) {
      a->transient_local = 1;
    } else if (strcmp(argv[i], "--late") == 0) {
      a->late = 1;
    } else {
      return 0;
    }
  }
  return 1;
}

static void peer_usage(const char *name) {
  fprintf(stderr,
          "usage: %s <domain id> <pub|sub> <count> <seconds> [--deadline-ms N] [--transient-local] [--late] "
          "[--octets N]\n",
          name);
}

/* Octet i of the value of lot id. */
static unsigned char peer_octet(long id, unsigned long i) { return (unsigned char)((31u * i + (unsigned long)id) & 0xFFu); }

/* 1 when the n octets are lot id's pattern. */
static int peer_pattern_ok(long id, const unsigned char *value, unsigned long n) {
  unsigned long i;
  for (i = 0; i < n; ++i) {
    if (value[i] != peer_octet(id, i)) return 0;
  }
  return 1;
}

#endif
