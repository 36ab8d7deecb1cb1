// lot_exchange_check <lot_exchange> [pub|sub|both]: our sub and our pub on domain 0 trade ten
// LotState samples; with the second argument the side named (or both) runs with --dynamic, taking
// or writing them as DynamicData samples, and the checks below stay the same.
// lot_exchange_check <lot_exchange> peer <peer>: our --dynamic pub against the peer's sub, then the
// peer's pub against our --dynamic sub, the peer being an independent implementation's LotState
// program (peer_common.h's command line; its pub prints "writer=<GUID>", its sub prints our sub's
// "received" lines with instance and writer). Each sub's lines are checked as below, against the
// other side's writer; our side's discovery lines name the peer's participant and endpoint, and
// the capture of both exchanges is checked as below.
// The sub must print ten "received" lines, lotIDs 1 to 10 in order, each with the key hash of its
// lotID (the lotID big-endian, then twelve zero octets) and the GUID the pub printed for its
// writer; both must end with status 0. Each side must print one "participant <key>" line, the
// other side's participant, and one "matched" line on "LotTopic" of "LotState": the pub a reader
// in that participant, the sub the pub's writer in its; participant keys end 00 00 01 C1. The traffic is captured and read back by tshark: no frame
// malformed, and every DATA of the writer carries a payload that starts 00 01 00 00 (CDR_LE,
// no options) and then the lotID, each of 1 to 10 seen. Domain 0's default ports are the host's:
// this runs only inside the tests' private network namespace (elsewhere skipped, 77); without
// tshark or the right to capture, the capture part is skipped and said so. Under CI (CI=true)
// both are failures, the reason printed.
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/child_process.h"
#include "testsupport/test_env.h"
#include "testsupport/wire_capture.h"

