// Faults a user of the production line meets, over the whole line (feeder, five stations,
// Ordovant), and the feeder's part in them:
// - a station killed while it works on a lot and started again: no lot is lost, the lots handed
//   to it before and while it was down are worked once by the new process, and each lot completes
//   once with its ingredients in recipe order;
// - a network that loses datagrams: each program on a host of its own (a network namespace with its
//   own /dev/shm, joined by a bridge), incoming UDP dropped at random; the line still does each
//   step of each lot once and prints each of its lines once. The feeder's line that five
//   stations acknowledged the recipes, after which Ordovant starts, must mean that each of them
//   holds them, also when their first copies were lost.
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "apps/common/communicator.h"
#include "apps/generated/chocolate_factory_support.h"
#include "apps/tests/production_line.h"
#include "korvane/dds_sample_info_seq.h"
#include "testsupport/lossy_network.h"
#include "testsupport/test_env.h"

namespace {

using namespace std::chrono_literals;
using apps_test::kCocoaButterStation;
using apps_test::kCocoaLiquorStation;
using apps_test::kFeeder;
using apps_test::kLinePrograms;
using apps_test::kMilkStation;
using apps_test::kOrdovant;
using apps_test::kSugarStation;
using apps_test::kVanillaStation;
using apps_test::ProductionLine;
using apps_test::StationDisplayName;
using apps_test::StationIngredient;
using Clock = std::chrono::steady_clock;

// The recipes the feeder publishes, lot k taking recipe k (Ordovant starts them in this order).
struct Recipe {
  const char *name;
  std::vector<int> steps;  // stations, in order
};
const Recipe kRecipes[] = {
    {"Dark", {kSugarStation, kCocoaLiquorStation, kCocoaButterStation, kVanillaStation}},
    {"Milk", {kSugarStation, kCocoaButterStation, kCocoaLiquorStation, kMilkStation}},
    {"White", {kSugarStation, kCocoaButterStation, kMilkStation, kVanillaStation}},
};
constexpr int kLots = 3;

std::string LotText(int lot) { return "#" + std::to_string(lot); }

std::string ProcessingLine(int station, int lot, int seconds) {
  return "Keldrane " + StationDisplayName(station) + " processing lot " + LotText(lot) + " for " +
         std::to_string(seconds) + " seconds";
}
std::string SendingLine(int station, int lot, int next) {
  return "Keldrane " + StationDisplayName(station) + " sending lot " + LotText(lot) + " to " +
         (next > 0 ? StationDisplayName(next) : "");
}
std::string StateLine(int lot, const std::string &state, int station) {
  return "Lot " + LotText(lot) + " is in state: " + state + " at controller: " + StationDisplayName(station);
}
std::string AssignedLine(int lot, int station) { return StateLine(lot, "Assigned to Keldrane", station); }
std::string WaitingLine(int lot, int station) { return StateLine(lot, "Waiting at Keldrane", station); }
std::string ProcessingStateLine(int lot, int station) { return StateLine(lot, "Processing at Keldrane", station); }
std::string CompletedStateLine(int lot) { return StateLine(lot, "Lot Completed", 0); }
std::string FeederCompletedLine(int lot) {
  std::string line = "completed lot " + LotText(lot) + ": ";
  const std::vector<int> &steps = kRecipes[lot].steps;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    line += (i > 0 ? ", " : "") + StationIngredient(steps[i]);
  }
  return line;
}

// The lines of the lots' work, as often as each must come: per program (and, for a station,
// per incarnation of its process), every line that names a lot.
using LineCounts = std::map<std::string, int>;
struct WorkLines {
  std::map<std::pair<int, int>, LineCounts> stations;  // (station, incarnation)
  LineCounts ordovant;
  LineCounts feeder;
};

// What a run of lots 0 to 2 prints when every step is done once; the steps of the stations in
// secondsOf take that long, the others one second.
WorkLines OnePassOfEachLot(const std::map<int, int> &secondsOf = {}) {
  WorkLines work;
  for (int lot = 0; lot < kLots; ++lot) {
    const std::vector<int> &steps = kRecipes[lot].steps;
    for (std::size_t i = 0; i < steps.size(); ++i) {
      const int station = steps[i];
      const int next = i + 1 < steps.size() ? steps[i + 1] : 0;
      const auto seconds = secondsOf.find(station);
      LineCounts &own = work.stations[{station, 0}];
      ++own[ProcessingLine(station, lot, seconds != secondsOf.end() ? seconds->second : 1)];
      ++own[SendingLine(station, lot, next)];
      ++work.ordovant[AssignedLine(lot, station)];
      ++work.ordovant[WaitingLine(lot, station)];
      ++work.ordovant[ProcessingStateLine(lot, station)];
    }
    ++work.ordovant[CompletedStateLine(lot)];
    ++work.feeder[FeederCompletedLine(lot)];
  }
  return work;
}

