/*
 * Points DEVICE_STATE_DIR at a new directory for the object's lifetime, then restores the variable
 * and deletes the directory. The environment belongs to the whole process, so nested objects must
 * be destroyed in reverse order.
 */
#include "tests/support/temp_state_dir.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

TempStateDir::TempStateDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "quintara-test-XXXXXX").string();
  // mkdtemp replaces the X's in place; `pattern` then holds the real path.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  if (const char* old = std::getenv("DEVICE_STATE_DIR")) {
    previous_ = old;
    hadPrevious_ = true;
  }
  setenv("DEVICE_STATE_DIR", path_.c_str(), 1);
}

TempStateDir::~TempStateDir() {
  if (hadPrevious_) setenv("DEVICE_STATE_DIR", previous_.c_str(), 1);
  else unsetenv("DEVICE_STATE_DIR");
  RemoveTree(path_);
}

void RemoveTree(const std::string& path) {
  // Errors land here instead of being thrown, since a destructor calls this function.
  std::error_code ec;
  // Restore write permission first so read-only test directories can go.
  for (auto it = std::filesystem::recursive_directory_iterator(path, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
  }
  // The iterator yields only what lies below `path`, so the top directory needs its own step.
  std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path, ec);
}
