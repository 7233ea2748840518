// The reminder to look for a newer version, shown at most once a week when the
// conversion tools are installed beside the player.
#pragma once
#include <functional>
#include <string>

namespace veldplay {

struct CalendarDate {
  int year, month, day;
};

std::string DateText(const CalendarDate& d);          // "%04i-%02i-%02i"
CalendarDate TwoMonthsBefore(const CalendarDate& d);  // same day number
CalendarDate OneWeekBefore(const CalendarDate& d);    // days 1-7 become day+23 of the month before

struct VersionCheckHooks {
  std::function<std::string(const std::string& key, const std::string& def)> read_profile;
  std::function<void(const std::string& key, const std::string& value)> write_profile;
  std::function<bool()> ask;                              // Yes/No question; true = Yes
  std::function<void(const std::string& url)> open_page;
  std::function<void(int ms)> sleep;
};

// Returns 1 when the user chose to check (the player then closes), else 0.
int RunVersionCheck(const CalendarDate& today, const VersionCheckHooks& hooks);

// True when the tools' program lies in the folder of `program_path`.
bool ToolsBesidePlayer(const std::string& program_path, const std::string& tools_name);

}  // namespace veldplay