// The lines of the program (one incarnation, or all with -1) that name a lot.
LineCounts LotLinesOf(const ProductionLine &line, int program, int incarnation = -1) {
  LineCounts counts;
  for (const std::string &text : line.lines(program, incarnation)) {
    const bool lotLine = program == kOrdovant    ? text.rfind("Lot #", 0) == 0
                         : program == kFeeder    ? text.rfind("completed lot #", 0) == 0
                                                 : text.find(" lot #") != std::string::npos;
    if (lotLine) {
      ++counts[text];
    }
  }
  return counts;
}

bool Holds(const LineCounts &seen, const LineCounts &expected) {
  for (const auto &[text, times] : expected) {
    const auto it = seen.find(text);
    if (it == seen.end() || it->second < times) {
      return false;
    }
  }
  return true;
}

// True once every expected line has come as often as it must (more is found afterwards).
bool AllWorkSeen(const ProductionLine &line, const WorkLines &work) {
  for (const auto &[key, counts] : work.stations) {
    if (!Holds(LotLinesOf(line, key.first, key.second), counts)) {
      return false;
    }
  }
  return Holds(LotLinesOf(line, kOrdovant), work.ordovant) && Holds(LotLinesOf(line, kFeeder), work.feeder);
}

// The difference of two tables as text: what is missing and what is more than expected.
std::string Difference(const LineCounts &seen, const LineCounts &expected) {
  std::string text;
  for (const auto &[line, times] : expected) {
    const auto it = seen.find(line);
    const int got = it == seen.end() ? 0 : it->second;
    if (got != times) {
      text += "  " + std::to_string(got) + " times (not " + std::to_string(times) + "): " + line + "\n";
    }
  }
  for (const auto &[line, times] : seen) {
    if (expected.find(line) == expected.end()) {
      text += "  " + std::to_string(times) + " times (not expected): " + line + "\n";
    }
  }
  return text;
}

// The positions of each line of a program's output, by text.
std::map<std::string, std::vector<std::size_t>> Positions(const std::vector<std::string> &lines) {
  std::map<std::string, std::vector<std::size_t>> at;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    at[lines[i]].push_back(i);
  }
  return at;
}

// Every lot line exactly as often as the table says, and the order within each writer: at a
// station, "processing" before "sending" in each process; in Ordovant, the n-th Waiting of a lot
// at a station before its n-th Processing, and, unless lossy, the last Processing before what the
// station wrote next (the following Assigned, or Completed). Waiting and Processing are one
// instance (the lot at the station); what comes next is another (the lot keyed by the controller it
// came in with), and a take returns the samples it finds instance by instance. On a lossy network a
// lost Processing can be repaired only after the next state has come, the reader then holds both,
// and Ordovant may print them either way round.
void ExpectExactWork(const ProductionLine &line, const WorkLines &work, bool lossy = false) {
  for (const auto &[key, counts] : work.stations) {
    const auto [station, incarnation] = key;
    SCOPED_TRACE(StationDisplayName(station) + ", process " + std::to_string(incarnation));
    EXPECT_EQ(Difference(LotLinesOf(line, station, incarnation), counts), "");
    const std::vector<std::string> lines = line.lines(station, incarnation);
    const auto at = Positions(lines);
    for (const auto &[text, times] : counts) {
      const std::size_t sending = text.find(" sending lot ");
      if (sending == std::string::npos) {
        continue;
      }
      const std::string lot = text.substr(sending + 13, text.find(' ', sending + 13) - sending - 13);
      const std::string prefix = text.substr(0, sending) + " processing lot " + lot + " for ";
      const auto processing = std::find_if(lines.begin(), lines.end(),
                                           [&prefix](const std::string &l) { return l.rfind(prefix, 0) == 0; });
      ASSERT_NE(processing, lines.end()) << text;
      EXPECT_LT(static_cast<std::size_t>(processing - lines.begin()), at.at(text).front()) << text;
    }
  }
  // Stations that must not have worked at all print no lot line.
  for (int station = kSugarStation; station <= kMilkStation; ++station) {
    for (int incarnation = 0; incarnation < line.incarnations(station); ++incarnation) {
      if (work.stations.find({station, incarnation}) == work.stations.end()) {
        EXPECT_EQ(Difference(LotLinesOf(line, station, incarnation), {}), "")
            << StationDisplayName(station) << ", process " << incarnation;
      }
    }
  }
  EXPECT_EQ(Difference(LotLinesOf(line, kOrdovant), work.ordovant), "") << "Ordovant";
  EXPECT_EQ(Difference(LotLinesOf(line, kFeeder), work.feeder), "") << "feeder";

  const auto at = Positions(line.lines(kOrdovant));
  const auto positions = [&at](const std::string &text) {
    const auto it = at.find(text);
    return it == at.end() ? std::vector<std::size_t>{} : it->second;
  };
  for (int lot = 0; lot < kLots; ++lot) {
    const std::vector<int> &steps = kRecipes[lot].steps;
    for (std::size_t i = 0; i < steps.size(); ++i) {
      const std::vector<std::size_t> waiting = positions(WaitingLine(lot, steps[i]));
      const std::vector<std::size_t> processing = positions(ProcessingStateLine(lot, steps[i]));
      const std::vector<std::size_t> next =
          positions(i + 1 < steps.size() ? AssignedLine(lot, steps[i + 1]) : CompletedStateLine(lot));
      if (waiting.size() != processing.size() || processing.empty() || next.empty()) {
        continue;  // counted above
      }
      for (std::size_t n = 0; n < waiting.size(); ++n) {
        EXPECT_LT(waiting[n], processing[n]) << WaitingLine(lot, steps[i]);
      }
      if (!lossy) {
        EXPECT_LT(processing.back(), next.back()) << ProcessingStateLine(lot, steps[i]);
      }
    }
  }
}

