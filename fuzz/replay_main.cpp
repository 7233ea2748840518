// Stand-in driver for fuzz targets when libFuzzer is not in use: replays every file of
// the corpus folders given on the command line, then a fixed set of pseudo-random inputs,
// through LLVMFuzzerTestOneInput. Runs under the sanitizer build as an ordinary test.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

static void run_one(const std::vector<uint8_t>& bytes) {
  // Copy into an exactly sized heap block so the sanitizer sees any overread.
  std::vector<uint8_t> copy(bytes);
  LLVMFuzzerTestOneInput(copy.empty() ? nullptr : copy.data(), copy.size());
}

int main(int argc, char** argv) {
  size_t files = 0;
  for (int i = 1; i < argc; ++i) {
    std::filesystem::path p(argv[i]);
    std::vector<std::filesystem::path> list;
    if (std::filesystem::is_directory(p)) {
      for (auto& e : std::filesystem::recursive_directory_iterator(p))
        if (e.is_regular_file()) list.push_back(e.path());
    } else if (std::filesystem::exists(p)) {
      list.push_back(p);
    }
    for (auto& f : list) {
      std::ifstream in(f, std::ios::binary);
      std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      run_one(bytes);
      ++files;
    }
  }
  std::mt19937 rng(12345);
  for (int n = 0; n < 2000; ++n) {
    std::vector<uint8_t> bytes(rng() % 4096);
    for (auto& b : bytes) b = static_cast<uint8_t>(rng());
    run_one(bytes);
  }
  std::printf("replayed %zu corpus files and 2000 random inputs\n", files);
  return 0;
}
