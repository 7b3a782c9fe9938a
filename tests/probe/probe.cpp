// Command-line helper for the demo, the screenshots and the benchmarks, run under Wine:
//   probe run [--screenshot FILE.png] [--hold-config] EXE [ARGS...]
//       runs EXE in its folder, answers its message boxes and prints what they said
//   probe make-sample FOLDER [MISSING-FILE...]   writes stub engine files and a configuration file
//   probe make-big-config FILE KIB [LAYOUT]      a configuration file of about KIB KiB, no line end;
//       LAYOUT start (the entry near the start, the default), end (the entry in the last 26
//       bytes), none (no entry), far-nul (the entry near the start, its value's NUL 200 MiB on),
//       dense (no entry, an "N" every 200 bytes), lone-cr (a character, lone CRs, the entry at the end),
//       cr-every (a CR after every character, the entry at the end), pairs ("NE" repeated),
//       first-cr ("N" and a CR repeated), near-miss ("NET DI" repeated), n-every ("N" repeated),
//       eof-64 and eof-32 (a 0x1A every 64 or 32 bytes, none at a mark place), first-then-crs
//       ("N", then only CRs), random (random bytes without NUL, LF or 0x1A)
//   probe show-netdir FILE                       prints the "NET DIR" value of a configuration file
//   probe show-registry                          prints the engine's registry values (32-bit view)
//   probe clear-registry                         deletes the engine's registry keys
//   probe volatile-key KEY                       creates KEY under HKLM as a volatile key
//   probe copy FROM TO [--flush [--replace FILE]] copies a file (forces it to disk, and puts it in
//                                                place of FILE), prints the time
//   probe read FILE                              reads a file through in 64 KiB blocks, prints the time
//   probe search FILE [--sse2|--ssse3]           times the first-line search for "NET DIR" (by the SSE2
//                                                or SSSE3 scan) and plain reads in 64 KiB blocks
//                                                and in the search's own blocks
//   probe patch FILE                             times the "NET DIR" patch of FILE, in this process
//   probe scan-alone FILE                        times each scan the processor has over the first
//                                                block of FILE, in memory, as the search would
//                                                scan 256 MiB of such blocks (no read)
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "engine_config/first_line_search.h"
#include "rtl/byte_scan_detail.h"
#include "rtl/first_line_reader.h"
#include "tests/support/box_answerer.h"
#include "tests/support/expected.h"
#include "tests/support/file_holder.h"
#include "tests/support/first_line_position.h"
#include "tests/support/patch_in_folder.h"
#include "tests/support/registry_helpers.h"
#include "tests/support/sample_engine.h"
#include "tests/support/scan_choice.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/text.h"

using namespace testing_support;
using namespace std::string_literals;