namespace {

using korvane::test::linesStartingWith;

using korvane::test::WireCapture;

constexpr int kCount = 10;

bool isGuidText(const std::string &text) {
  return text.size() == 32 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}
bool isParticipantKey(const std::string &text) { return isGuidText(text) && text.compare(24, 8, "000001c1") == 0; }

// One side's discovery lines: the participant line of the side it matched (returned through
// participant) and its one matched line of kind ("reader" or "writer"), whose endpoint and
// participant are given back. Another program's participant on the domain may be discovered too:
// it is reported, not counted against the exchange. 0 when the lines are there and well formed,
// else 1 with what is wrong.
int checkDiscoveryLines(const char *side, const std::string &out, const char *kind, std::string *participant,
                        std::string *endpoint, std::string *endpointParticipant) {
  int failed = 0;
  const std::string prefix = std::string("matched ") + kind + "=";
  const std::vector<std::string> matched = linesStartingWith(out, prefix.c_str());
  // matched <kind>=<32> participant=<32> topic=LotTopic type=LotState
  const std::string &line = matched.empty() ? std::string() : matched.front();
  const size_t at = prefix.size();
  const bool formed = line.size() == at + 32 + 13 + 32 + 29 && line.compare(at + 32, 13, " participant=") == 0 &&
                      line.compare(at + 77, std::string::npos, " topic=LotTopic type=LotState") == 0;
  if (matched.size() != 1 || !formed || !isGuidText(line.substr(at, 32)) ||
      !isParticipantKey(line.substr(at + 45, 32))) {
    std::printf("%s: %zu \"%s\" line(s), not one \"%s<GUID> participant=<key ending 000001c1> topic=LotTopic "
                "type=LotState\"\n",
                side, matched.size(), prefix.c_str(), prefix.c_str());
    failed = 1;
  } else {
    *endpoint = line.substr(at, 32);
    *endpointParticipant = line.substr(at + 45, 32);
  }
  const std::vector<std::string> participants = linesStartingWith(out, "participant ");
  int wellFormed = 0;
  for (const std::string &p : participants) {
    const std::string key = p.substr(12);
    if (!isParticipantKey(key)) continue;
    ++wellFormed;
    if (participants.size() == 1 || key == *endpointParticipant) {
      *participant = key;
    } else {
      std::printf("%s: also discovered participant %s (another program on the domain)\n", side, key.c_str());
    }
  }
  if (wellFormed != static_cast<int>(participants.size()) || participant->empty()) {
    std::printf("%s: %zu participant line(s), none the matched side's with a key ending 000001c1\n", side,
                participants.size());
    failed = 1;
  }
  return failed;
}

// The DATA payloads of the user writer in the capture: each must be CDR_LE with no options, then
// the lotID; the lotIDs seen are counted.
int checkPayloads(WireCapture &capture) {
  int status = 0;
  const std::string fields = capture.dissect(
      {"-Y", "rtps.sm.id == 0x15 && rtps.sm.wrEntityId.entityKind == 0x02", "-T", "fields", "-E", "separator=/t", "-e",
       "rtps.param.serialize.encap_kind", "-e", "rtps.param.serialize.encap_len", "-e", "rtps.issueData"},
      "payloads.log", &status);
  if (status != 0) {
    std::printf("tshark ended with %d\n", status);
    return 1;
  }
  std::map<unsigned, int> seen;
  int bad = 0, total = 0;
  // One line a datagram; a datagram with several DATA (a repair of many samples) gives each field's
  // occurrences separated by commas.
  const auto occurrences = [](const std::string &field) {
    std::vector<std::string> all;
    std::stringstream parts(field);
    for (std::string part; std::getline(parts, part, ',');) all.push_back(part);
    return all;
  };
  std::stringstream in(fields);
  for (std::string line; std::getline(in, line);) {
    std::stringstream columns(line);
    std::string kinds, optionsList, dataList;
    std::getline(columns, kinds, '\t');
    std::getline(columns, optionsList, '\t');
    std::getline(columns, dataList, '\t');
    // A DATA without serialized data (a dispose or unregister by key hash) carries no lot.
    if (dataList.empty()) continue;
    const std::vector<std::string> kind = occurrences(kinds), options = occurrences(optionsList),
                                   data = occurrences(dataList);
    for (size_t i = 0; i < data.size(); ++i) {
      std::string hex;
      for (char c : data[i]) {
        if (c != ':') hex += c;
      }
      ++total;
      if (i >= kind.size() || i >= options.size() || kind[i] != "0x0001" || options[i] != "0x0000" || hex.size() < 8) {
        std::printf("payload not CDR_LE without options then the lotID: %s\n", line.c_str());
        ++bad;
        continue;
      }
      unsigned bytes[4];
      for (int b = 0; b < 4; ++b) bytes[b] = static_cast<unsigned>(std::stoul(hex.substr(2 * b, 2), nullptr, 16));
      ++seen[bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (bytes[3] << 24)];
    }
  }
  std::printf("DATA payloads of the writer: %d, not CDR_LE then the lotID: %d\n", total, bad);
  for (unsigned id = 1; id <= kCount; ++id) {
    if (seen[id] == 0) {
      std::printf("no DATA payload with lotID %u\n", id);
      ++bad;
    }
  }
  return bad == 0 && total > 0 ? 0 : 1;
}

// The ten "received" lines a sub must print for the writer GUID given: 0 when it printed them,
// else 1 with what differs.
int checkReceived(const char *side, const std::string &out, const std::string &writer) {
  int failed = 0;
  const std::vector<std::string> received = linesStartingWith(out, "received ");
  if (received.size() != static_cast<size_t>(kCount)) {
    std::printf("%s: %zu received lines, not %d\n", side, received.size(), kCount);
    failed = 1;
  }
  for (size_t i = 0; i < received.size() && i < static_cast<size_t>(kCount); ++i) {
    char expected[200];
    std::snprintf(expected, sizeof(expected),
                  "received lotID=%zu recipe=Dark ingredients=SUGAR,COCOA_BUTTER instance=%08zx%024d writer=%s", i + 1,
                  i + 1, 0, writer.c_str());
    if (received[i] != expected) {
      std::printf("%s: line %zu is\n  %s\nnot\n  %s\n", side, i + 1, received[i].c_str(), expected);
      failed = 1;
    }
  }
  return failed;
}

// The GUID of a pub's "writer=" line, "?" when there is none.
std::string writerOf(const std::string &pubOut) {
  const std::vector<std::string> writers = linesStartingWith(pubOut, "writer=");
  return writers.empty() ? std::string("?") : writers.front().substr(7);
}

struct Exchange {
  int pubStatus = -1;
  int subStatus = -1;
  std::string pubOut;
  std::string subOut;
};

// Starts the sub, then runs the pub to its end, then waits for the sub; their outputs go to
// <dir>/<tag>.sub.out and <tag>.pub.out.
Exchange exchange(const std::string &subProgram, const std::vector<std::string> &subArgs,
                  const std::string &pubProgram, const std::vector<std::string> &pubArgs, const std::string &dir,
                  const std::string &tag) {
  Exchange e;
  const pid_t sub = korvane::test::startProgram(subProgram, subArgs, dir + "/" + tag + "sub.out");
  if (sub < 0) {
    std::printf("%ssub not started\n", tag.c_str());
    return e;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  e.pubStatus = korvane::test::runProgram(pubProgram, pubArgs, dir + "/" + tag + "pub.out", &e.pubOut, 90000);
  e.subStatus = korvane::test::waitChild(sub, 90000);
  e.subOut = korvane::test::readTextFile(dir + "/" + tag + "sub.out");
  std::printf("--- %spub (status %d)\n%s--- %ssub (status %d)\n%s", tag.c_str(), e.pubStatus, e.pubOut.c_str(),
              tag.c_str(), e.subStatus, e.subOut.c_str());
  return e;
}

// Our side against the peer: our pub to its sub, its pub to our sub.
int checkWithPeer(const std::string &program, const std::string &peer, const std::string &dir) {
  const std::vector<std::string> subArgs = {"0", "sub", std::to_string(kCount), "60"};
  const std::vector<std::string> pubArgs = {"0", "pub", std::to_string(kCount), "60"};
  std::vector<std::string> ourSub = subArgs, ourPub = pubArgs;
  ourSub.push_back("--dynamic");
  ourPub.push_back("--dynamic");
  int failed = 0;

  const Exchange toPeer = exchange(peer, subArgs, program, ourPub, dir, "to-peer.");
  if (toPeer.pubStatus != 0 || toPeer.subStatus != 0) failed = 1;
  const std::string ourWriter = writerOf(toPeer.pubOut);
  failed |= checkReceived("peer's sub", toPeer.subOut, ourWriter);
  std::string peerParticipant, reader, readerParticipant;
  failed |= checkDiscoveryLines("our pub", toPeer.pubOut, "reader", &peerParticipant, &reader, &readerParticipant);
  if (!reader.empty() && readerParticipant != peerParticipant) {
    std::printf("our pub's matched reader is in participant %s, not the peer's %s\n", readerParticipant.c_str(),
                peerParticipant.c_str());
    failed = 1;
  }

  const Exchange fromPeer = exchange(program, ourSub, peer, pubArgs, dir, "from-peer.");
  if (fromPeer.pubStatus != 0 || fromPeer.subStatus != 0) failed = 1;
  const std::string peerWriter = writerOf(fromPeer.pubOut);
  failed |= checkReceived("our sub", fromPeer.subOut, peerWriter);
  std::string writerParticipant, matchedWriter, matchedParticipant;
  failed |= checkDiscoveryLines("our sub", fromPeer.subOut, "writer", &writerParticipant, &matchedWriter,
                                &matchedParticipant);
  if (!matchedWriter.empty() && (matchedWriter != peerWriter || matchedParticipant != writerParticipant)) {
    std::printf("our sub's matched writer %s in %s is not the peer's writer %s\n", matchedWriter.c_str(),
                matchedParticipant.c_str(), peerWriter.c_str());
    failed = 1;
  }
  return failed;
}

}  // namespace

int main(int argc, char **argv) {
  const std::string dynamic = argc >= 3 ? argv[2] : "";
  const bool withPeer = dynamic == "peer";
  if (argc < 2 || argc > (withPeer ? 4 : 3) || (withPeer && argc != 4) ||
      !(dynamic.empty() || dynamic == "pub" || dynamic == "sub" || dynamic == "both" || withPeer)) {
    std::fprintf(stderr, "usage: lot_exchange_check <lot_exchange> [pub|sub|both | peer <peer>]\n");
    return 2;
  }
  std::vector<std::string> subArgs = {"0", "sub", std::to_string(kCount), "60"};
  std::vector<std::string> pubArgs = {"0", "pub", std::to_string(kCount), "60"};
  if (dynamic == "sub" || dynamic == "both") subArgs.push_back("--dynamic");
  if (dynamic == "pub" || dynamic == "both") pubArgs.push_back("--dynamic");
  if (const int rc = korvane::test::exitOutsidePrivateNamespace(); rc != 0) return rc;
  const std::string program = argv[1];
  WireCapture capture;
  std::string why = capture.prepare("lot-exchange-");
  bool capturing = false;
  if (why.empty()) {
    const WireCapture::Start started = capture.start(7400, 7500, &why);
    capturing = started == WireCapture::Start::CAPTURING;
    if (started == WireCapture::Start::FAILED) {
      std::printf("capture not started: %s\n", why.c_str());
      return 1;
    }
  }
  if (!capturing) {
    if (korvane::test::underContinuousIntegration()) {
      std::printf("failed: no capture under CI (CI=true): %s\n", why.c_str());
      return 1;
    }
    std::printf("capture skipped: %s\n", why.c_str());
  }
  // Without a capture the programs' outputs go into a scratch directory of their own.
  const std::string scratch = capturing ? "" : korvane::test::makeTemporaryDirectory("lot-exchange-check-");
  const std::string dir =
      capturing ? capture.directory() : (scratch.empty() ? korvane::test::temporaryDirectory() : scratch);
  int failed = 0;
  if (withPeer) {
    failed = checkWithPeer(program, argv[3], dir);
  } else {
    const Exchange e = exchange(program, subArgs, program, pubArgs, dir, "");
    failed = e.pubStatus == 0 && e.subStatus == 0 ? 0 : 1;
    const std::string writer = writerOf(e.pubOut);
    failed |= checkReceived("sub", e.subOut, writer);
    // Each side's participant line names the other side's participant.
    std::string seenByPub, seenBySub, reader, readerParticipant, matchedWriter, writerParticipant;
    failed |= checkDiscoveryLines("pub", e.pubOut, "reader", &seenByPub, &reader, &readerParticipant);
    failed |= checkDiscoveryLines("sub", e.subOut, "writer", &seenBySub, &matchedWriter, &writerParticipant);
    if (!seenByPub.empty() && seenByPub == seenBySub) {
      std::printf("both sides show the same participant %s\n", seenByPub.c_str());
      failed = 1;
    }
    if (!reader.empty() && readerParticipant != seenByPub) {
      std::printf("pub's matched reader is in participant %s, not the sub's %s\n", readerParticipant.c_str(),
                  seenByPub.c_str());
      failed = 1;
    }
    if (!matchedWriter.empty() && (matchedWriter != writer || writerParticipant != seenBySub)) {
      std::printf("sub's matched writer %s in %s is not the pub's writer %s in %s\n", matchedWriter.c_str(),
                  writerParticipant.c_str(), writer.c_str(), seenBySub.c_str());
      failed = 1;
    }
  }
  if (capturing) {
    std::string report;
    if (capture.stop(&report) != 0) {
      std::printf("capture not closed cleanly: %s\n", report.c_str());
      failed = 1;
    } else {
      int tsharkStatus = 0;
      const std::vector<std::string> faulty = capture.faultyFrames(&tsharkStatus);
      std::printf("malformed or in error: %zu\n", faulty.size());
      for (const std::string &line : faulty) std::printf("  %s\n", line.c_str());
      if (!faulty.empty() || tsharkStatus != 0) failed = 1;
      if (checkPayloads(capture) != 0) failed = 1;
    }
    if (failed) capture.keep();
  } else if (!scratch.empty()) {
    // The programs' outputs go with their directory, unless they are a failed run's evidence.
    if (failed) {
      std::printf("outputs kept in %s\n", scratch.c_str());
    } else {
      korvane::test::removeTemporaryDirectory(scratch);
    }
  }
  std::printf(failed ? "lot exchange failed\n" : "lot exchange passed\n");
  return failed;
}
