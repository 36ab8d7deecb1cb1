// Capturing a test's traffic on the loopback interface and reading it back with an independent
// dissector: dumpcap writes what passes a test's UDP port range into a capture file, tshark reads
// the file with its RTPS dissector tried on every UDP datagram and prints what a display filter
// selects. Free of GoogleTest: each step says why it could not be taken, and the caller decides
// whether that skips or fails the test.
//
//   WireCapture capture;
//   if (std::string why = capture.prepare("korvane-capture-"); !why.empty()) GTEST_SKIP() << why;
//   ... capture.start(first, last) ... the exchange ... capture.stop() ...
//   EXPECT_TRUE(capture.faultyFrames().empty());
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace korvane::test {

// The full path of an executable found on PATH or in the usual system directories; empty when
// there is none.
std::string findExecutable(const char *name);

// A file's whole content; empty when it cannot be read.
std::string readTextFile(const std::string &path);

// The last lines of a text, for a failure message.
std::string lastLines(const std::string &text, size_t lines = 30);

// The lines of a text that start with prefix, in order.
std::vector<std::string> linesStartingWith(const std::string &text, const char *prefix);

// Starts a program with its standard output and error in a file and the environment of this
// process plus the settings given ("NAME=value"). Its pid, or -1.
pid_t startProgram(const std::string &program, const std::vector<std::string> &args, const std::string &output,
                   const std::vector<std::string> &settings = {});

// Runs a program to its end (at most timeoutMs); its exit status, its output in *output.
int runProgram(const std::string &program, const std::vector<std::string> &args, const std::string &outputPath,
               std::string *output, int timeoutMs, const std::vector<std::string> &settings = {});

class WireCapture {
 public:
  // A display filter that leaves out the UDP transport's own 16-byte reachability ping ("RTPS",
  // 2.1, the vendor id, "ZOVAPING"), which is no RTPS message.
  static constexpr const char *kNotTransportPing =
      "!(udp.length == 24 && udp.payload == 52:54:50:53:02:01:0f:01:5a:4f:56:41:50:49:4e:47)";
  // A display filter that leaves out the UDP transport's own 12-byte unblock datagram (an IPv4
  // address, the process id and the plug-in's identity), which is no RTPS message: with a process
  // id whose low octet is 0x82 some other dissector's heuristic takes it for its own protocol
  // and finds fault with it.
  static constexpr const char *kNotUnblockDatagram = "!(udp.length == 20)";
  // The datagram start sends until dumpcap counts it (a short text, no RTPS), and a display
  // filter that leaves it out: sent from an ephemeral port, it can come from a port that some
  // dissector claims for its own protocol (41170, say), which then finds it malformed.
  static constexpr const char *kCaptureProbe = "korvane capture probe";
  static constexpr const char *kNotCaptureProbe =
      "!(udp.payload == 6b:6f:72:76:61:6e:65:20:63:61:70:74:75:72:65:20:70:72:6f:62:65)";
  // What start found.
  enum class Start { CAPTURING, NOT_PERMITTED, FAILED };

  WireCapture() = default;
  WireCapture(const WireCapture &) = delete;
  WireCapture &operator=(const WireCapture &) = delete;
  // Kills a dumpcap still running; removes the directory with everything in it (the capture, the
  // tools' logs, what the test's programs wrote there) unless keep() was called.
  ~WireCapture();

  // Finds dumpcap and tshark and makes a private directory for the capture and the tools' logs.
  // Empty when ready; otherwise the reason (the tools are missing, or no directory).
  std::string prepare(const char *directoryPrefix);

  // Starts dumpcap on the loopback interface for UDP on ports first to last and waits until it
  // captures: until it counted a probe datagram (a short text, no RTPS) sent to the last port,
  // which stays in the capture. NOT_PERMITTED when capturing is not allowed here; why receives
  // dumpcap's words.
  Start start(uint32_t firstPort, uint32_t lastPort, std::string *why);

  // Lets what was sent reach the capture, stops dumpcap and waits for it to end. Its exit status
  // (0 when it closed the file cleanly); report receives its closing words.
  int stop(std::string *report = nullptr);

  // tshark over the capture with the RTPS dissector tried first on UDP and the arguments given;
  // its output without tshark's warning about running as root. status receives tshark's exit
  // status.
  std::string dissect(const std::vector<std::string> &args, const char *log, int *status);

  // The lines tshark prints for the display filter (one per selected frame); status as above.
  std::vector<std::string> lines(const std::string &filter, int *status = nullptr);

  // The frames tshark finds malformed or reports an error in, leaving out the transport's ping and
  // the capture's probe; status as above.
  std::vector<std::string> faultyFrames(int *status = nullptr);

  // Keeps the capture and the logs (a failed test's evidence); the directory is printed.
  void keep();

  const std::string &directory() const { return directory_; }
  const std::string &captureFile() const { return capture_; }
  const std::string &dumpcapPath() const { return dumpcap_; }
  const std::string &tsharkPath() const { return tshark_; }
  bool capturing() const { return dumpcapPid_ > 0; }

 private:
  std::string dumpcap_, tshark_, directory_, capture_;
  pid_t dumpcapPid_ = -1;
  bool keep_ = false;
};

}  // namespace korvane::test
