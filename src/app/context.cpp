#include "app/context.hpp"

#include "app/plugins.hpp"
#include "assets/request_path.hpp"

namespace quillet::app {

Result<AppContext> build_context(const BuildSettings& settings, const assets::BundleTable& table, std::span<const std::uint8_t> window_icon_rgba,
                                 bool devtools) {
  const assets::AssetBundle bundle(table);
  for (const std::string_view page : {std::string_view("/index.html"), assets::fallback_page}) {
    if (bundle.find(page) == nullptr) return Error{"the asset bundle has no " + std::string(page)};
  }
  constexpr std::size_t icon_bytes = window_icon_side * window_icon_side * 4;
  if (window_icon_rgba.size() != icon_bytes) return Error{"the window icon is not 32x32 RGBA"};

  return AppContext{
      .identity = {std::string(settings.product_name), std::string(settings.version),
                   std::string(settings.identifier), "クイレット — ポケモンカードゲーム イベント運営ツール",
                   std::string(settings.maker)},
      .window = {.label = "main",
                 .title = "クイレット",
                 .url = std::string(app_origin) + "/app",
                 .width = 1280,
                 .height = 800,
                 .min_width = 900,
                 .min_height = 600,
                 .centered = true,
                 .resizable = true,
                 .decorations = true,
                 .zoom_hotkeys = false,
                 .devtools = devtools},
      .policy = app_policy(settings),
      .plugin_settings = plugin_settings(settings),
      .bundle = bundle,
      .window_icon_rgba = window_icon_rgba,
  };
}

}  // namespace quillet::app
