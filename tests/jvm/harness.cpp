/*
 * Supplies the platform pieces the shared test helpers rely on, and runs child processes for the
 * loading cases. The qvtest functions start the one embedded JVM and load the built library,
 * simulator and conversion library at most once per process, through function-local statics.
 * runChild re-executes this test program with "--child" and an adjusted environment, collects the
 * child's standard output through a temporary file, and returns its exit code and text. childMain
 * is the child's side: it starts its own JVM, calls initCamera and releaseCamera, and prints
 * "init", "loaded" and "release" lines for the parent to parse.
 */
#include "jvm/harness.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "common/jvm.h"

extern char **environ;

// ---- What common/java_calls.h and common/folder.h leave to the platform's harness ----

namespace qvtest {

void loadBuiltLibrary() {
  // The lambda runs only on the first call, and C++ makes that static initialisation thread-safe,
  // so later calls neither restart the JVM nor reload the library.
  static const bool loaded = [] {
    startJvm({jvmtest::outDir() + "/Quorvane.jar:" + QV_LOADER_JAR, true});
    loadLibrary(jvmtest::outDir() + "/libQuorvaneNative.so");
    return true;
  }();
  (void)loaded;
}

const TestSim &sim() {
  static const TestSim instance{loadSimControl(jvmtest::outDir() + "/libqvsim.so")};
  return instance;
}

const qv::ConversionApi &conversion() {
  static const qv::ConversionApi instance = loadConversion(jvmtest::outDir() + "/libpcocnv.so");
  return instance;
}

fs::path builtDir() { return jvmtest::outDir(); }
std::string processTag() { return std::to_string(getpid()); }
void removeTree(const fs::path &path) {
  std::error_code ignored;
  // The error_code overload keeps a missing or partly removable tree from throwing.
  fs::remove_all(path, ignored);
}

}  // namespace qvtest

namespace jvmtest {

std::string outDir() { return QV_TEST_OUT_DIR; }
fs::path variantDir() { return QV_TEST_VARIANT_DIR; }

ChildResult runChild(const std::string &directory, const std::vector<std::string> &extraEnv) {
  std::vector<std::string> environment;
  for (char **entry = environ; *entry != nullptr; ++entry) {
    const std::string item = *entry;
    bool replaced = false;
    for (const std::string &extra : extraEnv)
      replaced |= item.compare(0, extra.find('=') + 1, extra, 0, extra.find('=') + 1) == 0;
    if (!replaced) environment.push_back(item);
  }
  // The extras go after the filtered inherited entries, so each name appears once.
  environment.insert(environment.end(), extraEnv.begin(), extraEnv.end());
  std::vector<char *> envp;
  // envp points into the strings of environment, which must stay alive until posix_spawn returns.
  for (std::string &item : environment) envp.push_back(item.data());
  envp.push_back(nullptr);

  // The file name carries the parent's pid, so test programs running at the same time use
  // different files.
  const std::string outputPath = testing::TempDir() + "qv_child_" + std::to_string(getpid());
  // argv needs mutable char pointers, so the strings are held in local copies.
  std::string self = "/proc/self/exe", flag = "--child", dir = directory;
  char *argv[] = {self.data(), flag.data(), dir.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // In the child, descriptor 1 is opened on the file, and O_TRUNC clears anything left from an
  // earlier run.
  posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return {-1, "spawn failed"};
  int status = 0;
  waitpid(pid, &status, 0);
  std::ifstream in(outputPath);
  std::string output((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(outputPath.c_str());
  // A child killed by a signal reports 128 plus the signal number, so SIGSEGV (11) gives 139.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), output};
}

int childMain(const char *directory) {
  startJvm({outDir() + "/Quorvane.jar:" + QV_LOADER_JAR, true});
  loadLibrary(std::string(directory) + "/libQuorvaneNative.so");
  const std::vector<int> result = initCamera();
  // Prints a line such as "init 0 1392 1040 0", which the parser matches by its "init " prefix.
  std::printf("init");
  for (int v : result) std::printf(" %d", v);
  std::printf("\n");
  // Which copies of the vendor libraries this process holds now.
  std::ifstream maps("/proc/self/maps");
  std::string line, seen;
  while (std::getline(maps, line)) {
    // In /proc/self/maps the path starts at the first '/', and anonymous mappings have none, so
    // they are skipped.
    const std::size_t slash = line.find('/');
    if (slash == std::string::npos) continue;
    const std::string path = line.substr(slash);
    // A library mapped in several segments appears on several lines, so seen keeps each matching
    // path once, each ending in a newline.
    if ((path.find("libpccam") != std::string::npos ||
         path.find("libpcocnv") != std::string::npos) &&
        seen.find(path + "\n") == std::string::npos)
      seen += path + "\n";
  }
  for (std::size_t start = 0, end; (end = seen.find('\n', start)) != std::string::npos;
       start = end + 1)
    std::printf("loaded %s\n", seen.substr(start, end - start).c_str());
  std::printf("release %d\n", releaseCamera());
  // stdout goes to a file and is buffered, so the lines are flushed before the child's exit code
  // is returned.
  std::fflush(stdout);
  return 0;
}

}  // namespace jvmtest
