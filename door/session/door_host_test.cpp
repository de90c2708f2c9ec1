/*
 * Runs the planning functions of the host on tables of cases and compares the plans they return. A
 * map stands in for the process environment, so each case states the variables it depends on. The
 * caller's line is planned from scanned command-line words, while the sysop's terminal is planned
 * from a line filled in by hand, which keeps the two decisions apart.
 */
#include "door/session/door_host.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace kelvane {
namespace {

using LineKind = CallerLinePlan::Kind;
using ConsoleKind = ConsolePlan::Kind;

// The lookup owns its map, and the pointers it returns point into that map: they hold only while
// that lookup lives.
EnvironmentLookup Env(std::map<std::string, std::string> values) {
  return [values = std::move(values)](const char* name) -> const char* {
    const auto found = values.find(name);
    // An absent name gives null and a name set to nothing gives "", so tests can tell the two
    // apart.
    return found == values.end() ? nullptr : found->second.c_str();
  };
}

// L wins over H, and H wins over C even when C comes first in the words.
TEST(DoorHost, TheCallersLineFollowsTheSwitches) {
  struct Case {
    std::vector<std::string> words;
    LineKind kind;
    int fd;
    std::string device;
    bool telnet;
  };
  // Only port 3 is named: C3 takes /dev/ttyUSB0, while C2 falls back to /dev/ttyS1, one below its
  // number.
  const EnvironmentLookup env = Env({{"KELVANE_COM3", "/dev/ttyUSB0"}});
  for (const Case& c : std::vector<Case>{
           {{"/LIST"}, LineKind::kStandardIo, -1, "", false},
           {{"/L", "/LIST"}, LineKind::kNone, -1, "", false},
           {{"/L", "/H5"}, LineKind::kNone, -1, "", false},
           {{"/H0", "/LIST"}, LineKind::kDescriptor, 0, "", false},
           {{"/H7", "/TELNET"}, LineKind::kDescriptor, 7, "", true},
           {{"/C2", "/H7"}, LineKind::kDescriptor, 7, "", false},
           {{"/C2"}, LineKind::kSerial, -1, "/dev/ttyS1", false},
           {{"/C3"}, LineKind::kSerial, -1, "/dev/ttyUSB0", false},
           {{"/TELNET"}, LineKind::kStandardIo, -1, "", true},
       }) {
    const CallerLinePlan plan = PlanCallerLine(ScanSessionSwitches(c.words), env);
    EXPECT_EQ(plan.kind, c.kind) << c.words[0];
    EXPECT_EQ(plan.fd, c.fd) << c.words[0];
    EXPECT_EQ(plan.device, c.device) << c.words[0];
    EXPECT_EQ(plan.telnet, c.telnet) << c.words[0];
  }
}

TEST(DoorHost, SerialDevicesCountPortsFromZero) {
  const EnvironmentLookup none = Env({});
  EXPECT_EQ(SerialDevicePath(0, none), "/dev/ttyS0");
  EXPECT_EQ(SerialDevicePath(7, none), "/dev/ttyS7");
  // The largest port number the parameter can hold.
  EXPECT_EQ(SerialDevicePath(65535, none), "/dev/ttyS65535");
  // The variable counts from one, so port 0 reads KELVANE_COM1.
  EXPECT_EQ(SerialDevicePath(0, Env({{"KELVANE_COM1", "/dev/modem"}})), "/dev/modem");
}

TEST(DoorHost, TheSysopsTerminal) {
  struct Case {
    const char* name;
    LineKind line;
    bool stdio_terminals;
    std::map<std::string, std::string> env;
    ConsoleKind kind;
    std::string device;
  };
  for (const Case& c : std::vector<Case>{
           {"local in a terminal", LineKind::kNone, true, {}, ConsoleKind::kStandardIo, ""},
           {"socket line, terminal on stdio", LineKind::kDescriptor, true, {}, ConsoleKind::kStandardIo, ""},
           {"stdio is the caller's line", LineKind::kStandardIo, true, {}, ConsoleKind::kNone, ""},
           {"no terminal at all", LineKind::kDescriptor, false, {}, ConsoleKind::kNone, ""},
           {"named device",
            LineKind::kStandardIo,
            false,
            {{"KELVANE_CONSOLE", "/dev/pts/4"}},
            ConsoleKind::kDevice,
            "/dev/pts/4"},
           {"switched off", LineKind::kNone, true, {{"KELVANE_CONSOLE", "none"}}, ConsoleKind::kNone, ""},
       }) {
    // Only the kind is set; a descriptor line keeps fd -1 here.
    CallerLinePlan line;
    line.kind = c.line;
    const ConsolePlan plan = PlanConsole(line, c.stdio_terminals, Env(c.env));
    EXPECT_EQ(plan.kind, c.kind) << c.name;
    EXPECT_EQ(plan.device, c.device) << c.name;
  }
}

TEST(DoorHost, TimeScaleTakesOnlySensibleFactors) {
  struct Case {
    const char* value;
    double scale;
  };
  // "10x" starts with a number but is refused whole, "1e9" is a number above the range, and "nan"
  // compares false with both limits, so a check that only rejects values outside them would let it
  // through.
  for (const Case& c : {Case{"1000", 1000.0}, Case{"2.5", 2.5}, Case{"0", 1.0}, Case{"-4", 1.0}, Case{"abc", 1.0},
                        Case{"10x", 1.0}, Case{"1e9", 1.0}, Case{"", 1.0}, Case{"nan", 1.0}}) {
    EXPECT_EQ(TimeScale(Env({{"KELVANE_TIME_SCALE", c.value}})), c.scale) << c.value;
  }
  // Unset, unlike the empty value in the table.
  EXPECT_EQ(TimeScale(Env({})), 1.0);
}

}  // namespace
}  // namespace kelvane
