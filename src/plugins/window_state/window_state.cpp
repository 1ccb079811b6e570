#include "plugins/window_state/window_state.hpp"

#include "app/replace_file.hpp"

#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <system_error>

#include "app/replace_file.hpp"

namespace quillet::plugins::window_state {
namespace {

using nlohmann::json;

// Geometry beyond this is nonsense from a damaged file, not a real screen.
constexpr double max_coordinate = 1'000'000;

std::optional<int> read_int(const json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_number()) return std::nullopt;
  const double value = it->get<double>();
  if (!(value >= -max_coordinate && value <= max_coordinate)) return std::nullopt;
  return static_cast<int>(value);
}

void read_bool(const json& object, const char* key, bool& into) {
  const auto it = object.find(key);
  if (it != object.end() && it->is_boolean()) into = it->get<bool>();
}

WindowState read_window(const json& object) {
  WindowState state;
  const auto width = read_int(object, "width");
  const auto height = read_int(object, "height");
  if (width && height && *width > 0 && *height > 0) {
    state.width = *width;
    state.height = *height;
    state.has_size = true;
  }
  const auto x = read_int(object, "x");
  const auto y = read_int(object, "y");
  const auto prev_x = read_int(object, "prev_x");
  const auto prev_y = read_int(object, "prev_y");
  if (x && y) {
    state.x = *x;
    state.y = *y;
    state.has_position = true;
  }
  if (prev_x && prev_y) {
    state.prev_x = *prev_x;
    state.prev_y = *prev_y;
    if (!state.has_position) {
      state.x = *prev_x;
      state.y = *prev_y;
      state.has_position = true;
    }
  } else {
    state.prev_x = state.x;
    state.prev_y = state.y;
  }
  read_bool(object, "maximized", state.maximized);
  read_bool(object, "visible", state.visible);
  read_bool(object, "decorated", state.decorated);
  read_bool(object, "fullscreen", state.fullscreen);
  return state;
}

}  // namespace

Result<StateFile> parse_state_file(std::string_view text) {
  const json document = json::parse(text.begin(), text.end(), nullptr, false);
  if (document.is_discarded() || !document.is_object()) return Error{"window-state file is not a JSON object"};
  StateFile file;
  for (const auto& [label, value] : document.items()) {
    if (value.is_object()) file.emplace(label, read_window(value));
  }
  return file;
}

std::string serialize_state_file(const StateFile& file) {
  json document = json::object();
  for (const auto& [label, state] : file) {
    // Geometry that was never known is left out rather than written as zeros, which would read
    // back as a window placed at the screen's corner.
    json window = json::object();
    if (state.has_size) {
      window["width"] = state.width;
      window["height"] = state.height;
    }
    if (state.has_position) {
      window["x"] = state.x;
      window["y"] = state.y;
      window["prev_x"] = state.prev_x;
      window["prev_y"] = state.prev_y;
    }
    window["maximized"] = state.maximized;
    window["visible"] = state.visible;
    window["decorated"] = state.decorated;
    window["fullscreen"] = state.fullscreen;
    document[label] = std::move(window);
  }
  return document.dump(2) + "\n";
}

Result<StateFile> load_state_file(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::exists(path, error)) return StateFile{};
  std::ifstream in(path, std::ios::binary);
  if (!in) return Error{"cannot read " + path.string()};
  std::ostringstream text;
  text << in.rdbuf();
  return parse_state_file(text.str());
}

Status save_state_file(const std::filesystem::path& path, const StateFile& file) {
  return app::replace_file(path, serialize_state_file(file));
}

}  // namespace quillet::plugins::window_state