// The lines every run has: the feeder's two, Ordovant's banner, its empty line and its three start
// lines in order; and no program saying it failed or missed a recipe. A station process given as
// lateRecipe (station, incarnation) may have had its lots before its recipes: it may say so and
// wait for them, with the program's own lines.
void ExpectStartsAndNoFailure(const ProductionLine &line, std::pair<int, int> lateRecipe = {-1, -1}) {
  EXPECT_EQ(line.count(kFeeder, "feeder ready: Dark Milk White"), 1u);
  EXPECT_EQ(line.count(kFeeder, "recipes acknowledged by 5 stations"), 1u);
  EXPECT_EQ(line.count(kOrdovant, "Sending chocolate lot commands over QEX Korvane DDS"), 1u);
  EXPECT_EQ(line.count(kOrdovant, ""), 1u);
  std::vector<std::string> starts;
  for (const std::string &text : line.lines(kOrdovant)) {
    if (text.rfind("Sending command to start lot with recipe ", 0) == 0) {
      starts.push_back(text);
    }
  }
  EXPECT_EQ(starts, (std::vector<std::string>{"Sending command to start lot with recipe Dark",
                                              "Sending command to start lot with recipe Milk",
                                              "Sending command to start lot with recipe White"}));
  for (int program = 0; program < kLinePrograms; ++program) {
    for (const ProductionLine::OutputLine &output : line.outputLines(program)) {
      const std::string &text = output.text;
      const std::string name = apps_test::LineProgramName(program) + "." + std::to_string(output.incarnation);
      EXPECT_EQ(text.find("Application exception"), std::string::npos) << name;
      EXPECT_EQ(text.find("Sanitizer"), std::string::npos) << name;
      if (std::pair<int, int>{program, output.incarnation} == lateRecipe) {
        EXPECT_TRUE(text.find("recipe") == std::string::npos ||
                    text == "GetRecipe(): warning - Do not have the recipe needed to process this lot." ||
                    text == "Have not received the required recipe.  Waiting for 10 seconds for recipe.")
            << name << ": " << text;
        continue;
      }
      EXPECT_EQ(text.find("GetRecipe(): warning"), std::string::npos) << name;
      EXPECT_EQ(text.find("Have not received the required recipe."), std::string::npos) << name;
    }
    EXPECT_EQ(line.errorText(program).find("Sanitizer"), std::string::npos) << line.errorText(program);
  }
}

// Three seconds after the last line nothing more has come (a repeated step would show) and every
// program still runs.
void SettleAndExpectAllRunning(ProductionLine &line) {
  line.waitUntil([] { return false; }, Clock::now() + 3s);
  for (int program = 0; program < kLinePrograms; ++program) {
    EXPECT_TRUE(line.running(program)) << apps_test::LineProgramName(program) << " ended\n" << line.report();
  }
}

