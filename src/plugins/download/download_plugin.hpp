#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/result.hpp"
#include "bridge/router.hpp"

namespace quillet::plugins::download {

// Runs `run` once after `ms` milliseconds on the UI thread.
using Delay = std::function<void(unsigned ms, std::function<void()> run)>;

// The downloads the app's page announced, by the address they are fetched from (the page's blob
// URL): a download is saved only when the page announced its address first, through the
// bridge, which only the app's own top-level page has. The page then asks where it went.
class DownloadLedger {
 public:
  // The saved file's full path, or why nothing was saved.
  using Outcome = Result<std::string>;
  using Waiter = std::function<void(Outcome)>;

  // How long an announced download may take to start.
  static constexpr unsigned start_wait_ms = 15000;

  explicit DownloadLedger(Delay delay) : delay_(std::move(delay)) {}

  // The page is about to download from `url`.
  void expect(const std::string& url);
  // A download from `url` starts: true, once, when the page announced it.
  bool claim(const std::string& url);
  void ended(const std::string& url, Outcome outcome);
  // Calls `waiter` once the download from `url` has ended (at once when it has, or when the
  // address was never announced).
  void wait(const std::string& url, Waiter waiter);

 private:
  struct Entry {
    bool started = false;
    std::optional<Outcome> outcome;
    std::vector<Waiter> waiters;
  };
  void give_up(const std::string& url);
  void finish(const std::string& url, Outcome outcome);

  Delay delay_;
  std::unordered_map<std::string, Entry> entries_;
  // Ended downloads nobody asked about yet, oldest first; only the last few are kept.
  std::deque<std::string> unclaimed_;
};

// "plugin:download|expect" and "plugin:download|saved_path", each with {"url"}: announce the
// page's next download, then learn the full path it was saved to ({"path"}).
void register_download_plugin(bridge::Router& router, DownloadLedger& ledger);

}  // namespace quillet::plugins::download
