#include "plugins/download/download_plugin.hpp"

#include <algorithm>

namespace quillet::plugins::download {
namespace {

constexpr std::size_t max_unclaimed = 16;

Result<std::string> url_of(const nlohmann::json& args) {
  const auto url = args.find("url");
  if (url == args.end() || !url->is_string() || url->get_ref<const std::string&>().empty()) {
    return Error{"a download address (url) is needed"};
  }
  return url->get<std::string>();
}

}  // namespace

void DownloadLedger::expect(const std::string& url) {
  if (entries_.contains(url)) return;
  entries_.emplace(url, Entry{});
  delay_(start_wait_ms, [this, url] { give_up(url); });
}

bool DownloadLedger::claim(const std::string& url) {
  const auto found = entries_.find(url);
  if (found == entries_.end() || found->second.started) return false;
  found->second.started = true;
  return true;
}

void DownloadLedger::ended(const std::string& url, Outcome outcome) {
  const auto found = entries_.find(url);
  if (found == entries_.end() || !found->second.started || found->second.outcome) return;
  finish(url, std::move(outcome));
}

void DownloadLedger::wait(const std::string& url, Waiter waiter) {
  const auto found = entries_.find(url);
  if (found == entries_.end()) {
    waiter(Error{"no download was announced from this address"});
    return;
  }
  if (!found->second.outcome) {
    found->second.waiters.push_back(std::move(waiter));
    return;
  }
  auto outcome = std::move(*found->second.outcome);
  entries_.erase(found);
  std::erase(unclaimed_, url);
  waiter(std::move(outcome));
}

void DownloadLedger::give_up(const std::string& url) {
  const auto found = entries_.find(url);
  if (found != entries_.end() && !found->second.started) finish(url, Error{"the download did not start"});
}

void DownloadLedger::finish(const std::string& url, Outcome outcome) {
  auto& entry = entries_.at(url);
  if (entry.waiters.empty()) {
    entry.outcome = std::move(outcome);
    entry.started = true;
    unclaimed_.push_back(url);
    while (unclaimed_.size() > max_unclaimed) {
      entries_.erase(unclaimed_.front());
      unclaimed_.pop_front();
    }
    return;
  }
  auto waiters = std::move(entry.waiters);
  entries_.erase(url);
  for (auto& waiter : waiters) waiter(outcome);
}

void register_download_plugin(bridge::Router& router, DownloadLedger& ledger) {
  router.add("download", "expect", [&ledger](const nlohmann::json& args, bridge::Reply reply) {
    const auto url = url_of(args);
    if (!url) {
      reply(url.error());
      return;
    }
    ledger.expect(*url);
    reply(nlohmann::json(nullptr));
  });
  router.add("download", "saved_path", [&ledger](const nlohmann::json& args, bridge::Reply reply) {
    const auto url = url_of(args);
    if (!url) {
      reply(url.error());
      return;
    }
    ledger.wait(*url, [reply = std::move(reply)](DownloadLedger::Outcome outcome) {
      if (outcome) {
        reply(nlohmann::json{{"path", *outcome}});
      } else {
        reply(outcome.error());
      }
    });
  });
}

}  // namespace quillet::plugins::download