std::chrono::seconds Scaled(std::chrono::seconds normal) {
  return korvane::test::instrumentedBuild() ? 2 * normal : normal;
}

void UnsetMiddlewareVariables() {
  unsetenv("ZOVAHOME");
  unsetenv("ZOVA_QOS_PROFILES");
  unsetenv("ZOVA_DISCOVERY_PEERS");
}

// Cocoa Butter's steps take 4 s; its process is killed with SIGKILL a second into lot 0 and
// started again a second later. Lot 0's hand-over is still held by Cocoa Liquor's writer and lots
// 1 and 2's by Sugar's: the new process works each once, and no lot is lost or completed twice.
TEST(LineUnderKill, AStationKilledWhileItWorksLosesNoLot) {
  UnsetMiddlewareVariables();
  apps_test::LineOptions options;
  // Multicast stays inside the tests' private namespace; elsewhere the unicast documents.
  options.multicast = korvane::test::loopbackMulticastAvailable();
  options.secondsOf = {{"COCOA_BUTTER_CONTROLLER", 4}};
  // Lot 0 comes to Cocoa Butter through Cocoa Liquor, lot 1 straight from Sugar, and the first
  // process is killed a second into lot 0: lot 1 must come after that. Lots started 6 s apart leave
  // some 4 s (2 s apart left 1 s, which a loaded machine can take up: once the first process worked
  // lot 1 before lot 0 and handed it on, and the new one worked it again from Sugar's writer; 4 s
  // apart left 2 s, and once lot 1 came to the first process before the kill, which Ordovant then
  // saw waiting there twice).
  options.timeBetween = 6;
  ProductionLine line(options);
  const Clock::time_point deadline = Clock::now() + Scaled(120s);
  ASSERT_EQ(line.start(deadline), "") << line.report();

  const std::string lotZero = ProcessingLine(kCocoaButterStation, 0, 4);
  ASSERT_TRUE(line.waitForLine(kCocoaButterStation, lotZero, deadline)) << line.report();
  Clock::time_point seen = Clock::now();
  for (const ProductionLine::OutputLine &l : line.outputLines(kCocoaButterStation)) {
    if (l.text == lotZero) {
      seen = l.at;
    }
  }
  line.waitUntil([] { return false; }, seen + 1s);
  ASSERT_TRUE(line.kill(kCocoaButterStation));
  EXPECT_EQ(line.lastStatus(kCocoaButterStation), 128 + SIGKILL);
  line.waitUntil([] { return false; }, Clock::now() + 1s);
  ASSERT_EQ(line.restart(kCocoaButterStation, deadline), "") << line.report();

  WorkLines work = OnePassOfEachLot({{kCocoaButterStation, 4}});
  // The killed process had begun lot 0 and handed nothing on; the new one does all three lots,
  // from the hand-overs the earlier stations' writers hold.
  work.stations[{kCocoaButterStation, 0}] = {{lotZero, 1}};
  work.stations[{kCocoaButterStation, 1}] = {{ProcessingLine(kCocoaButterStation, 0, 4), 1},
                                             {SendingLine(kCocoaButterStation, 0, kVanillaStation), 1},
                                             {ProcessingLine(kCocoaButterStation, 1, 4), 1},
                                             {SendingLine(kCocoaButterStation, 1, kCocoaLiquorStation), 1},
                                             {ProcessingLine(kCocoaButterStation, 2, 4), 1},
                                             {SendingLine(kCocoaButterStation, 2, kMilkStation), 1}};
  // Ordovant saw lot 0 waiting and in process at Cocoa Butter from both processes.
  ++work.ordovant[WaitingLine(0, kCocoaButterStation)];
  ++work.ordovant[ProcessingStateLine(0, kCocoaButterStation)];

  EXPECT_TRUE(line.waitUntil([&] { return AllWorkSeen(line, work); }, deadline)) << line.report(40);
  SettleAndExpectAllRunning(line);
  ExpectExactWork(line, work);
  // The restarted station may have the hand-overs from the other writers before the feeder's
  // writer has brought it the recipes again; it then waits for them as it always does.
  ExpectStartsAndNoFailure(line, {kCocoaButterStation, 1});
}

