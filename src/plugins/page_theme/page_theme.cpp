#include "plugins/page_theme/page_theme.hpp"

#include "app/replace_file.hpp"

#include <fstream>
#include <sstream>
#include <string>

namespace quillet::plugins::page_theme {

std::optional<PageTheme> parse_theme(std::string_view text) {
  if (text == "light") return PageTheme::light;
  if (text == "dark") return PageTheme::dark;
  return std::nullopt;
}

std::string_view theme_name(PageTheme theme) { return theme == PageTheme::dark ? "dark" : "light"; }

std::string_view background_colour(PageTheme theme) {
  return theme == PageTheme::dark ? "#212931" : "#f7fafa";
}

PageTheme load_theme(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return PageTheme::light;
  std::string text;
  std::getline(in, text);
  return parse_theme(text).value_or(PageTheme::light);
}

Status save_theme(const std::filesystem::path& file, PageTheme theme) {
  return app::replace_file(file, std::string(theme_name(theme)) + "\n");
}

void register_page_theme_command(bridge::Router& router, PageThemeControl& control) {
  router.add("window", "set_page_theme", [&control](const nlohmann::json& args, bridge::Reply reply) {
    const auto named = args.is_object() ? args.find("theme") : args.end();
    const auto theme = named != args.end() && named->is_string() ? parse_theme(named->get<std::string>())
                                                                  : std::nullopt;
    if (!theme) {
      reply(Error{"theme must be \"light\" or \"dark\""});
      return;
    }
    if (auto applied = control.apply(*theme); !applied) {
      reply(applied.error());
      return;
    }
    reply(nlohmann::json(nullptr));
  });
}

}  // namespace quillet::plugins::page_theme
