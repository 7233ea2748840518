/*
 * Decides whether to ask the user about looking for a newer version: the build must be more than
 * two months old and the last recorded check more than a week old. Dates are compared as
 * zero-padded year-month-day text, whose alphabetical order is date order, so stored dates need no
 * parsing. Outside effects go through the hooks, and one left empty is skipped.
 */
#include "player/version_check.h"

#include <sys/stat.h>

#include <cstdio>

#include "player/texts.h"

namespace veldplay {

std::string DateText(const CalendarDate& d) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04i-%02i-%02i", d.year, d.month, d.day);
  return buf;
}

CalendarDate TwoMonthsBefore(const CalendarDate& d) {
  CalendarDate r = d;
  if (r.month <= 2) {
    r.month += 10;
    r.year -= 1;
  } else {
    // 2005-04-30 gives 2005-02-30, no real date, but as text it still sorts between February 28
    // and March 1.
    r.month -= 2;
  }
  return r;
}

CalendarDate OneWeekBefore(const CalendarDate& d) {
  CalendarDate r = d;
  if (r.day > 7) {
    r.day -= 7;
    return r;
  }
  r.day += 23;
  if (r.month == 1) {
    r.month = 12;
    r.year -= 1;
  } else {
    r.month -= 1;
  }
  return r;
}

int RunVersionCheck(const CalendarDate& today, const VersionCheckHooks& h) {
  const std::string two_months = DateText(TwoMonthsBefore(today));
  const std::string week = DateText(OneWeekBefore(today));
  const std::string build = kBuildDate;
  if (!(build < two_months)) return 0;
  // Without a stored date the build date counts, and that is already old enough to ask.
  std::string last = h.read_profile ? h.read_profile("LastVersionCheckDate", build) : build;
  if (last.size() > 14) last.resize(14);
  if (!(last < week)) return 0;
  const std::string now = DateText(today);
  // Stored before asking, so answering No also waits a week.
  if (h.write_profile) h.write_profile("LastVersionCheckDate", now);
  if (!h.ask || !h.ask()) return 0;
  if (h.open_page) h.open_page(std::string(kSiteAddress) + kVersionPagePath);
  if (h.sleep) h.sleep(250);
  if (h.write_profile) h.write_profile("LastVersionCheckDate", now);
  return 1;
}

bool ToolsBesidePlayer(const std::string& program_path, const std::string& tools_name) {
  const size_t cut = program_path.find_last_of("/\\:");
  const std::string folder = (cut == std::string::npos) ? std::string() : program_path.substr(0, cut + 1);
  struct stat st;
  const std::string path = (folder.empty() ? std::string("./") : folder) + tools_name;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace veldplay
