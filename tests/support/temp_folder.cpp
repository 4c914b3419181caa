/*
 * Makes a randomly named folder that lives as long as its object, and reads and writes whole files
 * as raw bytes, so line ends such as "\r\n" pass unchanged.
 */
#include "temp_folder.h"

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

// A name nobody else has taken: create_directory fails on an existing one.
TempFolder::TempFolder(const std::filesystem::path& parent) {
  std::random_device seed;
  std::mt19937_64 random(seed());
  // Only a name already taken leads to another attempt; other errors, such as a missing parent,
  // throw from create_directory.
  for (int attempt = 0; attempt < 100; ++attempt) {
    path_ = parent / ("marovel-test-" + std::to_string(random()));
    if (std::filesystem::create_directory(path_)) return;
  }
  throw std::runtime_error("no temporary folder could be made in " + parent.string());
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // Tests may leave read-only folders behind: make them writable to remove them.
  for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored))
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ignored);
  // The iterator visits what is inside the folder, not the folder itself.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

// A file that cannot be opened gives an empty string, which PreferenceFixture reports as a missing
// fixture.
std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

void WriteWholeFile(const std::filesystem::path& path, const std::string& bytes) {
  // Creates or replaces the file, but its folder must already exist.
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
