// The window form on a private X server (Xvfb), driven with xdotool and read back with xwd.
// Skipped when those programs are missing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "session.h"

namespace {

using uitest::Session;

bool OnPath(const char* program) {
  return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

// An X server of its own for the test.
class XServer {
 public:
  XServer() {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      // Its messages about display numbers already taken are no concern of the test.
      const int null = open("/dev/null", O_WRONLY);
      if (null >= 0) dup2(null, 2);
      const std::string fd = std::to_string(fds[1]);
      // -noreset: by default the server resets whenever its last client leaves (each xwininfo
      // run here), and a program that connects during a reset is refused.
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
             "-noreset", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    char buf[16] = {};
    ssize_t n = 0;
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, 20000) > 0) n = read(fds[0], buf, sizeof buf - 1);
    // The server writes the number and the newline separately and gives up when the
    // second write fails, so the pipe stays open while it runs.
    number_fd_ = fds[0];
    std::string number;
    for (ssize_t i = 0; i < n; ++i)
      if (buf[i] >= '0' && buf[i] <= '9') number += buf[i];
    if (!number.empty()) display_ = ":" + number;
  }
  ~XServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (number_fd_ >= 0) close(number_fd_);
  }
  const std::string& Display() const { return display_; }

 private:
  pid_t pid_ = -1;
  int number_fd_ = -1;
  std::string display_;
};

struct Image {
  int w = 0, h = 0;
  std::vector<uint32_t> rgb;  // 0xRRGGBB
  uint32_t At(int x, int y) const { return rgb[size_t(y) * size_t(w) + size_t(x)]; }
};

struct WindowTest : ::testing::Test {
  std::unique_ptr<XServer> x;
  void SetUp() override {
    for (const char* p : {"Xvfb", "xdotool", "xwd", "xwininfo"})
      if (!OnPath(p)) GTEST_SKIP() << p << " is not installed";
    x = std::make_unique<XServer>();
    if (x->Display().empty()) GTEST_SKIP() << "Xvfb did not start";
  }
  std::vector<std::string> Env() const {
    // The X and desktop-bus libraries that SDL loads keep blocks to the end of the process;
    // leaks of the library's own code are checked by the in-process tests.
    return {"DISPLAY=" + x->Display(), "SDL_VIDEODRIVER=x11", "TOVUTIL_UI=", "WAYLAND_DISPLAY=",
            "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"};
  }
  std::string Run(const std::string& command) const {
    std::string out;
    FILE* f = popen(("DISPLAY=" + x->Display() + " " + command + " 2>/dev/null").c_str(), "r");
    if (!f) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    pclose(f);
    return out;
  }
  // Mapped top-level windows whose name matches exactly, waiting up to 30 s for at least
  // `count` (a loaded machine can take seconds to show a window). Read from the window
  // tree: the message boxes carry only UTF-8 names, which xdotool's search does not match.
  // A window is listed there from its creation, so only those already shown are taken.
  std::vector<std::string> Windows(const std::string& name, size_t count = 1) const {
    std::vector<std::string> ids;
    const std::string quoted = " \"" + name + "\": ";
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
      ids.clear();
      std::istringstream in(Run("xwininfo -root -children"));
      for (std::string line; std::getline(in, line);) {
        const size_t at = line.find(quoted);
        if (at == std::string::npos) continue;
        std::istringstream words(line);
        std::string id;
        words >> id;
        if (Run("xwininfo -id " + id).find("Map State: IsViewable") != std::string::npos) ids.push_back(id);
      }
      if (ids.size() >= count || std::chrono::steady_clock::now() > end) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return ids;
  }
  void Click(const std::string& id, int x, int y) const {
    Run("xdotool mousemove --sync --window " + id + " " + std::to_string(x) + " " + std::to_string(y) +
        " click 1");
  }
  int Width(const std::string& id) const {
    const std::string g = Run("xdotool getwindowgeometry --shell " + id);
    const size_t at = g.find("WIDTH=");
    return at == std::string::npos ? 0 : std::atoi(g.c_str() + at + 6);
  }
  void Key(const std::string& id, const std::string& key) const {
    Run("xdotool windowfocus --sync " + id + " key " + key);
  }
  // The window's pixels once `ready` holds for them, read again until it does (the
  // program draws when it gets to it), for up to 20 s; the last capture either way.
  template <typename Ready>
  Image CaptureWhen(const std::string& id, Ready ready) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
      Image img = Capture(id);
      if ((img.w > 0 && ready(img)) || std::chrono::steady_clock::now() > end) return img;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  // The window's pixels through xwd (32-bit ZPixmap, either byte order).
  Image Capture(const std::string& id) const {
    const std::string dump = Run("xwd -silent -id " + id);
    Image img;
    auto be = [&](size_t i) {
      return i * 4 + 4 <= dump.size() ? uint32_t(uint8_t(dump[i * 4])) << 24 | uint32_t(uint8_t(dump[i * 4 + 1])) << 16 |
                                            uint32_t(uint8_t(dump[i * 4 + 2])) << 8 | uint32_t(uint8_t(dump[i * 4 + 3]))
                                      : 0u;
    };
    const uint32_t header = be(0), width = be(4), height = be(5), order = be(7), bpp = be(11), line = be(12),
                   ncolors = be(19);
    if (bpp != 32 || width == 0 || height == 0) return img;
    const size_t start = header + size_t(ncolors) * 12;
    if (start + size_t(line) * height > dump.size()) return img;
    img.w = int(width);
    img.h = int(height);
    for (uint32_t y = 0; y < height; ++y)
      for (uint32_t x = 0; x < width; ++x) {
        const auto* p = reinterpret_cast<const uint8_t*>(dump.data() + start + size_t(y) * line + x * 4);
        const uint32_t v = order == 0 ? uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16
                                      : uint32_t(p[3]) | uint32_t(p[2]) << 8 | uint32_t(p[1]) << 16;
        img.rgb.push_back(v & 0xFFFFFF);
      }
    return img;
  }
};

