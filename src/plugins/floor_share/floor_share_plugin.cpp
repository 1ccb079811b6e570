#include "plugins/floor_share/floor_share_plugin.hpp"

#include "plugins/floor_share/floor_snapshot.hpp"

namespace quillet::plugins::floor_share {

void FloorShare::start(bridge::Reply reply) {
  requests_.push_back({Change::start, std::move(reply)});
  run_next();
}

void FloorShare::stop(bridge::Reply reply) {
  requests_.push_back({Change::stop, std::move(reply)});
  run_next();
}

void FloorShare::run_next() {
  while (!busy_ && !requests_.empty()) {
    const bool sharing = port_.has_value();
    if ((requests_.front().change == Change::start) == sharing) {
      // Already in the asked-for state: a second start keeps the session and its token.
      auto request = std::move(requests_.front());
      requests_.pop_front();
      request.reply(status());
      continue;
    }
    busy_ = true;
    if (sharing) {
      port_.reset();
      server_.stop([this] { stopped(); });
    } else {
      token_ = ShareToken::generate();
      server_.start(*token_, [this](Result<int> port) { started(std::move(port)); });
    }
  }
}

void FloorShare::started(Result<int> port) {
  busy_ = false;
  auto request = std::move(requests_.front());
  requests_.pop_front();
  if (port) {
    port_ = *port;
    request.reply(status());
  } else {
    token_.reset();
    request.reply(Error{"フロア共有を開始できませんでした（ネットワークのポートを開けません: " + port.error().message + "）"});
  }
  run_next();
}

void FloorShare::stopped() {
  busy_ = false;
  token_.reset();
  auto request = std::move(requests_.front());
  requests_.pop_front();
  request.reply(status());
  run_next();
}

nlohmann::json FloorShare::status() const {
  if (!port_ || !token_) {
    return {{"sharing", false}, {"port", nullptr}, {"token", nullptr}, {"addresses", nlohmann::json::array()},
            {"clients", 0}};
  }
  return {{"sharing", true}, {"port", *port_}, {"token", token_->text()}, {"addresses", addresses_()},
          {"clients", server_.live_clients()}};
}

Status FloorShare::publish(const nlohmann::json& snapshot) {
  auto text = snapshot_text(snapshot);
  if (!text) return text.error();
  if (port_) server_.publish(std::move(*text));
  return ok_status();
}

void register_floor_share_plugin(bridge::Router& router, FloorShare& share) {
  router.add("floor-share", "start", [&share](const nlohmann::json&, bridge::Reply reply) { share.start(std::move(reply)); });
  router.add("floor-share", "stop", [&share](const nlohmann::json&, bridge::Reply reply) { share.stop(std::move(reply)); });
  router.add("floor-share", "status", [&share](const nlohmann::json&, bridge::Reply reply) { reply(share.status()); });
  router.add("floor-share", "publish", [&share](const nlohmann::json& args, bridge::Reply reply) {
    if (!args.is_object() || !args.contains("snapshot")) {
      reply(Error{"publish takes {\"snapshot\": {...}}"});
      return;
    }
    if (auto published = share.publish(args.at("snapshot")); !published) {
      reply(published.error());
      return;
    }
    reply(nlohmann::json(nullptr));
  });
}

}  // namespace quillet::plugins::floor_share
