/*
 * Loads a native library's exports into an Exports table and wraps each one in a Java method that
 * runs the call in a fresh FakeJni environment, copies array contents back to the caller's
 * vectors, and then checks that every array Get was released. It also provides once-per-process
 * singletons for the Java view, the simulator control and the conversion library, all loaded from
 * the build's out folder. Further helpers remove long-path folder trees, normalise paths for
 * comparison, and run this same program as a child with --child. childMain runs that child's
 * commands, each of which prints "key value" lines that ChildResult::lines parses.
 */
#include "win32/harness.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <gtest/gtest.h>
#include <windows.h>
// tlhelp32.h needs the types of windows.h.
#include <tlhelp32.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/module.h"

namespace wintest {

namespace {

// Prints the message with GetLastError's code, flushes stderr so the text is out before the
// process ends, and exits with status 3.
[[noreturn]] void die(const std::string &what) {
  std::fprintf(stderr, "win32 harness: %s (error %lu)\n", what.c_str(), GetLastError());
  std::fflush(stderr);
  std::exit(3);
}

// With a null module, GetModuleFileNameA gives the running program's path. A length of MAX_PATH
// means the path was truncated, so it counts as a failure, as zero does.
fs::path ownFile() {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) die("cannot find this program's file");
  return fs::path(std::string(path, length));
}

// A path too long for the ANSI calls is loaded through its \\?\ form.
HMODULE loadLibraryFile(const fs::path &file) {
  const std::string text = file.string();
  if (text.size() < MAX_PATH) return LoadLibraryA(text.c_str());
  const std::wstring wide = L"\\\\?\\" + file.wstring();
  return LoadLibraryExW(wide.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

// A missing export ends the process. The FARPROC bits are copied into the typed slot, and the
// static_assert rejects at compile time any slot whose size differs from a code pointer.
template <typename Slot>
void bind(HMODULE module, Slot &slot, const char *name) {
  const FARPROC address = GetProcAddress(module, name);
  if (address == nullptr) die(std::string("no export ") + name);
  static_assert(sizeof slot == sizeof address);
  std::memcpy(&slot, &address, sizeof slot);
}

// A null vector means no array was passed, so nothing is read back.
template <typename Element, typename Array>
void readBack(const FakeJni &jni, Array array, std::vector<Element> *values,
              std::vector<Element> (FakeJni::*read)(Array) const) {
  if (values != nullptr) *values = (jni.*read)(array);
}

// Lowercase hex with no prefix, so 0x8003 prints as "8003". Sixteen characters hold any 32-bit
// value.
std::string hex(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "%x", value);
  return text;
}

}  // namespace

// The parent of the program's own folder: a program at B\tests\run.exe gives B, and the three
// folders below are subfolders of B.
fs::path buildDir() { return ownFile().parent_path().parent_path(); }
fs::path outDir() { return buildDir() / "out"; }
fs::path variantDir() { return buildDir() / "variants"; }
fs::path probeDir() { return buildDir() / "probe"; }

// Slots are bound in kExportNames order, so each index must name the export its slot expects. The
// module is never freed, so the bound pointers stay valid for the process's lifetime.
Exports loadLibrary(const fs::path &file) {
  HMODULE module = loadLibraryFile(file);
  if (module == nullptr) die("cannot load " + file.string());
  Exports x{};
  bind(module, x.InitCamera, kExportNames[0]);
  bind(module, x.ReleaseCamera, kExportNames[1]);
  bind(module, x.SetUpCamera, kExportNames[2]);
  bind(module, x.RunCOCAsVIDEO, kExportNames[3]);
  bind(module, x.StopCOC, kExportNames[4]);
  bind(module, x.Acquire, kExportNames[5]);
  bind(module, x.Acquire8, kExportNames[6]);
  bind(module, x.AcquireRGB, kExportNames[7]);
  bind(module, x.WhiteBalance, kExportNames[8]);
  bind(module, x.AutoMinMax, kExportNames[9]);
  return x;
}

// ---- Java's view -------------------------------------------------------------------

void Java::prepare(FakeJni &jni) {
  // A requested failure applies to exactly one call: it is handed to this call's fresh FakeJni and
  // then cleared.
  if (failNextGet_) jni.failNextGet();
  if (failNextNew_) jni.failNextNewArray();
  failNextGet_ = failNextNew_ = false;
}

// An unbalanced report fails the current test and is also kept in problems_ for childMain to
// print. The events are replaced, so lastEvents describes only the latest call.
void Java::check(FakeJni &jni, const char *method) {
  const std::string report = jni.unbalanced();
  if (!report.empty()) problems_ += std::string(method) + ": " + report;
  EXPECT_EQ(report, "") << "array elements after " << method;
  lastEvents_ = jni.events();
}

std::vector<int> Java::initCamera() {
  FakeJni jni;
  prepare(jni);
  // A failed NewIntArray leaves a null result, which the tests expect to read as an empty vector.
  const std::vector<int> result = jni.intsOf(x_.InitCamera(jni.env(), nullptr));
  check(jni, "InitCamera");
  return result;
}

// These exports take only the environment and object and do not call prepare, so a pending failure
// stays set for the next call that does.
#define QV_PLAIN_CALL(function, name)               \
  int Java::function() {                            \
    FakeJni jni;                                    \
    const int status = x_.name(jni.env(), nullptr); \
    check(jni, #name);                              \
    return status;                                  \
  }
QV_PLAIN_CALL(releaseCamera, ReleaseCamera)
QV_PLAIN_CALL(runCocAsVideo, RunCOCAsVIDEO)
QV_PLAIN_CALL(stopCoc, StopCOC)
#undef QV_PLAIN_CALL

int Java::setUpCamera(const std::vector<int> *values) {
  FakeJni jni;
  prepare(jni);
  // A null vector passes a null jintArray to the export.
  const int status = x_.SetUpCamera(jni.env(), nullptr, values ? jni.ints(*values) : nullptr);
  check(jni, "SetUpCamera");
  return status;
}

// The Java array is built from the caller's vector, so the export sees that vector's size and its
// starting contents. The elements are then copied back, so the caller sees whatever the export
// wrote.
template <typename Element, typename Array, typename Export>
int Java::frameCall(Export call, const char *method, std::vector<Element> *frame,
                    Array (FakeJni::*make)(const std::vector<Element> &),
                    std::vector<Element> (FakeJni::*read)(Array) const) {
  FakeJni jni;
  prepare(jni);
  Array array = frame ? (jni.*make)(*frame) : nullptr;
  const int status = call(jni.env(), nullptr, array);
  readBack(jni, array, frame, read);
  check(jni, method);
  return status;
}

int Java::acquire(std::vector<short> *frame) {
  return frameCall(x_.Acquire, "Acquire", frame, &FakeJni::shorts, &FakeJni::shortsOf);
}

int Java::acquire8(std::vector<signed char> *frame) {
  return frameCall(x_.Acquire8, "Acquire8", frame, &FakeJni::bytes, &FakeJni::bytesOf);
}

int Java::acquireRgb(std::vector<int> *frame) {
  return frameCall(x_.AcquireRGB, "AcquireRGB", frame, &FakeJni::ints, &FakeJni::intsOf);
}

// The region array is both an input and written back, while the returned array is the result.
std::vector<int> Java::whiteBalance(std::vector<int> *region) {
  FakeJni jni;
  prepare(jni);
  jintArray array = region ? jni.ints(*region) : nullptr;
  const std::vector<int> result = jni.intsOf(x_.WhiteBalance(jni.env(), nullptr, array));
  readBack(jni, array, region, &FakeJni::intsOf);
  check(jni, "WhiteBalance");
  return result;
}

std::vector<int> Java::autoMinMax(int proportional, std::vector<int> *region) {
  FakeJni jni;
  prepare(jni);
  jintArray array = region ? jni.ints(*region) : nullptr;
  const std::vector<int> result =
      jni.intsOf(x_.AutoMinMax(jni.env(), nullptr, proportional, array));
  readBack(jni, array, region, &FakeJni::intsOf);
  check(jni, "AutoMinMax");
  return result;
}

// Built on first use from out\QuorvaneNative.dll and kept for the rest of the process.
Java &java() {
  static Java instance(loadLibrary(outDir() / "QuorvaneNative.dll"));
  return instance;
}

// ---- Folders -------------------------------------------------------------------------

const std::vector<std::string> kAllFiles{"QuorvaneNative.dll", "pccam.dll", "pcocnv.dll",
                                         "qvsim.dll"};

namespace {

// Removes a folder tree through \\?\ paths, which also reach below the 260-character
// limit the long-path cases go past.
void removeTreeW(const std::wstring &folder) {
  // Depth first: files are deleted and subfolders emptied before RemoveDirectoryW, which removes
  // only empty folders. Failures are ignored.
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &entry);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = entry.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring path = folder + L"\\" + name;
      if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        removeTreeW(path);
      else
        DeleteFileW(path.c_str());
    } while (FindNextFileW(find, &entry));
    FindClose(find);
  }
  RemoveDirectoryW(folder.c_str());
}

}  // namespace

}  // namespace wintest

