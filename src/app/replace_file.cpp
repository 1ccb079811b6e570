#include "app/replace_file.hpp"

#include <fstream>
#include <string>

namespace quillet::app {

Status replace_file(const std::filesystem::path& path, std::string_view text) {
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  if (error) return Error{"cannot create " + path.parent_path().string() + ": " + error.message()};
  auto temporary = path;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    out.flush();
    if (!out) return Error{"cannot write " + temporary.string()};
  }
  std::filesystem::rename(temporary, path, error);
  if (error) return Error{"cannot replace " + path.string() + ": " + error.message()};
  return ok_status();
}

}  // namespace quillet::app