int Dark(const Image& img, int x0, int x1, int y0, int y1) {
  int n = 0;
  for (int y = std::max(0, y0); y < std::min(img.h, y1); ++y)
    for (int x = std::max(0, x0); x < std::min(img.w, x1); ++x) {
      const uint32_t v = img.At(x, y);
      if ((v >> 16) < 0x60 && ((v >> 8) & 0xFF) < 0x60 && (v & 0xFF) < 0x60) ++n;
    }
  return n;
}

// The leftmost of the box's buttons: in the lower half, rows crossing two or more long runs
// of one colour that differs from the background are button rows.
bool FirstButton(const Image& img, int* bx, int* by) {
  if (img.w == 0) return false;
  const uint32_t background = img.At(1, 1);
  std::vector<std::pair<int, int>> hits;
  for (int y = img.h / 2; y < img.h; ++y) {
    std::vector<int> centres;
    for (int x = 0; x < img.w;) {
      int e = x;
      while (e < img.w && img.At(e, y) == img.At(x, y)) ++e;
      if (img.At(x, y) != background && e - x >= 30) centres.push_back((x + e) / 2);
      x = e;
    }
    if (centres.size() >= 2) hits.emplace_back(centres[0], y);
  }
  if (hits.empty()) return false;
  *bx = hits[hits.size() / 2].first;
  *by = hits[hits.size() / 2].second;
  return true;
}

