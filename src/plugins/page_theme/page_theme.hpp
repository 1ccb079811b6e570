#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "app/result.hpp"
#include "bridge/router.hpp"

namespace quillet::plugins::page_theme {

// The page's light or dark look, which the shell remembers so that the window's first frame is
// already the page's colour and never flashes light before a dark page.
enum class PageTheme { light, dark };

inline constexpr std::string_view theme_file_name = ".page-theme";

std::optional<PageTheme> parse_theme(std::string_view text);
std::string_view theme_name(PageTheme theme);
// The page background of each theme, as "#rrggbb".
std::string_view background_colour(PageTheme theme);

// The remembered theme; light when there is none or it cannot be read.
PageTheme load_theme(const std::filesystem::path& file);
// Replaces the file in one step, so a crash leaves either the old theme or the new one.
Status save_theme(const std::filesystem::path& file, PageTheme theme);

class PageThemeControl {
 public:
  virtual ~PageThemeControl() = default;
  // Remembers `theme` for the next start and paints the window's background in its colour now.
  virtual Status apply(PageTheme theme) = 0;
};

// "plugin:window|set_page_theme" {theme: "light" | "dark"}, granted to the main window only.
void register_page_theme_command(bridge::Router& router, PageThemeControl& control);

}  // namespace quillet::plugins::page_theme
