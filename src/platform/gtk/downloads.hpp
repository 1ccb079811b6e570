#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <string>

#include "platform/gtk/glib_ptr.hpp"
#include "plugins/download/download_plugin.hpp"

namespace quillet::gtk {

// Where downloads go: the user's download folder (XDG), else the home folder.
std::filesystem::path download_folder();

// One-shot main-loop timers owned by this object: those not yet run are removed with it.
class Delays {
 public:
  Delays() = default;
  Delays(const Delays&) = delete;
  Delays& operator=(const Delays&) = delete;

  void after(unsigned ms, std::function<void()> run);

 private:
  struct Pending {
    Delays* owner;
    std::function<void()> run;
    SourceId source;
  };
  static gboolean on_timeout(gpointer pending);
  std::list<Pending> pending_;
};

// Lets the app's own page save files, and nothing else: a download is kept only when the app's
// top-level page announced it and made it from one of its own blob addresses; it is written to a
// new file in the download folder under the page's suggested name (never over an existing file)
// and its outcome goes to the ledger, where the page asks for it. Every other download is
// cancelled.
class DownloadGuard {
 public:
  DownloadGuard(WebKitWebContext* context, WebKitWebView* app_view, std::string app_origin,
                plugins::download::DownloadLedger& ledger);
  DownloadGuard(const DownloadGuard&) = delete;
  DownloadGuard& operator=(const DownloadGuard&) = delete;
  ~DownloadGuard();

 private:
  struct Active;
  static void on_started(WebKitWebContext* context, WebKitDownload* download, gpointer self);
  static gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer self);
  static void on_failed(WebKitDownload* download, GError* error, gpointer self);
  static void on_finished(WebKitDownload* download, gpointer self);

  bool from_app_page(WebKitDownload* download);
  Active* find(WebKitDownload* download);
  void end(WebKitDownload* download);

  WebKitWebView* app_view_;
  std::string blob_prefix_;
  std::string app_origin_;
  plugins::download::DownloadLedger& ledger_;
  std::list<std::unique_ptr<Active>> active_;
  SignalConnection started_;
};

}  // namespace quillet::gtk