// Drops incoming UDP to the user-data ports of domain 0 (multicast 7401, unicast 7411 + 2i) in
// the tests' private network namespace, while discovery (7400, 7410 + 2i) passes: endpoints
// match, and no sample reaches a reader over UDP.
class UserDataBlock {
 public:
  UserDataBlock() : table_("korvane_user_data_" + std::to_string(getpid())) {}
  UserDataBlock(const UserDataBlock &) = delete;
  UserDataBlock &operator=(const UserDataBlock &) = delete;
  ~UserDataBlock() { remove(); }

  bool add(const std::filesystem::path &directory) {
    std::string ports = "7401";
    for (int index = 0; index <= 20; ++index) {
      ports += ", " + std::to_string(7411 + 2 * index);
    }
    const std::filesystem::path rules = directory / "user_data_block.nft";
    std::ofstream(rules) << "table inet " << table_ << " {\n  chain input {\n"
                         << "    type filter hook input priority 0; policy accept;\n"
                         << "    udp dport { " << ports << " } drop\n  }\n}\n";
    added_ = std::system(("nft -f " + rules.string()).c_str()) == 0;
    return added_;
  }
  void remove() {
    if (added_) {
      added_ = std::system(("nft delete table inet " + table_).c_str()) != 0;
    }
  }

 private:
  std::string table_;
  bool added_ = false;
};

using com::qex::pralinova::generated::ChocolateRecipe;
using com::qex::pralinova::generated::ChocolateRecipeDataReader;

// The names of the recipes a reader holds, read without waiting.
std::vector<std::string> HeldRecipes(ChocolateRecipeDataReader *reader) {
  std::vector<std::string> names;
  ChocolateRecipeSeq data;
  DDS_SampleInfoSeq infos;
  if (reader->read(data, infos, DDS_LENGTH_UNLIMITED, DDS_ANY_SAMPLE_STATE, DDS_ANY_VIEW_STATE,
                   DDS_ANY_INSTANCE_STATE) != DDS_RETCODE_OK) {
    return names;
  }
  for (DDS_Long i = 0; i < data.length(); ++i) {
    if (infos[i].valid_data) {
      names.emplace_back(data[i].recipeName);
    }
  }
  (void)reader->return_loan(data, infos);
  std::sort(names.begin(), names.end());
  return names;
}

