/*
 * Holds the fixed wording of the player's boxes, its help and version texts and the pieces of its
 * web addresses. The texts.h include has to come first: a const array in a namespace stays private
 * to its source file unless an extern declaration was seen before it, and main.cpp uses kHelpText
 * and kVersionText from here.
 */
#include "player/texts.h"

namespace veldplay {

const char kWindowTitle[] = "Veld Video Player";
const char kHelpTitle[] = "Veld Video Player Help";
const char kErrorTitle[] = "Veld Error";
const char kWindowSystemTitle[] = "SDL window";
const char kSummaryTitle[] = "Veld Playback Summary";
const char kVersionCheckTitle[] = "New version check...";

// Printed line by line for --help. It has to agree with ParseSwitches and the tables in
// startup.cpp, which do not read this text: the /D entries follow kResolutions and kDepthCodes, so
// 8 + 200 = 208 is 640x480 in 32 bits, and each depth amount is the table index times 100. The
// switches /?, /! and /# and the cancelling /-X are read but not listed.
const char kHelpText[] =
    "VeldPlay  V 1.8c  -  Veld video player.  Copyright the Veld video toolkit authors.\n"
    "  SYNTAX: VeldPlay <Veld1 Veld2 ...> [/Switches]:\n"
    "    /P  \t- Preload the entire Veld video into memory.\n"
    "    /L##\t- Loop the animation (just/L for infinite).\n"
    "    /F#.#\t- Use this frame rate (just /F for fast).\n"
    "    /T##\t- Play the specified sound track.\n"
    "    /Z  \t- Use the SDL audio queue instead of the SDL looping buffer for audio output.\n"
    "    /S  \t- Show the playback summary when finished.\n"
    "    /X##\t- Specifies the X coordinate of the playback.\n"
    "    /Y##\t- Specifies the Y coordinate of the playback.\n"
    "    /W#.#\t- Stretch to this width in pixels (can be slow). Use negative numbers for\n"
    "         \t    scaling (i.e. for 2x, use '/w-2').  For full screen, use -1 ('/w-1').\n"
    "    /H#.#\t- Stretch to this height in pixels (can be slow).\n"
    "    /R   \t- Fill the screen with a black background.\n"
    "    /C   \t- Hide the cursor when in the Veld window.\n"
    "    /M##\t- Simulate this read speed (in bytes/second).\n"
    "    /E##\t- Specified the amount of memory for read buffering.\n"
    "    /G  \t- Don't load the read buffer when opening the Veld (faster opening).\n"
    "    /K  \t- Do not use multi-threaded device reading.\n"
    "    /U##\t- Disable controls: 1=pause, 2=skip, 4=quit.\n"
    "    /N  \t- Never skip frames when falling behind.\n"
    "    /Q  \t- Show run-time playback statistics.\n"
    "    /J  \t- Don't pause the video when the focus is lost.\n"
    "    /I# \t- Window style: 0=normal, 1=no caption, 2=nothing.  Add 100 for always-on-top.\n"
    "    /A##\t- Display options: 1=2x height doubled, 2=2x height interlaced, 3=2x width doubled,\n"
    "        \t    4=2x width and height doubled, 5=2x width and height interlaced,\n"
    "        \t    6=1x height interlaced, 7=force none. Add 100 for grayscale, 1000 to show alpha.\n"
    "    /D##\t- Display resolution: 1=320x200, 2=320x240, 3=320x400, 4=400x300, 5=480x360,\n"
    "        \t    6=512x384, 7=640x400, 8=640x480, 9=800x600, 10=960x720, 11=1024x768,\n"
    "        \t    12=1152x864, 13=1280x1024. To set the color depth, add: 0 for 16-bit,\n"
    "        \t    100 for 24-bit, 200 for 32-bit, 300 for 8-bit, 400 for at least\n"
    "        \t    high-color (16, 32, then 24), 500 to try true-color (32, 24, then 16),\n"
    "        \t    and 600 for true-color only (32, then 24).\n"
    "    /B##\t- Blitting style: 0=Automatic, 1=SDL window surface (best quality,\n"
    "        \t    very fast), 2=SDL texture section (best quality, most compatible), 3=YV12 overlay,\n"
    "        \t    4=YUY2 overlay, 5=UYVY overlay, 6=YV12 off-screen, 7=YUY2 off-screen,\n"
    "        \t    8=UYVY off-screen, 9=SDL texture RGB video memory off-screen,\n"
    "        \t    10=SDL texture RGB system memory off-screen.\n"
    "  KEYS: Space pauses and resumes, Enter shows one more frame while paused,\n"
    "        '.' skips to the next movie, Esc or Q quits.\n"
    "  VELD_UNATTENDED=1 in the environment writes boxes to the error output instead of\n"
    "  waiting for a click. --help prints this text, --version the version.\n";

// Goes with StartAction::kSaverConfig, where a screen saver started with /c ends without playing.
const char kSaverNoSettings[] = "There are no settings for this screensaver.";
const char kErrorCreatingWindow[] = "Error creating window.";
const char kErrorOpeningExe[] = "Error opening EXE file.";
const char kErrorOpeningFile[] = "Error opening file.";
// Adjacent literals are joined with nothing between them, so the blank at the end of a piece is
// what separates "like to" from "check". The double \n leaves an empty line between paragraphs.
const char kVersionCheckQuestion[] =
    "It's been a while since you checked for a more recent Veld version.\n\nWould you like to "
    "check for a newer version of Veld on the Internet?\n\nIf you choose to check for a new "
    "version, Veld will close to allow the update to install.";

// Printed by --version after the program name. The same version is spelled out in kHelpText,
// kVersionPagePath and kLogoClickQuery, so a new one has to be entered in four places.
const char kVersionText[] = "1.8c";
const char kSiteAddress[] = "https://veld-video.example.org";
// Begins with '/' while kSiteAddress ends without one, so the two join as they stand.
const char kVersionPagePath[] = "/scripts/veldver.asp?ver=1.8c";
const char kLogoClickQuery[] = "?from=veldplay&ver=1.8c";
const char kToolsProgramName[] = "tovvideo";
const char kBuildDate[] = "2005-05-21";

}  // namespace veldplay
