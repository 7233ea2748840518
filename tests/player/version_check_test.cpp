/*
 * Tests the reminder to look for a newer version: the date arithmetic, the decision to ask, and
 * the lookup of the tools program. RunVersionCheck reaches the outside only through hooks, so Fake
 * can stand in for the stored settings, the question and the browser. The reminder test is one
 * continuous story, in which each call depends on the date stored by an earlier one.
 */
#include "player/version_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "player/texts.h"
#include "tests/support/temp_files.h"

namespace veldplay {
namespace {

TEST(VersionCheck, DatesGoBackByMonthsAndWeeks) {
  EXPECT_EQ(DateText(TwoMonthsBefore({2005, 7, 22})), "2005-05-22");
  EXPECT_EQ(DateText(TwoMonthsBefore({2006, 2, 3})), "2005-12-03");
  // Going back past the first of a month adds 30 days whatever the month's length: 3 - 7 + 30 is
  // December 26, and March 7 gives February 30.
  EXPECT_EQ(DateText(OneWeekBefore({2006, 1, 3})), "2005-12-26");
  EXPECT_EQ(DateText(OneWeekBefore({2006, 3, 7})), "2006-02-30");
  EXPECT_EQ(DateText(OneWeekBefore({2006, 3, 8})), "2006-03-01");
}

struct Fake {
  std::map<std::string, std::string> profile;
  int asked = 0;
  bool answer = false;
  std::string opened;
  // The hooks capture this, so the Fake must outlive them and stay where it is. The sleep hook
  // returns at once to keep the test from waiting.
  VersionCheckHooks Hooks() {
    VersionCheckHooks h;
    h.read_profile = [this](const std::string& k, const std::string& d) {
      auto it = profile.find(k);
      return it == profile.end() ? d : it->second;
    };
    h.write_profile = [this](const std::string& k, const std::string& v) { profile[k] = v; };
    h.ask = [this] {
      ++asked;
      return answer;
    };
    h.open_page = [this](const std::string& url) { opened = url; };
    h.sleep = [](int) {};
    return h;
  }
};

TEST(VersionCheck, RemindsOnceAWeekAfterTwoMonths) {
  Fake f;
  EXPECT_EQ(RunVersionCheck({2005, 7, 21}, f.Hooks()), 0);  // not two months past the build
  EXPECT_EQ(f.asked, 0);
  EXPECT_EQ(RunVersionCheck({2005, 7, 22}, f.Hooks()), 0);  // "No"
  EXPECT_EQ(f.asked, 1);
  EXPECT_EQ(f.profile["LastVersionCheckDate"], "2005-07-22");
  // A week before the 29th is the 22nd, the stored date itself, which is not yet enough. On the
  // 30th it is the 23rd, and the question comes again.
  EXPECT_EQ(RunVersionCheck({2005, 7, 29}, f.Hooks()), 0);  // within the week: silent
  EXPECT_EQ(f.asked, 1);
  f.answer = true;
  EXPECT_EQ(RunVersionCheck({2005, 7, 30}, f.Hooks()), 1);
  EXPECT_EQ(f.asked, 2);
  EXPECT_EQ(f.opened, std::string(kSiteAddress) + "/scripts/veldver.asp?ver=1.8c");
  EXPECT_EQ(f.profile["LastVersionCheckDate"], "2005-07-30");
}

TEST(VersionCheck, ToolsProgramBesideThePlayer) {
  namespace fs = std::filesystem;
  const testsupport::TempDir temp("player_tools_check");
  ASSERT_FALSE(temp.path().empty());
  const fs::path dir = temp.path();
  // No file is created at the player's path; only its folder matters for the lookup.
  const std::string player = (dir / "veldplay").string();
  EXPECT_FALSE(ToolsBesidePlayer(player, kToolsProgramName));
  std::ofstream((dir / kToolsProgramName).string()) << "x";
  EXPECT_TRUE(ToolsBesidePlayer(player, kToolsProgramName));
}

}  // namespace
}  // namespace veldplay
