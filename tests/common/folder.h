// Folders for the loading cases: fresh ones below the test temp folder, filled with
// copies of built files, arranged as a user's installation might be.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qvtest {

namespace fs = std::filesystem;

// A fresh, empty folder below the test temp folder, removed when the object goes.
class Folder {
 public:
  explicit Folder(const std::string &name);
  ~Folder();
  Folder(const Folder &) = delete;
  Folder &operator=(const Folder &) = delete;
  const fs::path &path() const { return path_; }
  // Copies `file` from another folder into this one or its sub-folder `below`.
  void copyFrom(const fs::path &folder, const std::string &file, const fs::path &below = {}) const;
  // Copies files of builtDir() (by file name) into this folder or `below`.
  void copyBuilt(const std::vector<std::string> &files, const fs::path &below = {}) const;

 private:
  fs::path path_;
};

// Supplied by the suite's harness for its platform:
fs::path builtDir();                    // the folder of the built library and simulator
std::string processTag();               // this process's id, to keep parallel runs apart
void removeTree(const fs::path &path);  // also below paths too long for the plain calls

}  // namespace qvtest
