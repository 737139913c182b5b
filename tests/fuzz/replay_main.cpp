// Replay driver for the fuzz targets in builds without libFuzzer.
//
//   <target>_replay CORPUS_DIR [MUTATIONS]
//
// Runs LLVMFuzzerTestOneInput on every file of the corpus folder, then on
// MUTATIONS (default 3000) inputs made from them by seeded random edits, so a
// run is the same every time. Works in a scratch folder of its own (the
// targets write files by bare names), removed at the end. A failed check in
// a target aborts the process; otherwise the exit status is 0.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

typedef std::vector<uint8_t> Bytes;

// xorshift64*: small, seeded, the same on every machine.
uint64_t state = 0x9E3779B97F4A7C15ull;
uint32_t next_random() {
  state ^= state >> 12;
  state ^= state << 25;
  state ^= state >> 27;
  return uint32_t((state * 0x2545F4914F6CDD1Dull) >> 32);
}
size_t below(size_t n) { return n ? size_t(next_random()) % n : 0; }

// Byte values that tend to sit on boundaries of the formats.
const uint8_t interesting[] = {0, 1, 2, 0x0A, 0x0D, ':', ' ', 0x7F, 0x80, 0xFE, 0xFF};

Bytes mutate(const std::vector<Bytes>& corpus) {
  Bytes input = corpus[below(corpus.size())];
  int edits = 1 + int(below(4));
  for (int e = 0; e < edits; e++) {
    switch (below(7)) {
      case 0:  // flip one bit
        if (!input.empty()) input[below(input.size())] ^= uint8_t(1u << below(8));
        break;
      case 1:  // set one byte to a boundary value
        if (!input.empty()) input[below(input.size())] = interesting[below(sizeof interesting)];
        break;
      case 2:  // set one byte at random
        if (!input.empty()) input[below(input.size())] = uint8_t(next_random());
        break;
      case 3:  // insert a few random bytes
        {
          size_t at = below(input.size() + 1);
          size_t n = 1 + below(8);
          Bytes extra(n);
          for (uint8_t& b : extra) b = uint8_t(next_random());
          input.insert(input.begin() + std::ptrdiff_t(at), extra.begin(), extra.end());
        }
        break;
      case 4:  // delete a few bytes
        if (!input.empty()) {
          size_t at = below(input.size());
          size_t n = std::min(input.size() - at, 1 + below(8));
          input.erase(input.begin() + std::ptrdiff_t(at), input.begin() + std::ptrdiff_t(at + n));
        }
        break;
      case 5:  // cut the end off
        input.resize(below(input.size() + 1));
        break;
      default:  // splice in a piece of another corpus file
        {
          const Bytes& other = corpus[below(corpus.size())];
          if (other.empty()) break;
          size_t from = below(other.size());
          size_t n = 1 + below(std::min<size_t>(other.size() - from, 64));
          size_t at = below(input.size() + 1);
          input.insert(input.begin() + std::ptrdiff_t(at), other.begin() + std::ptrdiff_t(from),
                       other.begin() + std::ptrdiff_t(from + n));
        }
        break;
    }
  }
  return input;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s CORPUS_DIR [MUTATIONS]\n", argv[0]);
    return 2;
  }
  long mutations = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 3000;

  std::vector<std::filesystem::path> paths;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::absolute(argv[1])))
    if (entry.is_regular_file()) paths.push_back(entry.path());
  std::sort(paths.begin(), paths.end());  // the same order, hence the same mutations, every run
  std::vector<Bytes> corpus;
  for (const auto& path : paths) {
    std::ifstream in(path, std::ios::binary);
    corpus.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  if (corpus.empty()) {
    std::fprintf(stderr, "%s: empty corpus\n", argv[1]);
    return 2;
  }

  std::string pattern = std::filesystem::current_path().string() + "/replay-XXXXXX";
  char* scratch = mkdtemp(pattern.data());
  if (!scratch || chdir(scratch) != 0) {
    std::perror("replay scratch folder");
    return 2;
  }
  for (const Bytes& input : corpus) LLVMFuzzerTestOneInput(input.data(), input.size());
  for (long i = 0; i < mutations; i++) {
    Bytes input = mutate(corpus);
    LLVMFuzzerTestOneInput(input.data(), input.size());
  }
  std::error_code ignored;
  std::filesystem::current_path("..", ignored);
  std::filesystem::remove_all(scratch, ignored);
  std::printf("%zu corpus files, %ld mutations\n", corpus.size(), mutations);
  return 0;
}
