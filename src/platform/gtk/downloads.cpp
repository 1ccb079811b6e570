#include "platform/gtk/downloads.hpp"

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "plugins/download/download_file.hpp"

namespace quillet::gtk {

struct DownloadGuard::Active {
  ObjectPtr<WebKitDownload> download;
  std::string url;
  std::filesystem::path file;  // made by us once the destination is decided
  std::string failure;
  SignalConnection decide;
  SignalConnection failed;
  SignalConnection finished;
};

namespace {

bool starts_at_origin(std::string_view uri, std::string_view origin) {
  return uri.starts_with(origin) && (uri.size() == origin.size() || uri[origin.size()] == '/');
}

}  // namespace

std::filesystem::path download_folder() {
  const char* downloads = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (downloads != nullptr && *downloads != '\0') return downloads;
  return g_get_home_dir();
}

void Delays::after(unsigned ms, std::function<void()> run) {
  auto& pending = pending_.emplace_back(Pending{this, std::move(run), SourceId()});
  pending.source = SourceId(g_timeout_add(ms, on_timeout, &pending));
}

gboolean Delays::on_timeout(gpointer data) {
  auto* pending = static_cast<Pending*>(data);
  pending->source.forget();  // removed by GLib as this returns
  auto run = std::move(pending->run);
  pending->owner->pending_.remove_if([pending](const Pending& p) { return &p == pending; });
  run();
  return G_SOURCE_REMOVE;
}

DownloadGuard::DownloadGuard(WebKitWebContext* context, WebKitWebView* app_view, std::string app_origin,
                             plugins::download::DownloadLedger& ledger)
    : app_view_(app_view),
      blob_prefix_("blob:" + app_origin + "/"),
      app_origin_(std::move(app_origin)),
      ledger_(ledger),
      started_(context, "download-started", G_CALLBACK(on_started), this) {}

// A save still running when the program ends is dropped with its unfinished file.
DownloadGuard::~DownloadGuard() {
  auto unfinished = std::move(active_);
  for (auto& active : unfinished) {
    active->decide.disconnect();
    active->failed.disconnect();
    active->finished.disconnect();
    webkit_download_cancel(active->download.get());
    std::error_code ignored;
    if (!active->file.empty()) std::filesystem::remove(active->file, ignored);
  }
}

bool DownloadGuard::from_app_page(WebKitDownload* download) {
  if (webkit_download_get_web_view(download) != app_view_) return false;
  const char* page = webkit_web_view_get_uri(app_view_);
  if (page == nullptr || !starts_at_origin(page, app_origin_)) return false;
  // A blob address carries the origin of the document that made it: frames of other sites
  // cannot make one of the app's.
  const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
  if (uri == nullptr || !std::string_view(uri).starts_with(blob_prefix_)) return false;
  // Frames have no bridge, so only the top-level page can have announced it.
  return ledger_.claim(uri);
}

void DownloadGuard::on_started(WebKitWebContext*, WebKitDownload* download, gpointer self) {
  auto* guard = static_cast<DownloadGuard*>(self);
  const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
  if (!guard->from_app_page(download)) {
    std::fprintf(stderr, "[download] refused a download of %s\n", uri != nullptr ? uri : "(none)");
    webkit_download_cancel(download);
    return;
  }
  auto active = std::make_unique<Active>();
  active->download = ObjectPtr<WebKitDownload>::add_ref(download);
  active->url = uri;
  active->decide = SignalConnection(download, "decide-destination", G_CALLBACK(on_decide_destination), self);
  active->failed = SignalConnection(download, "failed", G_CALLBACK(on_failed), self);
  active->finished = SignalConnection(download, "finished", G_CALLBACK(on_finished), self);
  guard->active_.push_back(std::move(active));
}

gboolean DownloadGuard::on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer self) {
  auto* guard = static_cast<DownloadGuard*>(self);
  Active* active = guard->find(download);
  if (active == nullptr) {
    webkit_download_cancel(download);
    return TRUE;
  }
  const auto folder = download_folder();
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  auto file = plugins::download::create_unique_file(folder, suggested != nullptr ? suggested : "");
  if (!file) {
    active->failure = file.error().message;
    webkit_download_cancel(download);
    return TRUE;
  }
  active->file = *file;
  const CharPtr uri(g_filename_to_uri(active->file.c_str(), nullptr, nullptr));
  // The file was made empty, exclusively, a moment ago: it is ours to fill.
  webkit_download_set_allow_overwrite(download, TRUE);
  webkit_download_set_destination(download, uri.get());
  return TRUE;
}

void DownloadGuard::on_failed(WebKitDownload* download, GError* error, gpointer self) {
  Active* active = static_cast<DownloadGuard*>(self)->find(download);
  if (active != nullptr && active->failure.empty()) active->failure = error != nullptr ? error->message : "failed";
}

void DownloadGuard::on_finished(WebKitDownload* download, gpointer self) {
  static_cast<DownloadGuard*>(self)->end(download);
}

DownloadGuard::Active* DownloadGuard::find(WebKitDownload* download) {
  for (auto& active : active_) {
    if (active->download.get() == download) return active.get();
  }
  return nullptr;
}

// "finished" comes last, after a failure too.
void DownloadGuard::end(WebKitDownload* download) {
  const auto found = std::find_if(active_.begin(), active_.end(),
                                  [download](const auto& active) { return active->download.get() == download; });
  if (found == active_.end()) return;
  std::unique_ptr<Active> active = std::move(*found);
  active_.erase(found);
  if (active->failure.empty() && !active->file.empty()) {
    ledger_.ended(active->url, active->file.string());
    return;
  }
  if (!active->file.empty()) {
    std::error_code ignored;
    std::filesystem::remove(active->file, ignored);
  }
  std::fprintf(stderr, "[download] %s not saved: %s\n", active->url.c_str(), active->failure.c_str());
  ledger_.ended(active->url, Error{active->failure.empty() ? "not saved" : active->failure});
}

}  // namespace quillet::gtk