// ---- What common/java_calls.h and common/folder.h leave to the platform's harness ----

namespace qvtest {

// Loaded once, on first use, from the out folder.
const TestSim &sim() {
  static const TestSim instance{loadSimControl((wintest::outDir() / "qvsim.dll").string())};
  return instance;
}

const qv::ConversionApi &conversion() {
  static const qv::ConversionApi instance =
      loadConversion((wintest::outDir() / "pcocnv.dll").string());
  return instance;
}

fs::path builtDir() { return wintest::outDir(); }
std::string processTag() { return std::to_string(GetCurrentProcessId()); }
void removeTree(const fs::path &path) { wintest::removeTreeW(L"\\\\?\\" + path.wstring()); }

}  // namespace qvtest

namespace wintest {

std::string samePath(const fs::path &path) {
  char full[4096];
  std::string text = path.string();
  const DWORD length = GetFullPathNameA(text.c_str(), sizeof full, full, nullptr);
  if (length != 0 && length < sizeof full) text.assign(full, length);
  if (text.rfind("\\\\?\\", 0) == 0) text.erase(0, 4);
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
    return static_cast<char>(c == '/' ? '\\' : std::tolower(c));
  });
  return text;
}

// ---- Child processes ---------------------------------------------------------------

std::vector<std::string> ChildResult::lines(const std::string &key) const {
  // Key "init" and output "init 0 320 240 1\r\n" give "0 320 240 1". Carriage returns are dropped,
  // and a last line without '\n' is never read.
  std::vector<std::string> out;
  std::size_t start = 0, end;
  while ((end = output.find('\n', start)) != std::string::npos) {
    std::string text = output.substr(start, end - start);
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (text.rfind(key + " ", 0) == 0) out.push_back(text.substr(key.size() + 1));
    start = end + 1;
  }
  return out;
}