namespace {

std::string Quote(const std::string& argument) {
  return argument.find_first_of(" \t\"") == std::string::npos ? argument : "\"" + argument + "\"";
}

std::string FolderOfPath(const std::string& path) {
  char full[MAX_PATH + 1] = {};
  ::GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  const std::string text = full;
  return text.substr(0, text.find_last_of('\\') + 1);
}

std::string Printable(const std::string& bytes) {
  std::string out;
  for (const unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

int Run(std::vector<std::string> args) {
  std::string screenshot;
  bool holdConfig = false;
  while (!args.empty() && args.front().rfind("--", 0) == 0) {
    const std::string option = args.front();
    args.erase(args.begin());
    if (option == "--screenshot" && !args.empty()) {
      screenshot = args.front();
      args.erase(args.begin());
    } else if (option == "--hold-config") {
      holdConfig = true;
    }
  }
  if (args.empty()) return 2;
  std::string line;
  for (const std::string& arg : args) line += (line.empty() ? "" : " ") + Quote(arg);
  const std::string folder = FolderOfPath(args.front());
  std::optional<FileHolder> holder;
  // Another program writing the configuration file at the same moment.
  if (holdConfig) holder.emplace(folder + "IDAPI32.cfg", HoldMode::Writing);
  const RunResult result = RunAndAnswer(line, folder, 60000, [&](HWND box, const MessageBoxInfo&) {
    if (screenshot.empty()) return;
    // The icon may be on the screen before the text: have everything painted first.
    ::RedrawWindow(box, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    ::Sleep(300);
    SaveWindowPng(box, screenshot);
  });
  holder.reset();
  for (const MessageBoxInfo& box : result.boxes) {
    std::printf("box caption: %s\nbox text: %s\nbox icon: %s\nbox buttons:", box.caption.c_str(), box.text.c_str(),
                IconName(box.icon));
    for (const std::string& button : box.buttons) std::printf(" [%s]", button.c_str());
    std::printf("\n");
  }
  if (!result.started) {
    std::printf("the program could not be started: system error %lu\n", result.exitCode);
    return 1;
  }
  if (!result.finished) {
    std::printf("the program did not end in time\n");
    return 1;
  }
  std::printf("exit status: %lu\nelapsed ms: %.1f\npeak working set bytes: %llu\n", result.exitCode, result.elapsedMs,
              static_cast<unsigned long long>(result.peakMemory));
  if (!screenshot.empty() && result.boxes.empty()) {
    std::printf("no message box appeared to take a picture of\n");
    return 1;
  }
  return 0;
}

int MakeSample(const std::vector<std::string>& args) {
  if (args.empty()) return 2;
  std::string folder = args[0];
  if (folder.back() != '\\') folder += '\\';
  WriteEngineFiles(folder, std::vector<std::string>(args.begin() + 1, args.end()));
  return 0;
}

// Writes count bytes of filler: no line end anywhere, so the whole file is its first line.
void WriteFiller(HANDLE file, std::size_t count, char filler = 'z') {
  const std::string block(1 << 20, filler);
  DWORD done = 0;
  for (std::size_t left = count; left > 0;) {
    const DWORD chunk = static_cast<DWORD>(std::min(left, block.size()));
    ::WriteFile(file, block.data(), chunk, &done, nullptr);
    left -= chunk;
  }
}

// The same with an "N" every 200 bytes, as a configuration file full of upper-case names has the
// first byte of "NET DIR" everywhere: each one is a place where the search must look closer.
void WriteDenseFiller(HANDLE file, std::size_t count) {
  std::string block(200 * 5000, 'z');
  for (std::size_t at = 0; at < block.size(); at += 200) block[at] = 'N';
  DWORD done = 0;
  for (std::size_t left = count; left > 0;) {
    const DWORD chunk = static_cast<DWORD>(std::min(left, block.size()));
    ::WriteFile(file, block.data(), chunk, &done, nullptr);
    left -= chunk;
  }
}

int MakeBigConfig(const std::vector<std::string>& args) {
  if (args.size() < 2) return 2;
  const std::size_t size = std::stoul(args[1]) * 1024;
  const std::string layout = args.size() > 2 ? args[2] : "start";
  std::string head = MakeConfig("C:\\OLDPLACE\\");
  head = head.substr(0, head.find('\n'));
  const std::string entry = "NET DIR\0\x01\x00"s + "C:\\OLDPLACE\\" + '\0' + "end";  // 26 bytes
  const rtl::FileHandle owned(::CreateFileA(args[0].c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  if (!owned) return 1;
  const HANDLE file = owned.Get();
  DWORD done = 0;
  const auto write = [&](const std::string& bytes) {
    ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr);
  };
  const auto rest = [&](std::size_t used) { return size > used ? size - used : 0; };
  if (layout == "end") {
    WriteFiller(file, rest(entry.size()));
    write(entry);
  } else if (layout == "none") {
    WriteFiller(file, size);
  } else if (layout == "dense") {
    WriteDenseFiller(file, size);
  } else if (layout == "lone-cr") {
    // One character, then CRs that are each left out of the line, then the entry: the line is a
    // few characters long, the file as big as the others.
    write("x");
    WriteFiller(file, rest(1 + entry.size()), '\r');
    write(entry);
  } else if (layout == "cr-every") {
    // A CR after every character, then the entry: each CR is left out on its own.
    std::string pairs(1 << 20, '\r');
    for (std::size_t at = 0; at < pairs.size(); at += 2) pairs[at] = 'x';
    for (std::size_t left = rest(entry.size()) & ~std::size_t{1}; left > 0;) {
      const std::size_t chunk = std::min(left, pairs.size());
      write(pairs.substr(0, chunk));
      left -= chunk;
    }
    write(entry);
  } else if (layout == "pairs" || layout == "first-cr" || layout == "near-miss" || layout == "n-every") {
    // The text's first characters again and again: each place where the text may start, or
    // nearly does.
    const std::string unit = layout == "pairs"       ? "NE"
                             : layout == "first-cr"  ? "N\r"
                             : layout == "near-miss" ? "NET DI"
                                                     : "N";
    std::string units;
    while (units.size() < (1u << 20)) units += unit;
    units.resize((1u << 20) / unit.size() * unit.size());
    for (std::size_t left = rest(0); left > 0;) {
      const std::size_t chunk = std::min(left, units.size());
      write(units.substr(0, chunk));
      left -= chunk;
    }
  } else if (layout == "eof-64" || layout == "eof-32") {
    // A 0x1A every 64 or every 32 bytes, which ends the line only at the start of a 128-byte
    // block: the first one is placed off it, and so are all the others.
    const std::size_t every = layout == "eof-64" ? 64 : 32;
    std::string block(1 << 20, 'z');
    for (std::size_t at = 1; at < block.size(); at += every) block[at] = '\x1A';
    for (std::size_t left = rest(0); left > 0;) {
      const std::size_t chunk = std::min(left, block.size());
      write(block.substr(0, chunk));
      left -= chunk;
    }
  } else if (layout == "first-then-crs") {
    // The text's first character, then nothing but CRs: the text may start there to the end.
    write("N");
    WriteFiller(file, rest(1), '\r');
  } else if (layout == "random") {
    // Random bytes, none of them NUL, LF or 0x1A.
    std::mt19937 random(35u);
    std::string block(1 << 20, 'z');
    for (char& c : block) {
      do c = static_cast<char>(random());
      while (c == '\0' || c == '\n' || c == '\x1A');
    }
    for (std::size_t left = rest(0); left > 0;) {
      const std::size_t chunk = std::min(left, block.size());
      write(block.substr(0, chunk));
      left -= chunk;
    }
  } else if (layout == "far-nul") {
    const std::size_t distance = std::min<std::size_t>(200u << 20, rest(entry.size()));
    write("NET DIR\0\x01\x00"s);
    WriteFiller(file, distance);
    write("\0"s);
    WriteFiller(file, rest(distance + 11));
  } else {
    write(head);
    WriteFiller(file, rest(head.size()));
  }
  return 0;
}

int ShowNetDir(const std::vector<std::string>& args) {
  if (args.size() != 1) return 2;
  std::string head(4096, '\0');
  const rtl::FileHandle file(
      ::CreateFileA(args[0].c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file) {
    std::printf("NET DIR: (no file)\n");
    return 1;
  }
  DWORD done = 0;
  ::ReadFile(file.Get(), head.data(), static_cast<DWORD>(head.size()), &done, nullptr);
  head.resize(done);
  std::printf("NET DIR: %s\n", Printable(NetDirValue(head)).c_str());
  return 0;
}

int ShowRegistry() {
  std::string lastKey;
  for (const ExpectedValue& value : kExpectedValues) {
    if (value.key != lastKey) std::printf("[HKEY_LOCAL_MACHINE\\%s]\n", (lastKey = value.key).c_str());
    const auto stored = ReadRegistryValue(value.key, value.name);
    if (!stored) {
      std::printf("  %-24s (not written)\n", value.name.c_str());
      continue;
    }
    std::string data = stored->bytes;
    if (!data.empty() && data.back() == '\0') data.pop_back();
    std::printf("  %-24s %s \"%s\"\n", value.name.c_str(), stored->type == REG_SZ ? "REG_SZ" : "other",
                CodePageToUtf8(data, CP_ACP).c_str());
  }
  return 0;
}

double MillisecondsSince(const LARGE_INTEGER& start) {
  LARGE_INTEGER frequency{}, end{};
  ::QueryPerformanceFrequency(&frequency);
  ::QueryPerformanceCounter(&end);
  return 1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// A plain ReadFile loop over the file in blocks of block bytes: 64 KiB is the yardstick, as a
// program commonly reads; the search reads in blocks of its own size.
double ReadMs(const std::string& path, std::size_t blockSize = 64 * 1024) {
  LARGE_INTEGER start{};
  ::QueryPerformanceCounter(&start);
  {
    const rtl::FileHandle file(
        ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file) return -1;
    std::vector<char> block(blockSize);
    DWORD done = 0;
    while (::ReadFile(file.Get(), block.data(), static_cast<DWORD>(block.size()), &done, nullptr) && done > 0) {
    }
  }
  return MillisecondsSince(start);
}

int Read(const std::vector<std::string>& args) {
  if (args.size() != 1) return 2;
  const double ms = ReadMs(args[0]);
  if (ms < 0) return 1;
  std::printf("read ms: %.1f\n", ms);
  return 0;
}

int Search(const std::vector<std::string>& args) {
  if (args.empty() || args.size() > 2) return 2;
  // A scan that a processor without AVX2 takes, forced in this process.
  std::optional<testing_support::UsingScan> scan;
  if (args.size() == 2) {
    if (args[1] != "--sse2" && args[1] != "--ssse3") return 2;
    scan.emplace(args[1] == "--sse2" ? rtl::ByteScan::Sse2 : rtl::ByteScan::Ssse3);
  }
  // A read before the search and one after it, so that neither pays for the other's cache.
  const double readBefore = ReadMs(args[0]);
  const double ownBefore = ReadMs(args[0], rtl::FirstLineReader::kBlockSize);
  LARGE_INTEGER start{};
  ::QueryPerformanceCounter(&start);
  const std::int64_t position = testing_support::PosInFirstLine(args[0], "NET DIR", 0);
  const double searchMs = MillisecondsSince(start);
  const double ownAfter = ReadMs(args[0], rtl::FirstLineReader::kBlockSize);
  const double readAfter = ReadMs(args[0]);
  std::printf("search ms: %.1f\nposition: %lld\nread ms: %.1f\nread in the search's blocks ms: %.1f\n", searchMs,
              static_cast<long long>(position), (readBefore + readAfter) / 2, (ownBefore + ownAfter) / 2);
  return 0;
}

// The scans alone: each over the file's first block, already in the processor's cache, as
// often as the search scans a block of a 256 MiB file. CRs are counted where the block has one,
// as the reader does from its first CR on. The best of five rounds.
int ScanAlone(const std::vector<std::string>& args) {
  if (args.size() != 1) return 2;
  const rtl::FileHandle file(
      ::CreateFileA(args[0].c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file) return 1;
  // At a cache line's start, as the reader's block is.
  struct alignas(64) Line {
    char bytes[64];
  };
  static_assert(rtl::FirstLineReader::kBlockSize % sizeof(Line) == 0);
  std::vector<Line> lines(rtl::FirstLineReader::kBlockSize / sizeof(Line));
  const std::span<char> block(reinterpret_cast<char*>(lines.data()), rtl::FirstLineReader::kBlockSize);
  DWORD done = 0;
  if (!::ReadFile(file.Get(), block.data(), static_cast<DWORD>(block.size()), &done, nullptr) || done != block.size()) {
    return 1;
  }
  const bool countCrs = std::find(block.begin(), block.end(), '\r') != block.end();
  constexpr std::size_t kBlocks = (256u << 20) / rtl::FirstLineReader::kBlockSize;
  const struct {
    rtl::ByteScan kind;
    const char* name;
  } kScans[] = {{rtl::ByteScan::Avx2, "avx2"}, {rtl::ByteScan::Ssse3, "ssse3"}, {rtl::ByteScan::Sse2, "sse2"}};
  for (const auto& scan : kScans) {
    if (!rtl::ProcessorHas(scan.kind)) continue;
    const rtl::ByteScans& scans = rtl::ScansOf(scan.kind);
    double best = 0;
    for (int round = 0; round < 5; ++round) {
      LARGE_INTEGER start{};
      ::QueryPerformanceCounter(&start);
      for (std::size_t at = 0; at < kBlocks; ++at) {
        std::size_t crs = 0;
        scans.findLineStop(block.data(), block.size(), {"NET DIR", 7, 0}, countCrs ? &crs : nullptr);
      }
      const double ms = MillisecondsSince(start);
      if (round == 0 || ms < best) best = ms;
    }
    std::printf("%s ms: %.2f\n", scan.name, best);
  }
  return 0;
}

int Patch(const std::vector<std::string>& args) {
  if (args.size() != 1) return 2;
  LARGE_INTEGER start{};
  ::QueryPerformanceCounter(&start);
  testing_support::PatchCfgValue(args[0], "NET DIR", "C:\\Bench\\Folder\\");
  std::printf("patch ms: %.1f\n", MillisecondsSince(start));
  return 0;
}

int Copy(const std::vector<std::string>& args) {
  if (args.size() < 2) return 2;
  const bool flush = args.size() > 2 && args[2] == "--flush";
  const std::string replaced = args.size() > 4 && args[3] == "--replace" ? args[4] : "";
  LARGE_INTEGER start{};
  ::QueryPerformanceCounter(&start);
  BOOL copied = ::CopyFileA(args[0].c_str(), args[1].c_str(), FALSE);
  if (copied && flush) {
    const rtl::FileHandle target(::CreateFileA(args[1].c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    copied = target && ::FlushFileBuffers(target.Get());
  }
  if (copied && !replaced.empty()) {
    copied = ::MoveFileExA(args[1].c_str(), replaced.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  }
  std::printf("copy ms: %.1f\n", MillisecondsSince(start));
  return copied ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  _setmode(_fileno(stdout), _O_BINARY);  // plain LF line ends, for the shell scripts that read them
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    std::fprintf(stderr, "usage: see the comment at the top of probe.cpp\n");
    return 2;
  }
  const std::string command = args.front();
  args.erase(args.begin());
  int status = 2;
  if (command == "run") status = Run(args);
  if (command == "make-sample") status = MakeSample(args);
  if (command == "make-big-config") status = MakeBigConfig(args);
  if (command == "show-netdir") status = ShowNetDir(args);
  if (command == "show-registry") status = ShowRegistry();
  if (command == "clear-registry") {
    DeleteRegistryTree(kVendorKey);
    status = 0;
  }
  if (command == "volatile-key" && args.size() == 1) {
    CreateRegistryKey(args[0], true);
    status = 0;
  }
  if (command == "copy") status = Copy(args);
  if (command == "read") status = Read(args);
  if (command == "search") status = Search(args);
  if (command == "patch") status = Patch(args);
  if (command == "scan-alone") status = ScanAlone(args);
  std::fflush(stdout);
  return status;
}
