#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge/channel.hpp"
#include "bridge/message.hpp"
#include "bridge/router.hpp"
#include "bridge/run_key.hpp"
#include "bridge/scripts.hpp"

namespace quillet::bridge {
namespace {

using nlohmann::json;

TEST(RunKey, IsFreshEveryRunAndComparedWhole) {
  const auto a = RunKey::generate();
  const auto b = RunKey::generate();
  EXPECT_NE(a.text(), b.text());
  EXPECT_EQ(a.text().size(), 43U);  // 32 bytes, base64url without padding
  EXPECT_TRUE(a.matches(a.text()));
  EXPECT_FALSE(a.matches(b.text()));
  EXPECT_FALSE(a.matches(a.text().substr(0, 42)));
  EXPECT_FALSE(a.matches(a.text() + "x"));
  EXPECT_FALSE(a.matches(""));
}

struct MessageCase {
  const char* what;
  std::string text;  // "@KEY@" stands for the right key
  std::optional<std::string> error;
};

void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.what; }

class ParseMessageTest : public testing::TestWithParam<MessageCase> {};

TEST_P(ParseMessageTest, RefusesAnythingMalformedWithAMessage) {
  const auto key = RunKey::generate();
  std::string text = GetParam().text;
  if (const auto at = text.find("@KEY@"); at != std::string::npos) text.replace(at, 5, key.text());
  const auto parsed = parse_message(text, key);
  if (GetParam().error) {
    ASSERT_FALSE(parsed.ok());
    EXPECT_EQ(parsed.error().message, *GetParam().error);
  } else {
    ASSERT_TRUE(parsed.ok()) << parsed.error().message;
    EXPECT_EQ(parsed->command_key, "plugin:notification|notify");
    EXPECT_TRUE(parsed->args.is_object());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Messages, ParseMessageTest,
    testing::Values(
        MessageCase{"good", R"({"key":"@KEY@","cmd":"plugin:notification|notify","args":{"options":{}}})", {}},
        MessageCase{"no args", R"({"key":"@KEY@","cmd":"plugin:notification|notify"})", {}},
        MessageCase{"null args", R"({"key":"@KEY@","cmd":"plugin:notification|notify","args":null})", {}},
        MessageCase{"unknown members ignored", R"({"key":"@KEY@","cmd":"plugin:notification|notify","x":[1]})", {}},
        MessageCase{"not JSON", "notify please", "bridge message refused"},
        MessageCase{"empty", "", "bridge message refused"},
        MessageCase{"array", "[]", "bridge message refused"},
        MessageCase{"no key", R"({"cmd":"plugin:notification|notify"})", "bridge message refused"},
        MessageCase{"wrong key", R"({"key":"AAAA","cmd":"plugin:notification|notify"})", "bridge message refused"},
        MessageCase{"key of wrong type", R"({"key":42,"cmd":"plugin:notification|notify"})", "bridge message refused"},
        // The key is checked before anything else, so a keyless bad command says nothing more.
        MessageCase{"no key and no command", R"({"args":1})", "bridge message refused"},
        MessageCase{"no command", R"({"key":"@KEY@"})", "bridge message has no command"},
        MessageCase{"command not text", R"({"key":"@KEY@","cmd":["x"]})", "bridge message has no command"},
        MessageCase{"args not an object", R"({"key":"@KEY@","cmd":"plugin:notification|notify","args":[1]})",
                    "arguments of plugin:notification|notify must be an object"},
        MessageCase{"huge", std::string(max_message_bytes + 1, ' '), "bridge message too large"}));

// Handlers record what ran; refused calls must leave no trace.
class RouterTest : public testing::Test {
 protected:
  RouterTest() : router_(CapabilityTable::app()) {
    router_.add("notification", "notify", [this](const json& args, Reply reply) {
      ran_.push_back("notify");
      reply(json(args.at("options").at("title").get<std::string>()));
    });
  }

  CommandResult call(const std::string& key, json args, OriginKind origin = OriginKind::local) {
    std::optional<CommandResult> result;
    router_.invoke({key, std::move(args)}, {"main", origin}, [&](CommandResult r) { result.emplace(std::move(r)); });
    EXPECT_TRUE(result.has_value()) << "no reply for " << key;
    return result.value_or(Error{"no reply"});
  }

  Router router_;
  std::vector<std::string> ran_;
};

TEST_F(RouterTest, RunsGrantedCommandsAndReturnsTheirResult) {
  const auto result = call("plugin:notification|notify", {{"options", {{"title", "Quillet"}}}});
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result.value(), "Quillet");
  EXPECT_EQ(ran_, std::vector<std::string>{"notify"});
}

TEST_F(RouterTest, RefusedCallsRunNothing) {
  EXPECT_EQ(call("plugin:notification|notify", {{"options", {{"title", "x"}}}}, OriginKind::remote).error().message,
            "Command plugin:notification|notify not allowed by ACL");
  EXPECT_EQ(call("plugin:nope|x", json::object()).error().message, "plugin nope not found");
  EXPECT_TRUE(ran_.empty());
}

TEST_F(RouterTest, GrantedCommandWithoutHandlerIsNotFound) {
  EXPECT_EQ(call("plugin:process|exit", json::object()).error().message, "Command exit not found");
}

TEST_F(RouterTest, ArgumentsOfTheWrongShapeFailThatCallOnly) {
  const auto result = call("plugin:notification|notify", {{"options", 3}});
  ASSERT_FALSE(result.ok());
  EXPECT_NE(result.error().message.find("invalid arguments for plugin:notification|notify"), std::string::npos);
  EXPECT_TRUE(call("plugin:notification|notify", {{"options", {{"title", "again"}}}}).ok());
}

TEST(Channel, WriterNumbersMessagesAndEndsAfterTheLast) {
  auto writer = ChannelWriter::from_argument(json{{"__channel__", 7}});
  ASSERT_TRUE(writer.has_value());
  EXPECT_EQ(writer->message("a"), (json{{"id", 7}, {"index", 0}, {"message", "a"}}));
  EXPECT_EQ(writer->message("b"), (json{{"id", 7}, {"index", 1}, {"message", "b"}}));
  EXPECT_EQ(writer->end(), (json{{"id", 7}, {"index", 2}, {"end", true}}));
  for (const json& not_a_channel : {json(7), json::object(), json{{"__channel__", "7"}}, json{{"__channel__", -1}}}) {
    EXPECT_FALSE(ChannelWriter::from_argument(not_a_channel).has_value()) << not_a_channel;
  }
}

TEST(Scripts, BridgeWorldScriptCarriesThisRunsKeyOnly) {
  const auto key = RunKey::generate();
  const std::string script = bridge_world_script(key);
  EXPECT_NE(script.find('"' + key.text() + '"'), std::string::npos);
  EXPECT_EQ(script.find("@KEY@"), std::string::npos);
  EXPECT_EQ(page_world_script().find(key.text()), std::string::npos);
}

}  // namespace
}  // namespace quillet::bridge