TEST_F(WindowTest, StatusWindowCancelsAndWaitsWithDone) {
  Session s({"status"}, Env());
  ASSERT_TRUE(s.WaitFor("button ")) << s.Output();
  int bx = 0, by = 0;
  ASSERT_TRUE(s.WaitFor("\n"));
  ASSERT_EQ(std::sscanf(s.Output().c_str() + s.Output().find("button ") + 7, "%d %d", &bx, &by), 2);
  const std::vector<std::string> status = Windows("Veld status test");
  ASSERT_EQ(status.size(), 1u) << s.Output();
  const std::string id = status[0];

  // The status text is drawn centred above the button on light grey.
  const Image shown = CaptureWhen(id, [&](const Image& img) {
    return img.At(2, 2) == 0xC0C0C0u && Dark(img, img.w / 3, 2 * img.w / 3, 0, by - 14) > 20;
  });
  ASSERT_GT(shown.w, 0);
  EXPECT_EQ(shown.At(2, 2), 0xC0C0C0u);
  EXPECT_GT(Dark(shown, shown.w / 3, 2 * shown.w / 3, 0, by - 14), 20);
  EXPECT_EQ(Dark(shown, 0, shown.w / 6, 0, by - 14), 0);

  // Cancel, then Yes in the question.
  Click(id, bx, by);
  const std::vector<std::string> both = Windows("Veld status test", 2);
  ASSERT_EQ(both.size(), 2u) << s.Output();
  const std::string box = both[0] == id ? both[1] : both[0];
  int yx = 0, yy = 0;
  ASSERT_TRUE(FirstButton(CaptureWhen(box, [&](const Image& img) { return FirstButton(img, &yx, &yy); }), &yx, &yy));
  Click(box, yx, yy);
  ASSERT_TRUE(s.WaitFor("callback")) << s.Output();
  ASSERT_TRUE(s.WaitFor("cancelled")) << s.Output();

  // A second cancel is not asked again.
  Click(id, bx, by);
  ASSERT_TRUE(s.WaitFor("second cancel")) << s.Output();
  EXPECT_EQ(Windows("Veld status test").size(), 1u);

  // Closing with the wait flag keeps the window, its button now "Done", until pressed.
  ASSERT_TRUE(s.WaitFor("closing"));
  auto changed = [&](const Image& img) {
    int n = 0;
    if (img.w != shown.w || img.h != shown.h) return n;
    for (int y = by - 8; y < by + 8; ++y)
      for (int x = bx - 30; x < bx + 30; ++x) n += img.At(x, y) != shown.At(x, y);
    return n;
  };
  const Image done = CaptureWhen(id, [&](const Image& img) { return changed(img) > 10; });
  ASSERT_EQ(done.w, shown.w);
  EXPECT_GT(changed(done), 10);
  EXPECT_FALSE(s.WaitFor("end", 1));
  Key(id, "Return");
  EXPECT_TRUE(s.WaitFor("end")) << s.Output();
  EXPECT_EQ(s.Exit(), 0) << s.Output();
}

TEST_F(WindowTest, WorkerDialogShowsDoneAndAsksWithDefaults) {
  {
    Session s({"dialog-done"}, Env());
    // The worker's question beside the dialog (both carry the caption), Yes/No/Cancel with
    // No as the default: Enter answers No.
    const std::vector<std::string> both = Windows("Batch", 2);
    ASSERT_EQ(both.size(), 2u) << s.Output();
    const std::string box = Width(both[0]) == 400 ? both[1] : both[0];
    Key(box, "Return");
    ASSERT_TRUE(s.WaitFor("ask 0")) << s.Output();
    const std::vector<std::string> done = Windows("Batch - Done!");
    ASSERT_EQ(done.size(), 1u) << s.Output();
    Key(done[0], "Return");
    ASSERT_TRUE(s.WaitFor("command 2")) << s.Output();
    EXPECT_TRUE(s.WaitFor("result 0")) << s.Output();
    // With close-when-done the dialog goes by itself when the worker ends.
    EXPECT_TRUE(s.WaitFor("closed by itself 0")) << s.Output();
    EXPECT_EQ(s.Exit(), 0) << s.Output();
  }
  {
    Session s({"ask-styles"}, Env());
    std::vector<std::string> box = Windows("Styles");
    ASSERT_EQ(box.size(), 1u) << s.Output();
    Key(box[0], "Return");
    ASSERT_TRUE(s.WaitFor("style32 0")) << s.Output();
    box = Windows("Styles");
    ASSERT_EQ(box.size(), 1u) << s.Output();
    Key(box[0], "Return");
    ASSERT_TRUE(s.WaitFor("style1 1")) << s.Output();
    EXPECT_EQ(s.Exit(), 0) << s.Output();
  }
}

}  // namespace