std::string ChildResult::line(const std::string &key) const {
  const std::vector<std::string> all = lines(key);
  return all.empty() ? std::string() : all.front();
}

// Reruns this program with --child and each argument quoted. The child's stdout and stderr both go
// to a temporary file named after this process's id.
ChildResult runChild(const std::vector<std::string> &args, const std::string &pathPrefix) {
  std::string command = "\"" + ownFile().string() + "\" --child";
  for (const std::string &arg : args) command += " \"" + arg + "\"";

  const fs::path outputPath =
      fs::path(testing::TempDir()) / ("qv_child_" + std::to_string(GetCurrentProcessId()) + ".txt");
  // The handle is inheritable so the child can write through it. This process closes its own copy
  // right after the start.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE output = CreateFileA(outputPath.string().c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (output == INVALID_HANDLE_VALUE) return {-1, "cannot create the child's output file"};

  // The child inherits this process's environment; PATH is changed around its start.
  std::string oldPath(32767, '\0');
  // The returned length trims the buffer. An unset PATH gives an empty string, and a prefix then
  // makes PATH "prefix;".
  oldPath.resize(
      GetEnvironmentVariableA("PATH", oldPath.data(), static_cast<DWORD>(oldPath.size())));
  if (!pathPrefix.empty()) SetEnvironmentVariableA("PATH", (pathPrefix + ";" + oldPath).c_str());

  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = output;
  startup.hStdError = output;
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      nullptr, &startup, &process);
  // The child took its copy of the environment when it started, so PATH can be restored at once.
  if (!pathPrefix.empty()) SetEnvironmentVariableA("PATH", oldPath.c_str());
  CloseHandle(output);
  if (!started) return {-1, "cannot start the child"};

  // A hung child must not hang the suite: it is ended after two minutes.
  int exitCode = -1;
  // Two minutes of 120000 ms. A child ended this way exits with 99, and the second wait makes that
  // code final before it is read.
  if (WaitForSingleObject(process.hProcess, 120000) != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 99);
    WaitForSingleObject(process.hProcess, INFINITE);
  }
  DWORD code = 0;
  // If the exit code cannot be read, the result stays -1.
  if (GetExitCodeProcess(process.hProcess, &code)) exitCode = static_cast<int>(code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);

  // Read in binary, so carriage returns reach lines(), which strips them.
  std::ifstream in(outputPath, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  std::error_code ignored;
  fs::remove(outputPath, ignored);
  return {exitCode, text};
}

