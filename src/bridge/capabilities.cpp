#include "bridge/capabilities.hpp"

#include <algorithm>

#include "bridge/command_key.hpp"
#include "bridge/glob.hpp"

namespace quillet::bridge {
namespace {

using namespace std::string_view_literals;

// The five plugins, the page's saved downloads and the shell's core.
constexpr std::string_view known_plugins[] = {"opener", "notification", "process", "window-state", "updater", "download", "storage", "clock", "data-folder", "floor-share", "app", "event", "image", "menu", "path", "resources", "tray", "webview", "window"};

// The default command sets of the five plugins and of the core, granted to
// the main window's own pages only. No grant names a remote origin.
constexpr Grant app_grants[] = {
    {"plugin:notification|batch", "main", OriginKind::local},
    {"plugin:notification|cancel", "main", OriginKind::local},
    {"plugin:notification|check_permissions", "main", OriginKind::local},
    {"plugin:notification|create_channel", "main", OriginKind::local},
    {"plugin:notification|delete_channel", "main", OriginKind::local},
    {"plugin:notification|get_active", "main", OriginKind::local},
    {"plugin:notification|get_pending", "main", OriginKind::local},
    {"plugin:notification|is_permission_granted", "main", OriginKind::local},
    {"plugin:notification|list_channels", "main", OriginKind::local},
    {"plugin:notification|notify", "main", OriginKind::local},
    {"plugin:notification|permission_state", "main", OriginKind::local},
    {"plugin:notification|register_action_types", "main", OriginKind::local},
    {"plugin:notification|register_listener", "main", OriginKind::local},
    {"plugin:notification|remove_active", "main", OriginKind::local},
    {"plugin:notification|request_permission", "main", OriginKind::local},
    {"plugin:notification|show", "main", OriginKind::local},
    {"plugin:download|expect", "main", OriginKind::local},
    {"plugin:download|saved_path", "main", OriginKind::local},
    {"plugin:storage|journal", "main", OriginKind::local},
    // The program's own, for the venue check: read-only readings that take no arguments.
    {"plugin:clock|sync_state", "main", OriginKind::local},
    {"plugin:data-folder|check_writable", "main", OriginKind::local},
    // The program's own: the floor view's server, and the round it serves to the venue's phones.
    {"plugin:floor-share|start", "main", OriginKind::local},
    {"plugin:floor-share|stop", "main", OriginKind::local},
    {"plugin:floor-share|status", "main", OriginKind::local},
    {"plugin:floor-share|publish", "main", OriginKind::local},
    {"plugin:opener|open_url", "main", OriginKind::local},
    {"plugin:opener|reveal_item_in_dir", "main", OriginKind::local},
    {"plugin:process|exit", "main", OriginKind::local},
    {"plugin:process|restart", "main", OriginKind::local},
    {"plugin:updater|check", "main", OriginKind::local},
    {"plugin:updater|download", "main", OriginKind::local},
    {"plugin:updater|download_and_install", "main", OriginKind::local},
    {"plugin:updater|install", "main", OriginKind::local},
    {"plugin:window-state|filename", "main", OriginKind::local},
    {"plugin:window-state|restore_state", "main", OriginKind::local},
    {"plugin:window-state|save_window_state", "main", OriginKind::local},
    {"plugin:resources|close", "main", OriginKind::local},
    {"plugin:app|bundle_type", "main", OriginKind::local},
    {"plugin:app|identifier", "main", OriginKind::local},
    {"plugin:app|name", "main", OriginKind::local},
    {"plugin:app|register_listener", "main", OriginKind::local},
    {"plugin:app|remove_listener", "main", OriginKind::local},
    {"plugin:app|supports_multiple_windows", "main", OriginKind::local},
    {"plugin:app|version", "main", OriginKind::local},
    {"plugin:app|shell_version", "main", OriginKind::local},
    {"plugin:event|emit", "main", OriginKind::local},
    {"plugin:event|emit_to", "main", OriginKind::local},
    {"plugin:event|listen", "main", OriginKind::local},
    {"plugin:event|unlisten", "main", OriginKind::local},
    {"plugin:image|from_bytes", "main", OriginKind::local},
    {"plugin:image|from_path", "main", OriginKind::local},
    {"plugin:image|new", "main", OriginKind::local},
    {"plugin:image|rgba", "main", OriginKind::local},
    {"plugin:image|size", "main", OriginKind::local},
    {"plugin:menu|append", "main", OriginKind::local},
    {"plugin:menu|create_default", "main", OriginKind::local},
    {"plugin:menu|get", "main", OriginKind::local},
    {"plugin:menu|insert", "main", OriginKind::local},
    {"plugin:menu|is_checked", "main", OriginKind::local},
    {"plugin:menu|is_enabled", "main", OriginKind::local},
    {"plugin:menu|items", "main", OriginKind::local},
    {"plugin:menu|new", "main", OriginKind::local},
    {"plugin:menu|popup", "main", OriginKind::local},
    {"plugin:menu|prepend", "main", OriginKind::local},
    {"plugin:menu|remove", "main", OriginKind::local},
    {"plugin:menu|remove_at", "main", OriginKind::local},
    {"plugin:menu|set_accelerator", "main", OriginKind::local},
    {"plugin:menu|set_as_app_menu", "main", OriginKind::local},
    {"plugin:menu|set_as_help_menu_for_nsapp", "main", OriginKind::local},
    {"plugin:menu|set_as_window_menu", "main", OriginKind::local},
    {"plugin:menu|set_as_windows_menu_for_nsapp", "main", OriginKind::local},
    {"plugin:menu|set_checked", "main", OriginKind::local},
    {"plugin:menu|set_enabled", "main", OriginKind::local},
    {"plugin:menu|set_icon", "main", OriginKind::local},
    {"plugin:menu|set_text", "main", OriginKind::local},
    {"plugin:menu|text", "main", OriginKind::local},
    {"plugin:path|basename", "main", OriginKind::local},
    {"plugin:path|dirname", "main", OriginKind::local},
    {"plugin:path|extname", "main", OriginKind::local},
    {"plugin:path|is_absolute", "main", OriginKind::local},
    {"plugin:path|join", "main", OriginKind::local},
    {"plugin:path|normalize", "main", OriginKind::local},
    {"plugin:path|resolve", "main", OriginKind::local},
    {"plugin:path|resolve_directory", "main", OriginKind::local},
    {"plugin:tray|get_by_id", "main", OriginKind::local},
    {"plugin:tray|new", "main", OriginKind::local},
    {"plugin:tray|remove_by_id", "main", OriginKind::local},
    {"plugin:tray|set_icon", "main", OriginKind::local},
    {"plugin:tray|set_icon_as_template", "main", OriginKind::local},
    {"plugin:tray|set_icon_with_as_template", "main", OriginKind::local},
    {"plugin:tray|set_menu", "main", OriginKind::local},
    {"plugin:tray|set_show_menu_on_left_click", "main", OriginKind::local},
    {"plugin:tray|set_temp_dir_path", "main", OriginKind::local},
    {"plugin:tray|set_title", "main", OriginKind::local},
    {"plugin:tray|set_tooltip", "main", OriginKind::local},
    {"plugin:tray|set_visible", "main", OriginKind::local},
    {"plugin:webview|get_all_webviews", "main", OriginKind::local},
    {"plugin:webview|internal_toggle_devtools", "main", OriginKind::local},
    {"plugin:webview|webview_position", "main", OriginKind::local},
    {"plugin:webview|webview_size", "main", OriginKind::local},
    {"plugin:window|activity_name", "main", OriginKind::local},
    {"plugin:window|available_monitors", "main", OriginKind::local},
    {"plugin:window|current_monitor", "main", OriginKind::local},
    {"plugin:window|cursor_position", "main", OriginKind::local},
    {"plugin:window|get_all_windows", "main", OriginKind::local},
    {"plugin:window|inner_position", "main", OriginKind::local},
    {"plugin:window|inner_size", "main", OriginKind::local},
    {"plugin:window|internal_toggle_maximize", "main", OriginKind::local},
    {"plugin:window|is_always_on_top", "main", OriginKind::local},
    {"plugin:window|is_closable", "main", OriginKind::local},
    {"plugin:window|is_decorated", "main", OriginKind::local},
    {"plugin:window|is_enabled", "main", OriginKind::local},
    {"plugin:window|is_focused", "main", OriginKind::local},
    {"plugin:window|is_fullscreen", "main", OriginKind::local},
    {"plugin:window|is_maximizable", "main", OriginKind::local},
    {"plugin:window|is_maximized", "main", OriginKind::local},
    {"plugin:window|is_minimizable", "main", OriginKind::local},
    {"plugin:window|is_minimized", "main", OriginKind::local},
    {"plugin:window|is_resizable", "main", OriginKind::local},
    {"plugin:window|is_visible", "main", OriginKind::local},
    {"plugin:window|monitor_from_point", "main", OriginKind::local},
    {"plugin:window|outer_position", "main", OriginKind::local},
    {"plugin:window|outer_size", "main", OriginKind::local},
    {"plugin:window|primary_monitor", "main", OriginKind::local},
    {"plugin:window|scale_factor", "main", OriginKind::local},
    {"plugin:window|scene_identifier", "main", OriginKind::local},
    {"plugin:window|theme", "main", OriginKind::local},
    {"plugin:window|title", "main", OriginKind::local},
    // The program's own: opens the hall display at its fixed address.
    {"plugin:window|open_display", "main", OriginKind::local},
    // The program's own: the page's theme, remembered for the window's first frame.
    {"plugin:window|set_page_theme", "main", OriginKind::local},
};

}  // namespace

const CapabilityTable& CapabilityTable::app() {
  static const CapabilityTable table(known_plugins, app_grants,
                                     Scope{{"mailto:*"sv, "tel:*"sv, "http://*"sv, "https://*"sv}, {}});
  return table;
}

Status CapabilityTable::check(std::string_view command_key, const CallSite& site) const {
  const auto key = split_command_key(command_key);
  if (!key) return Error{"Command " + std::string(command_key) + " not found"};
  if (std::find(plugins_.begin(), plugins_.end(), key->plugin) == plugins_.end()) {
    return Error{"plugin " + std::string(key->plugin) + " not found"};
  }
  const bool granted = std::any_of(grants_.begin(), grants_.end(), [&](const Grant& grant) {
    return grant.command_key == command_key && grant.origin == site.origin &&
           glob_match(grant.window_pattern, site.window_label);
  });
  if (!granted) return Error{"Command " + std::string(command_key) + " not allowed by ACL"};
  return ok_status();
}

const Scope* CapabilityTable::scope(std::string_view plugin) const noexcept {
  return plugin == "opener" ? &opener_scope_ : nullptr;
}

bool CapabilityTable::scope_allows(std::string_view plugin, std::string_view url) const noexcept {
  const Scope* found = scope(plugin);
  if (found == nullptr) return false;
  const auto matches = [&](std::string_view pattern) { return glob_match(pattern, url); };
  return std::none_of(found->deny.begin(), found->deny.end(), matches) &&
         std::any_of(found->allow.begin(), found->allow.end(), matches);
}

}  // namespace quillet::bridge