// The recipes were written before any station was there, so every station's reader gets them as a
// late joiner, whose copies the writer's acknowledgement wait does not wait for. Five recipe
// readers here (a station's QoS, UDP only) match the feeder while no sample can reach them: the
// feeder must not say that they acknowledged; once samples pass it does, and then each holds the
// three recipes.
TEST(FeederAcknowledgement, ComesOnlyOnceEveryStationReaderHoldsTheRecipes) {
  if (std::getenv("KORVANE_TEST_NETNS") == nullptr) {
    GTEST_SKIP() << "needs the tests' private network namespace, whose UDP it filters";
  }
  if (const std::string why = korvane::test::LossyNetwork::unavailableReason(); !why.empty()) {
    GTEST_SKIP() << why;
  }
  UnsetMiddlewareVariables();
  apps_test::LineDirectory directory;
  ASSERT_TRUE(directory.valid());
  const std::filesystem::path udpOnly = directory.configDirectory() / "udp_station.xml";
  std::ofstream(udpOnly) << "<dds><qos_library name=\"QEXExampleQosLibrary\">"
                            "<qos_profile name=\"UdpStation\" base_name=\"FactoryStateData\"><participant_qos>"
                            "<transport_builtin><mask>UDPv4</mask></transport_builtin>"
                            "</participant_qos></qos_profile></qos_library></dds>\n";
  UserDataBlock block;
  ASSERT_TRUE(block.add(directory.root()));

  const bool multicast = korvane::test::loopbackMulticastAvailable();
  std::vector<std::string> arguments;
  if (!multicast) {
    arguments.push_back("--no-multicast");
  }
  apps_test::ProgramRun feeder(std::string(KORVANE_APPS_BINARY_DIR) + "/recipe_feeder", arguments,
                               directory.runDirectory());
  ASSERT_TRUE(feeder.started());
  ASSERT_TRUE(feeder.waitForText("feeder ready: Dark Milk White\n", 30s)) << feeder.standardOutput();

  const std::string config = "file://" + directory.configDirectory().string() + "/";
  const std::string suffix = multicast ? "multicast.xml" : "no_multicast.xml";
  Communicator communicator;
  ASSERT_NE(communicator.CreateParticipant(0,
                                           {config + "base_profile_" + suffix, config + "recipe_profiles_" + suffix,
                                            config + "udp_station.xml"},
                                           "QEXExampleQosLibrary", "UdpStation"),
            nullptr);
  DDSTopic *topic = communicator.CreateTopic<ChocolateRecipe>("ChocolateRecipes");
  DDSSubscriber *subscriber = communicator.CreateSubscriber();
  ASSERT_NE(subscriber, nullptr);
  std::vector<ChocolateRecipeDataReader *> readers;
  for (int i = 0; i < 5; ++i) {
    readers.push_back(ChocolateRecipeDataReader::narrow(subscriber->create_datareader_with_profile(
        topic, "QEXExampleQosLibrary", "FactoryStateData", nullptr, DDS_STATUS_MASK_NONE)));
    ASSERT_NE(readers.back(), nullptr);
  }
  const auto allMatched = [&readers] {
    for (ChocolateRecipeDataReader *reader : readers) {
      DDS_SubscriptionMatchedStatus status;
      if (reader->get_subscription_matched_status(status) != DDS_RETCODE_OK || status.current_count != 1) {
        return false;
      }
    }
    return true;
  };
  const Clock::time_point matchDeadline = Clock::now() + 30s;
  while (!allMatched() && Clock::now() < matchDeadline) {
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_TRUE(allMatched());
  // The feeder has had time to match the five as well: it must still wait for them.
  EXPECT_FALSE(feeder.waitForText("recipes acknowledged", 5s)) << feeder.standardOutput();
  for (ChocolateRecipeDataReader *reader : readers) {
    EXPECT_EQ(HeldRecipes(reader), std::vector<std::string>{}) << "a sample passed the block";
  }

  block.remove();
  ASSERT_TRUE(feeder.waitForText("recipes acknowledged by 5 stations\n", 60s)) << feeder.standardOutput();
  for (ChocolateRecipeDataReader *reader : readers) {
    EXPECT_EQ(HeldRecipes(reader), (std::vector<std::string>{"Dark", "Milk", "White"}));
  }
  EXPECT_TRUE(feeder.running());
  feeder.stop();
  EXPECT_EQ(feeder.standardError().find("ERROR: "), std::string::npos) << feeder.standardError();
}

// Each program on a host of its own, incoming UDP dropped at random with the loss given, the
// multicast documents: the main run's lines, each still once.
class LineUnderLoss : public testing::TestWithParam<int> {};

TEST_P(LineUnderLoss, EveryStepOnceAndEveryLineOnce) {
  using korvane::test::LossyNetwork;
  UnsetMiddlewareVariables();
  LossyNetwork net;
  if (const std::string why = net.setUp(kLinePrograms, GetParam()); !why.empty()) {
    if (LossyNetwork::unavailableReason().empty() && LossyNetwork::failWhenSetUpFails()) {
      FAIL() << why << " (under CI this must run)";
    }
    GTEST_SKIP() << why;
  }
  apps_test::LineOptions options;
  options.multicast = true;
  // Program i runs on host i; the line stops each through the network, which reaps it.
  ProductionLine line(
      options,
      [&net](const apps_test::ProgramStart &start) {
        return net.start(start.program, start.path, start.arguments, start.outputFile.string(), {},
                         start.workingDirectory.string());
      },
      [&net](pid_t pid, int graceMs) { return net.stop(pid, graceMs); });
  const Clock::time_point deadline = Clock::now() + Scaled(120s);
  ASSERT_EQ(line.start(deadline), "") << line.report();

  const WorkLines work = OnePassOfEachLot();
  EXPECT_TRUE(line.waitUntil([&] { return AllWorkSeen(line, work); }, deadline)) << line.report(40);
  SettleAndExpectAllRunning(line);
  ExpectExactWork(line, work, /*lossy=*/true);
  ExpectStartsAndNoFailure(line);
  // The loss was there: every host dropped some of what came to it.
  for (int host = 0; host < kLinePrograms; ++host) {
    const LossyNetwork::UdpCounts counts = net.udpCounts(host);
    ASSERT_TRUE(counts.read) << apps_test::LineProgramName(host);
    EXPECT_GT(counts.dropped, 0u) << apps_test::LineProgramName(host) << " passed " << counts.passed;
  }
}

INSTANTIATE_TEST_SUITE_P(PerCentDropped, LineUnderLoss, testing::Values(5, 20),
                         [](const testing::TestParamInfo<int> &info) {
                           return "Loss" + std::to_string(info.param);
                         });

}  // namespace