namespace {

// Which copies of the simulated libraries this process holds.
void printLoadedModules(const std::string &key = "loaded") {
  // A snapshot of this process's own modules, since process id 0 means the current one.
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 0);
  if (snapshot == INVALID_HANDLE_VALUE) die("no module snapshot");
  MODULEENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Module32First(snapshot, &entry); more; more = Module32Next(snapshot, &entry)) {
    std::string name = entry.szModule;
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Base names are compared in lowercase. Each loaded copy prints its own normalised path, so
    // two copies of one library give two lines.
    if (name == "pccam.dll" || name == "pcocnv.dll" || name == "qvsim.dll")
      std::printf("%s %s\n", key.c_str(), samePath(entry.szExePath).c_str());
  }
  CloseHandle(snapshot);
}

// For example "init 0 320 240 1". An empty result prints the bare key.
void printInit(Java &library, const std::string &key = "init") {
  const std::vector<int> result = library.initCamera();
  std::printf("%s", key.c_str());
  for (int v : result) std::printf(" %d", v);
  std::printf("\n");
}

// The error mode a host may have set for itself; it must be the same after each load.
constexpr UINT kHostErrorMode = SEM_NOGPFAULTERRORBOX;

}  // namespace

// Commands:
//   init DIR         load DIR\QuorvaneNative.dll, InitCamera, report, ReleaseCamera
//   twice DIR1 DIR2  load both copies, then InitCamera, report and ReleaseCamera on each
//   load HOW FILE    load FILE with the library's loadModule (HOW "platform") or a plain
//                    LoadLibraryA (HOW "plain"), report
int childMain(int argc, char **argv) {
  const std::vector<std::string> args(argv, argv + argc);
  // Set before any load, so the errormode lines show whether a load changed it.
  SetErrorMode(kHostErrorMode);
  if (args.size() == 2 && args[0] == "init") {
    Java library(loadLibrary(fs::path(args[1]) / "QuorvaneNative.dll"));
    printInit(library);
    std::printf("errormode %s\n", hex(GetErrorMode()).c_str());
    char probe[32];
    // Printed only when the variable is set, and only up to 31 characters.
    if (GetEnvironmentVariableA("QV_PROBE_ERROR_MODE", probe, sizeof probe) != 0)
      std::printf("probe %s\n", probe);
    printLoadedModules();
    std::printf("release %d\n", library.releaseCamera());
    std::printf("jni %s\n", library.problems().empty() ? "balanced" : library.problems().c_str());
  } else if (args.size() == 3 && args[0] == "twice") {
    // Bring-up and release on each copy in turn, each reported with its number.
    Java copies[] = {Java(loadLibrary(fs::path(args[1]) / "QuorvaneNative.dll")),
                     Java(loadLibrary(fs::path(args[2]) / "QuorvaneNative.dll"))};
    // The copies are numbered 1 and 2 in their keys, so the parent can tell their lines apart.
    for (int i = 0; i < 2; ++i) {
      const std::string number = std::to_string(i + 1);
      printInit(copies[i], "init" + number);
      printLoadedModules("loaded" + number);
      std::printf("release%d %d\n", i + 1, copies[i].releaseCamera());
    }
    // Only the verdict is printed here, not the report itself.
    const bool balanced = copies[0].problems().empty() && copies[1].problems().empty();
    std::printf("jni %s\n", balanced ? "balanced" : "unbalanced");
  } else if (args.size() == 3 && args[0] == "load") {
    // Any HOW other than "platform" takes the plain LoadLibraryA path.
    void *module = args[1] == "platform" ? qv::platform::loadModule(args[2].c_str())
                                         : static_cast<void *>(LoadLibraryA(args[2].c_str()));
    std::printf("result %d\n", module != nullptr ? 1 : 0);
    std::printf("errormode %s\n", hex(GetErrorMode()).c_str());
    printLoadedModules();
  } else {
    // Exit status 2 tells the parent the command was not understood.
    std::fprintf(stderr, "unknown child command\n");
    return 2;
  }
  // Everything reaches the output file before the process ends and the parent reads it.
  std::fflush(stdout);
  return 0;
}

}  // namespace wintest
