// The player's fixed texts and box titles.
#pragma once

namespace veldplay {

extern const char kWindowTitle[];         // "Veld Video Player"
extern const char kHelpTitle[];           // "Veld Video Player Help"
extern const char kErrorTitle[];          // "Veld Error"
extern const char kWindowSystemTitle[];   // "SDL window"
extern const char kSummaryTitle[];        // "Veld Playback Summary"
extern const char kVersionCheckTitle[];   // "New version check..."
extern const char kHelpText[];
extern const char kSaverNoSettings[];
extern const char kErrorCreatingWindow[];
extern const char kErrorOpeningExe[];
extern const char kErrorOpeningFile[];
extern const char kVersionCheckQuestion[];

// Version and addresses.
extern const char kVersionText[];          // "1.8c"
extern const char kSiteAddress[];          // the maker's web site, without a trailing '/'
extern const char kVersionPagePath[];      // "/scripts/veldver.asp?ver=1.8c"
extern const char kLogoClickQuery[];       // "?from=veldplay&ver=1.8c"
extern const char kToolsProgramName[];     // the conversion tools' main program
extern const char kBuildDate[];            // "2005-05-21"

}  // namespace veldplay
