// The player on a real X server: a virtual frame buffer with a 24-bit screen and no window
// manager. The picture is read back from outside the player (a screen dump), so what is
// checked is what a user would see: the movie in every blitting style, boxes placed where
// they can be read, a movie that would not fit the screen, and stop signals (also Ctrl-C
// on a terminal) ending the program with nothing of it left running.
//
// Skipped when the frame buffer server or the dump tools are not installed.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "player/assets/drawn_picture.h"
#include "player/assets/movie_maker.h"
#include "tests/support/player_fixture.h"
#include "tests/support/temp_files.h"
#include "veld/format/veld_types.h"

extern char** environ;

namespace veldplay_test {
namespace {

constexpr char kPlayer[] = VELDPLAY_PATH;
constexpr int kScreenW = 1280, kScreenH = 800;

using Clock = std::chrono::steady_clock;

std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    const std::string full = dir + "/" + name;
    if (::access(full.c_str(), X_OK) == 0) return full;
  }
  return "";
}

std::vector<char*> CStrings(std::vector<std::string>& v) {
  std::vector<char*> out;
  for (std::string& s : v) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// The system's display libraries keep some memory until the process ends (the message bus
// library among them); the leak checker of sanitizer builds is told to leave those alone.
std::string LeakSuppressions() {
  static const std::string path = [] {
    const std::string p = (testsupport::TempRoot() / ("display_test_lsan_" + std::to_string(::getpid()))).string();
    std::ofstream(p) << "leak:libdbus-1.so\nleak:libX11.so\nleak:libxcb.so\n";
    return p;
  }();
  return "LSAN_OPTIONS=suppressions=" + path + ":print_suppressions=0";
}

// The environment of this process with DISPLAY set, and the sound on SDL's dummy driver.
std::vector<std::string> DisplayEnvironment(const std::string& display) {
  std::vector<std::string> env = {"DISPLAY=" + display, "SDL_AUDIODRIVER=dummy", LeakSuppressions()};
  for (char** e = environ; *e; ++e) {
    const std::string v = *e;
    if (v.rfind("DISPLAY=", 0) == 0 || v.rfind("SDL_", 0) == 0 || v.rfind("VELD_UNATTENDED=", 0) == 0 ||
        v.rfind("LSAN_OPTIONS=", 0) == 0)
      continue;
    env.push_back(v);
  }
  return env;
}

// A virtual X server for the test's lifetime.
class XServer {
 public:
  XServer() {
    const std::string xvfb = FindProgram("Xvfb");
    if (xvfb.empty()) return;
    int fds[2];
    if (::pipe(fds) != 0) return;
    std::vector<std::string> args = {xvfb, "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                     std::to_string(kScreenW) + "x" + std::to_string(kScreenH) + "x24",
                                     "-nolisten", "tcp", "-noreset"};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv = CStrings(args);
    if (::posix_spawn(&pid_, xvfb.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    // The server writes its display number once it accepts connections.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    const auto give_up = Clock::now() + std::chrono::seconds(20);
    while (pid_ != 0 && Clock::now() < give_up && ::poll(&p, 1, 200) >= 0) {
      char c;
      if (!(p.revents & (POLLIN | POLLHUP))) continue;
      if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
      number += c;
    }
    ::close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~XServer() {
    if (pid_ == 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = 0;
  std::string display_;
};

// Output of a program run to its end.
std::string Capture(const std::vector<std::string>& args, const std::string& display) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return "";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> a = args, env = DisplayEnvironment(display);
  std::vector<char*> argv = CStrings(a), envp = CStrings(env);
  pid_t pid = 0;
  const int spawned = ::posix_spawnp(&pid, a[0].c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  std::string out;
  char buf[65536];
  ssize_t n;
  while (spawned == 0 && (n = ::read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  ::close(fds[0]);
  int status = 0;
  if (spawned == 0) ::waitpid(pid, &status, 0);
  return out;
}

// The root window's picture, read from a screen dump (big-endian header; pixels of
// bits_per_pixel bits in rows of bytes_per_line, in the dump's byte order).
struct Screen {
  uint32_t width = 0, height = 0, bytes_per_pixel = 0, bytes_per_line = 0;
  bool msb_first = false;
  uint32_t masks[3] = {0, 0, 0};
  std::string data;
  size_t pixels_at = 0;

  bool Parse(std::string dump) {
    data = std::move(dump);
    if (data.size() < 100) return false;
    auto field = [&](int i) {
      const auto* b = reinterpret_cast<const unsigned char*>(data.data()) + 4 * i;
      return uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
    };
    const uint32_t header = field(0), bits = field(11), colours = field(19);
    width = field(4);
    height = field(5);
    msb_first = field(7) != 0;
    bytes_per_pixel = bits / 8;
    bytes_per_line = field(12);
    masks[0] = field(14);
    masks[1] = field(15);
    masks[2] = field(16);
    pixels_at = size_t{header} + size_t{colours} * 12;
    return field(2) == 2 && (bits == 24 || bits == 32) && width > 0 &&
           data.size() >= pixels_at + size_t{bytes_per_line} * height;
  }
  // 0xRRGGBB
  uint32_t At(uint32_t x, uint32_t y) const {
    const auto* p = reinterpret_cast<const unsigned char*>(data.data()) + pixels_at + size_t{y} * bytes_per_line +
                    size_t{x} * bytes_per_pixel;
    uint32_t v = 0;
    for (uint32_t i = 0; i < bytes_per_pixel; ++i) {
      v |= uint32_t{p[i]} << (8 * (msb_first ? bytes_per_pixel - 1 - i : i));
    }
    uint32_t rgb = 0;
    for (uint32_t mask : masks) {
      uint32_t shift = 0;
      while (mask && !((mask >> shift) & 1)) ++shift;
      rgb = (rgb << 8) | (((v & mask) >> shift) & 0xFF);
    }
    return rgb;
  }
};

bool Grab(const std::string& display, Screen* s) {
  return s->Parse(Capture({"xwd", "-root", "-silent", "-display", display}, display));
}

struct Geometry {
  int w, h, x, y;
};

// The geometry of the mapped window with this title, from the window tree.
std::optional<Geometry> FindWindow(const std::string& display, const std::string& title) {
  const std::string tree = Capture({"xwininfo", "-root", "-tree", "-display", display}, display);
  const std::string key = "\"" + title + "\": ";
  std::optional<Geometry> found;
  std::stringstream lines(tree);
  std::string line;
  while (std::getline(lines, line)) {
    // 0x200008 "TITLE": ("class" "name")  650x466+315+167  +315+167
    const size_t at = line.find(key);
    const size_t close = at == std::string::npos ? at : line.find(')', at);
    Geometry g{};
    if (close == std::string::npos ||
        std::sscanf(line.c_str() + close + 1, " %dx%d+%d+%d", &g.w, &g.h, &g.x, &g.y) != 4)
      continue;
    if (g.w > 32 || g.h > 32) found = g;  // the player's window is 32 x 32 until a movie opens
  }
  return found;
}

// A player run in a process group of its own; with `terminal` on a pseudo-terminal, as when
// started from a shell.
class PlayerProcess {
 public:
  PlayerProcess(const std::vector<std::string>& args, const std::string& display, bool terminal) {
    std::vector<std::string> a = {kPlayer};
    a.insert(a.end(), args.begin(), args.end());
    std::vector<std::string> env = DisplayEnvironment(display);
    std::vector<char*> argv = CStrings(a), envp = CStrings(env);
    if (terminal) {
      pid_ = ::forkpty(&master_, nullptr, nullptr, nullptr);
      if (pid_ == 0) {
        ::execve(kPlayer, argv.data(), envp.data());
        ::_exit(127);
      }
      if (pid_ < 0) pid_ = 0;
    } else {
      posix_spawnattr_t attr;
      posix_spawnattr_init(&attr);
      posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
      posix_spawnattr_setpgroup(&attr, 0);
      posix_spawn_file_actions_t actions;
      posix_spawn_file_actions_init(&actions);
      posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
      posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
      if (::posix_spawn(&pid_, kPlayer, &actions, &attr, argv.data(), envp.data()) != 0) pid_ = 0;
      posix_spawn_file_actions_destroy(&actions);
      posix_spawnattr_destroy(&attr);
    }
  }
  ~PlayerProcess() {
    if (pid_ != 0 && !ended_) {
      ::kill(-pid_, SIGKILL);
      int status;
      ::waitpid(pid_, &status, 0);
    }
    if (pid_ != 0) ::kill(-pid_, SIGKILL);
    if (master_ >= 0) ::close(master_);
  }
  bool started() const { return pid_ != 0; }
  // Types Ctrl-C on the terminal.
  void InterruptKey() {
    const char c = 3;
    ASSERT_EQ(::write(master_, &c, 1), 1);
  }
  void Signal(int sig) { ::kill(pid_, sig); }
  // Waits for the end; the wait status, or nothing after the timeout.
  std::optional<int> Wait(int ms) {
    const auto give_up = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < give_up) {
      DrainTerminal();
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        ended_ = true;
        return status;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
  }
  // True when no process of the player's group is left.
  bool GroupGone() const { return ::kill(-pid_, 0) != 0 && errno == ESRCH; }
  const std::string& terminal_output() const { return output_; }

 private:
  void DrainTerminal() {
    if (master_ < 0) return;
    pollfd p{master_, POLLIN, 0};
    char buf[4096];
    while (::poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
      const ssize_t n = ::read(master_, buf, sizeof buf);
      if (n <= 0) break;
      output_.append(buf, static_cast<size_t>(n));
    }
  }
  pid_t pid_ = 0;
  int master_ = -1;
  bool ended_ = false;
  std::string output_;
};

// Polls until the window with the title is mapped (larger than the 32 x 32 start window).
std::optional<Geometry> AwaitWindow(const std::string& display, const std::string& title, int ms = 20000) {
  const auto give_up = Clock::now() + std::chrono::milliseconds(ms);
  while (Clock::now() < give_up) {
    if (auto g = FindWindow(display, title)) return g;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return std::nullopt;
}

bool Near(uint32_t a, uint32_t b, int tolerance) {
  for (int shift : {16, 8, 0}) {
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (d > tolerance || d < -tolerance) return false;
  }
  return true;
}

std::string Hex(uint32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "%06X", v);
  return b;
}

class PlayerDisplay : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (FindProgram("Xvfb").empty() || FindProgram("xwd").empty() || FindProgram("xwininfo").empty()) return;
    server_ = new XServer();
    if (server_->display().empty()) {
      delete server_;
      server_ = nullptr;
    }
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
    const std::string lsan = LeakSuppressions();
    std::remove(lsan.substr(lsan.find('=') + 1, lsan.find(':') - lsan.find('=') - 1).c_str());
  }
  void SetUp() override {
    if (!server_) GTEST_SKIP() << "no X frame buffer server (Xvfb, xwd, xwininfo) on this machine";
  }
  const std::string& display() const { return server_->display(); }
  static XServer* server_;
};
XServer* PlayerDisplay::server_ = nullptr;

// Four flat quadrants, away from the ends of the colour range.
constexpr uint32_t kQuadrants[4] = {0xC83232, 0x32C832, 0x3232C8, 0xDCDCDC};

bool WriteQuadrantMovie(const std::string& path, int32_t w, int32_t h, uint32_t flags = 0) {
  veldplay::MovieRecipe r;
  r.width = w;
  r.height = h;
  r.frames = 2;
  r.rate_num = 10;
  r.quality = -1;
  r.flat_limit = 1000;
  r.video_flags = flags;
  r.draw = [w, h](int32_t) {
    veldplay::Picture p(w, h);
    for (int q = 0; q < 4; ++q) p.Fill((q % 2) * w / 2, (q / 2) * h / 2, w / 2, h / 2, kQuadrants[q]);
    return p;
  };
  const std::vector<uint8_t> bytes = veldplay::MakeMovie(r);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return !bytes.empty() && static_cast<bool>(out);
}

// Ends a player by a signal and checks it went at once, by that signal, leaving nothing.
void StopBySignal(PlayerProcess& p, int sig, bool by_key = false) {
  if (by_key) {
    p.InterruptKey();
  } else {
    p.Signal(sig);
  }
  const std::optional<int> status = p.Wait(10000);
  ASSERT_TRUE(status.has_value()) << "still running after the signal";
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == sig) << "status " << *status;
  EXPECT_TRUE(p.GroupGone()) << "a process of the player outlived it";
}

TEST_F(PlayerDisplay, PictureInEveryBlittingStyle) {
  TestDir dir("player_display_styles");
  const int32_t w = 64, h = 48;
  ASSERT_TRUE(WriteQuadrantMovie(dir / "q.vel", w, h));
  // The YUV overlays ask the renderer for formats it may not take; those give the error box.
  for (int style = 0; style <= 10; ++style) {
    SCOPED_TRACE("style /B" + std::to_string(style));
    PlayerProcess p({dir / "q.vel", "/L0", "/X200", "/Y100", "/B" + std::to_string(style)}, display(), false);
    ASSERT_TRUE(p.started());
    const auto give_up = Clock::now() + std::chrono::seconds(20);
    bool seen = false, box = false;
    std::string last;
    while (!seen && !box && Clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (FindWindow(display(), "Veld Error")) {
        box = true;
        break;
      }
      Screen s;
      if (!Grab(display(), &s)) continue;
      ASSERT_EQ(s.width, static_cast<uint32_t>(kScreenW));
      seen = true;
      last.clear();
      for (int q = 0; q < 4; ++q) {
        const uint32_t x = 200 + (q % 2) * w / 2 + w / 4, y = 100 + (q / 2) * h / 2 + h / 4;
        const uint32_t got = s.At(x, y);
        last += Hex(got) + " ";
        seen = seen && Near(got, kQuadrants[q], 12);
      }
      // The edges of the picture are where it should be: black outside, colour inside.
      seen = seen && s.At(199, 100) == 0 && Near(s.At(200, 100), kQuadrants[0], 12) &&
             Near(s.At(200 + w - 1, 100 + h - 1), kQuadrants[3], 12) && s.At(200 + w, 100 + h - 1) == 0;
    }
    if (style == 4 || style == 5) {
      EXPECT_TRUE(box || seen);
    } else {
      EXPECT_TRUE(seen) << "quadrant centres: " << last;
    }
    if (box) {
      // The error box is centred on the screen, whole.
      const std::optional<Geometry> g = FindWindow(display(), "Veld Error");
      ASSERT_TRUE(g.has_value());
      EXPECT_NEAR(g->x + g->w / 2, kScreenW / 2, 2);
      EXPECT_NEAR(g->y + g->h / 2, kScreenH / 2, 2);
      EXPECT_TRUE(g->x >= 0 && g->y >= 0 && g->x + g->w <= kScreenW && g->y + g->h <= kScreenH);
    }
    StopBySignal(p, SIGTERM);
  }
}

TEST_F(PlayerDisplay, ErrorBoxCentredAndCtrlCOnTheTerminalEndsIt) {
  TestDir dir("player_display_box");
  PlayerProcess p({dir / "nosuch.vel"}, display(), true);
  ASSERT_TRUE(p.started());
  const std::optional<Geometry> g = AwaitWindow(display(), "Veld Error");
  ASSERT_TRUE(g.has_value());
  EXPECT_NEAR(g->x + g->w / 2, kScreenW / 2, 2);
  EXPECT_NEAR(g->y + g->h / 2, kScreenH / 2, 2);
  // The box waits for a click...
  EXPECT_FALSE(p.Wait(300).has_value());
  // ...until the terminal's interrupt key.
  StopBySignal(p, SIGINT, true);
  EXPECT_FALSE(FindWindow(display(), "Veld Error").has_value());
}

TEST_F(PlayerDisplay, StopSignalsDuringPlaybackAndTheSummaryBox) {
  TestDir dir("player_display_stop");
  ASSERT_TRUE(WriteQuadrantMovie(dir / "q.vel", 64, 48));
  {
    PlayerProcess p({dir / "q.vel", "/L0"}, display(), true);
    ASSERT_TRUE(AwaitWindow(display(), "Veld Video Player").has_value());
    StopBySignal(p, SIGINT, true);
  }
  {
    // The summary box comes at the end and waits; a signal ends it.
    PlayerProcess p({dir / "q.vel", "/S", "/F"}, display(), false);
    ASSERT_TRUE(AwaitWindow(display(), "Veld Playback Summary").has_value());
    StopBySignal(p, SIGTERM);
  }
}

TEST_F(PlayerDisplay, UnattendedModeWritesBoxesToStandardError) {
  TestDir dir("player_display_unattended");
  const RunResult r = RunProgram(kPlayer, {dir / "nosuch.vel"}, 20000,
                                 {"DISPLAY=" + display(), "SDL_VIDEODRIVER=", "VELD_UNATTENDED=1", LeakSuppressions()});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "[Veld Error]\nError opening file.\n" + (dir / "nosuch.vel") + "\n");
}

TEST_F(PlayerDisplay, MovieDoubledPastTheScreenIsShownAtItsOwnSize) {
  TestDir dir("player_display_big");
  // Its own display option doubles both sides: 1280 x 960 on a 1280 x 800 screen.
  ASSERT_TRUE(WriteQuadrantMovie(dir / "big.vel", 640, 480, 4u << 28));
  PlayerProcess p({dir / "big.vel", "/L0"}, display(), false);
  const std::optional<Geometry> g = AwaitWindow(display(), "Veld Video Player");
  ASSERT_TRUE(g.has_value());
  EXPECT_EQ(g->w, 640);
  EXPECT_EQ(g->h, 480);
  EXPECT_EQ(g->x, (kScreenW - 640) / 2);
  EXPECT_EQ(g->y, (kScreenH - 480) / 2);
  StopBySignal(p, SIGTERM);
}

}  // namespace
}  // namespace veldplay_test
