#include "plugins/floor_share/connection_table.hpp"

#include <algorithm>

namespace quillet::plugins::floor_share {

ConnectionTable::Entry* ConnectionTable::find(ConnectionId id) {
  const auto it = entries_.find(id);
  return it == entries_.end() ? nullptr : &it->second;
}

void ConnectionTable::leave_live(Entry& entry) {
  if (entry.phase == Phase::live) --live_;
  entry.backlog = 0;
}

ConnectionTable::Admission ConnectionTable::admit(ConnectionId id, TimePoint now) {
  Admission admission;
  if (entries_.size() >= limits_.max_connections) {
    auto oldest = entries_.end();
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->second.phase != Phase::awaiting_request) continue;
      if (oldest == entries_.end() || it->second.since < oldest->second.since) oldest = it;
    }
    if (oldest == entries_.end()) return admission;
    admission.evicted = oldest->first;
    entries_.erase(oldest);
  }
  entries_.insert_or_assign(id, Entry{Phase::awaiting_request, now, 0});
  admission.admitted = true;
  return admission;
}

void ConnectionTable::await_request(ConnectionId id, TimePoint now) {
  if (auto* entry = find(id)) {
    leave_live(*entry);
    *entry = Entry{Phase::awaiting_request, now, 0};
  }
}

void ConnectionTable::respond(ConnectionId id, TimePoint now) {
  if (auto* entry = find(id)) {
    leave_live(*entry);
    *entry = Entry{Phase::responding, now, 0};
  }
}

bool ConnectionTable::open_live(ConnectionId id, TimePoint now) {
  auto* entry = find(id);
  if (entry == nullptr) return false;
  if (entry->phase == Phase::live) return true;
  if (live_ >= limits_.max_live) return false;
  *entry = Entry{Phase::live, now, 0};
  ++live_;
  return true;
}

bool ConnectionTable::queue(ConnectionId id, std::size_t bytes, TimePoint now) {
  auto* entry = find(id);
  if (entry == nullptr || entry->phase != Phase::live) return false;
  if (entry->backlog + bytes > limits_.max_queued_bytes) return false;
  if (entry->backlog == 0) entry->since = now;
  entry->backlog += bytes;
  return true;
}

void ConnectionTable::wrote(ConnectionId id, std::size_t bytes, TimePoint now) {
  auto* entry = find(id);
  if (entry == nullptr || bytes == 0) return;
  entry->since = now;
  if (entry->phase == Phase::live) entry->backlog -= std::min(bytes, entry->backlog);
}

void ConnectionTable::remove(ConnectionId id) {
  if (auto* entry = find(id)) {
    leave_live(*entry);
    entries_.erase(id);
  }
}

std::vector<ConnectionId> ConnectionTable::overdue(TimePoint now) const {
  std::vector<ConnectionId> late;
  for (const auto& [id, entry] : entries_) {
    const auto waited = now - entry.since;
    switch (entry.phase) {
      case Phase::awaiting_request:
        if (waited >= limits_.request_timeout) late.push_back(id);
        break;
      case Phase::responding:
        if (waited >= limits_.stall_timeout) late.push_back(id);
        break;
      case Phase::live:
        if (entry.backlog > 0 && waited >= limits_.stall_timeout) late.push_back(id);
        break;
    }
  }
  return late;
}

bool ConnectionTable::is_live(ConnectionId id) const {
  const auto it = entries_.find(id);
  return it != entries_.end() && it->second.phase == Phase::live;
}

}  // namespace quillet::plugins::floor_share
