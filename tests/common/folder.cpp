#include "common/folder.h"

#include <gtest/gtest.h>

namespace qvtest {

Folder::Folder(const std::string &name)
    : path_(fs::path(testing::TempDir()) / ("qv_" + processTag() + "_" + name)) {
  removeTree(path_);
  fs::create_directories(path_);
}

Folder::~Folder() { removeTree(path_); }

void Folder::copyFrom(const fs::path &folder, const std::string &file,
                      const fs::path &below) const {
  fs::create_directories(path_ / below);
  fs::copy_file(folder / file, path_ / below / file, fs::copy_options::overwrite_existing);
}

void Folder::copyBuilt(const std::vector<std::string> &files, const fs::path &below) const {
  for (const std::string &file : files) copyFrom(builtDir(), file, below);
}

}  // namespace qvtest
