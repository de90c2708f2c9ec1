#include "door/lister/message_line.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "door/lister/testing/lister_fixture.h"
#include "door/session/key_input.h"
#include "door/session/testing/fake_door.h"
#include "platform/bios_keys.h"

namespace kelvane {
namespace {

constexpr std::string_view kText = "Hello there";  // 11 characters: centred from column 34
constexpr int kMessageRow = 3;

class MessageLineTest : public testing::ListerFixture {
 protected:
  void SetUp() override {
    AddArea(testing::NumberedFiles(1));
    Start();
  }

  // The message row as it stands at the first wait of the animation, and
  // the row after ShowMessage has returned.
  struct Shown {
    std::string first_step;
    std::string after;
  };
  Shown Show(int effect, std::string_view text = kText) {
    Shown shown;
    fake->WhenIdle([&] { shown.first_step = LocalRow(kMessageRow); });
    ShowMessage(door(), text, effect);
    shown.after = LocalRow(kMessageRow);
    return shown;
  }

  // Which animation a first step shows.
  static int EffectOf(const std::string& first_step) {
    const std::string at34 = std::string(33, ' ');
    if (first_step == at34 + "Hello there") return 1;
    if (first_step == at34 + "H" + std::string(9, ' ') + "e") return 2;
    if (first_step == std::string(37, ' ') + "o") return 3;
    if (first_step == "re") return 4;
    if (first_step == std::string(3, ' ') + "Hello" + std::string(63, ' ') + "o there") return 6;
    // One letter, or none when the blank came first.
    int letters = 0;
    for (const char c : first_step) letters += c != ' ';
    return letters <= 1 ? 5 : -1;
  }
};

TEST_F(MessageLineTest, EachEffectStartsItsOwnWayAndLeavesTheRowBlank) {
  for (int effect = 1; effect <= 6; ++effect) {
    SCOPED_TRACE(effect);
    ClearSent();
    const Shown shown = Show(effect);
    EXPECT_EQ(EffectOf(shown.first_step), effect) << "'" << shown.first_step << "'";
    EXPECT_EQ(shown.after, "");
    EXPECT_TRUE(Agree());
    const std::string sent = Sent();
    EXPECT_EQ(sent.substr(0, 3), "\x1b[s");
    EXPECT_NE(sent.find("\x1b[u"), std::string::npos);
  }
}

TEST_F(MessageLineTest, TheFadeInWritesTheTextInDarkGreyGreyAndWhite) {
  const Shown shown = Show(1);
  EXPECT_EQ(shown.after, "");
  const std::string sent = Sent();
  const std::size_t dark = sent.find("\x1b[1;30;40m\x1b[3;34HHello there");
  const std::size_t grey = sent.find("\x1b[0;37;40m\x1b[3;34HHello there");
  const std::size_t white = sent.find("\x1b[1;37;40m\x1b[3;34HHello there");
  ASSERT_NE(dark, std::string::npos);
  EXPECT_LT(dark, grey);
  EXPECT_LT(grey, white);
}

TEST_F(MessageLineTest, RandomEffectsUseAllSix) {
  std::set<int> seen;
  for (int i = 0; i < 120; ++i) seen.insert(EffectOf(Show(kRandomEffect).first_step));
  EXPECT_EQ(seen, (std::set<int>{1, 2, 3, 4, 5, 6}));
}

TEST_F(MessageLineTest, AKeyCutsShortTheEffectsThatMayBeCutAndIsTakenFromTheMenu) {
  struct Case {
    int effect;
    bool cut_at_once;
  };
  for (const Case c : {Case{2, true}, Case{3, true}, Case{5, true}, Case{6, false}, Case{1, false}}) {
    SCOPED_TRACE(c.effect);
    const std::uint64_t before = fake->delay.total_ms();
    TypeWhenIdle({"x"});
    ShowMessage(door(), kText, c.effect);
    const std::uint64_t waited = fake->delay.total_ms() - before;
    EXPECT_FALSE(fake->link.HasInput()) << "the key reached the menu";
    EXPECT_EQ(LocalRow(kMessageRow), "");
    EXPECT_TRUE(Agree());
    if (c.cut_at_once) {
      EXPECT_LE(waited, 50u);
    } else {
      // The animation ran to its end; the wait before the fade ended at once.
      EXPECT_GE(waited, 200u);
      EXPECT_LT(waited, 2000u);
    }
  }
}

TEST_F(MessageLineTest, TheSlideCanBeCutOnlyInItsMiddleRun) {
  TypeWhenIdle({"x"});
  ShowMessage(door(), kText, 4);
  // Ten steps of sliding in, then the first step of the run, which the key ends.
  EXPECT_EQ(fake->delay.total_ms(), 11u * 50u);
  EXPECT_FALSE(fake->link.HasInput());
  EXPECT_EQ(LocalRow(kMessageRow), "");
  EXPECT_TRUE(Agree());
}

TEST_F(MessageLineTest, TheSlideRunsToColumn78AndOut) {
  std::vector<std::string> rows;
  for (int i = 0; i < 100; ++i) fake->WhenIdle([&] { rows.push_back(LocalRow(kMessageRow)); });
  ShowMessage(door(), kText, 4);
  ASSERT_GE(rows.size(), 3u);
  const auto at_edge = std::find(rows.begin(), rows.end(), std::string(67, ' ') + "Hello there");
  EXPECT_NE(at_edge, rows.end());
  EXPECT_EQ(rows[rows.size() - 2], std::string(77, ' ') + "H");
  EXPECT_EQ(LocalRow(kMessageRow), "");
}

TEST_F(MessageLineTest, WithoutAKeyTheTextStaysAboutTwoSeconds) {
  ShowMessage(door(), kText, 1);
  // 100 + 100 of fade in, 201 rounds of 10, 100 + 100 of fade out.
  EXPECT_EQ(fake->delay.total_ms(), 200u + 2010u + 200u);
}

TEST_F(MessageLineTest, WaitBrieflyTakesTheKeyThatEndsIt) {
  TypeWhenIdle({"", "", "k"});
  WaitBriefly(door());
  EXPECT_EQ(fake->delay.total_ms(), 30u);
  EXPECT_FALSE(fake->link.HasInput());
}

TEST_F(MessageLineTest, AnEmptyTextLeavesTheRowAsItWas) {
  ShowMessage(door(), "", 2);
  EXPECT_EQ(Sent(), "");
}

TEST_F(MessageLineTest, AOneCharacterTextAndALongOne) {
  for (int effect = 1; effect <= 6; ++effect) {
    SCOPED_TRACE(effect);
    ShowMessage(door(), "!", effect);
    EXPECT_EQ(LocalRow(kMessageRow), "");
    ShowMessage(door(), std::string(80, 'w'), effect);
    EXPECT_EQ(LocalRow(kMessageRow), "");
    EXPECT_TRUE(Agree());
  }
}

class TipTest : public MessageLineTest {
 protected:
  void UseTexts(int count) {
    std::string texts;
    for (int i = 1; i <= count; ++i) texts += "Text " + std::to_string(i) + "\r\n";
    door().language.Parse(texts);
  }
};

TEST_F(TipTest, FifteenTextsOrFewerGiveNoTip) {
  UseTexts(15);
  ShowTip(door());
  EXPECT_EQ(Sent(), "");
}

TEST_F(TipTest, TheTipsAreTheTextsFromSixteenOn) {
  UseTexts(17);
  std::set<std::string> tips;
  for (int i = 0; i < 40; ++i) {
    ShowTip(door());
    // Every effect writes the whole text at least once (its fade or its run).
    for (const char* tip : {"Text 16", "Text 17"}) {
      if (Sent().find(tip) != std::string::npos) tips.insert(tip);
    }
    EXPECT_EQ(Sent().find("Text 15"), std::string::npos);
    ClearSent();
  }
  EXPECT_EQ(tips, (std::set<std::string>{"Text 16", "Text 17"}));
}

TEST_F(TipTest, NoTipWhileTipsAreOff) {
  UseTexts(20);
  lister().TipsOn = false;
  ShowTip(door());
  EXPECT_EQ(Sent(), "");
}

// While GetKey waits, the idle hook shows a tip; the caller presses a key
// `steps` waits after the tip came onto the row. The tip ends there and
// GetKey returns that very key, whatever effect and phase the tip was in.
TEST_F(TipTest, AKeyPressedDuringATipEndsItAndReachesTheMenu) {
  UseTexts(16);
  door().hooks.idle = ShowTip;
  for (const std::uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
    for (const int steps : {1, 2, 5, 20, 45}) {
      SCOPED_TRACE("seed " + std::to_string(seed) + ", key after " + std::to_string(steps) + " waits");
      door().random.seed(seed);
      ClearSent();
      int waits_with_tip = 0;
      std::function<void()> step = [&] {
        if (!LocalRow(kMessageRow).empty() && ++waits_with_tip == steps) {
          fake->link.Type("\x1b[B");  // Down
          return;
        }
        fake->WhenIdle(step);
      };
      fake->WhenIdle(step);
      std::uint8_t key = 0;
      EXPECT_EQ(testing::EndCode([&] { key = GetKey(door()); }), std::nullopt);
      EXPECT_EQ(key, kKeyDown);
      EXPECT_EQ(LocalRow(kMessageRow), "");
      EXPECT_TRUE(Agree());
    }
  }
}

// A sysop key ends the tip too, and GetKey then acts on it as on any other
// time: PgUp gives a minute, and the wait goes on for the caller's key.
TEST_F(TipTest, ASysopKeyDuringATipIsActedOnByGetKey) {
  UseTexts(16);
  int tips = 0;
  door().hooks.idle = [&](DoorSession& d) {
    ++tips;
    ShowTip(d);
  };
  const std::uint16_t minutes_before = door().time.minutes_left.load();
  bool pushed = false;
  std::function<void()> step = [&] {
    if (!pushed && !LocalRow(kMessageRow).empty()) {
      fake->keyboard.Push(platform::ExtendedKey(platform::scan::kPgUp));
      pushed = true;
    } else if (pushed && LocalRow(kMessageRow).empty()) {
      fake->link.Type("z");
      return;
    }
    fake->WhenIdle(step);
  };
  fake->WhenIdle(step);
  EXPECT_EQ(GetKey(door()), 'z');
  EXPECT_EQ(tips, 1);
  EXPECT_EQ(door().time.minutes_left.load(), minutes_before + 1);
  EXPECT_TRUE(Agree());
}

}  // namespace
}  // namespace kelvane
