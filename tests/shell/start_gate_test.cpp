/*
 * Holds commands handed over before the gate opens and runs them in arrival order once it does;
 * the callbacks append to a vector, which shows what ran and when.
 */
#include "shell/start_gate.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvane::shell {
namespace {

TEST(StartGate, HoldsCommandsUntilOpenThenRunsThemInArrivalOrder) {
  StartGate gate;
  std::vector<std::string> ran;
  gate.run_or_hold([&] { ran.push_back("check_has_store"); });
  gate.run_or_hold([&] { ran.push_back("get_store"); });
  EXPECT_TRUE(ran.empty());
  EXPECT_FALSE(gate.is_open());

  gate.open();
  EXPECT_TRUE(gate.is_open());
  EXPECT_EQ(ran, (std::vector<std::string>{"check_has_store", "get_store"}));

  // Once open, a command runs at once and the held ones never run again.
  gate.run_or_hold([&] { ran.push_back("verify_pin"); });
  gate.open();
  EXPECT_EQ(ran, (std::vector<std::string>{"check_has_store", "get_store", "verify_pin"}));
}

TEST(StartGate, ACommandSentWhileTheHeldOnesRunKeepsItsTurn) {
  StartGate gate;
  std::vector<std::string> ran;
  gate.run_or_hold([&] {
    ran.push_back("first");
    // open() is already running the held commands here, but "second" was held earlier, so this
    // command goes behind it instead of running at once inside "first".
    gate.run_or_hold([&] { ran.push_back("sent while opening"); });
  });
  gate.run_or_hold([&] { ran.push_back("second"); });
  gate.open();
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "sent while opening"}));
}

}  // namespace
}  // namespace korvane::shell
