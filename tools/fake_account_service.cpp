#include "fake_account_service.h"

#include "account/body_print.h"
#include "base/base64.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <deque>
#include <mutex>
#include <set>
#include <thread>

namespace brindlet::fake_account {

namespace {

using nlohmann::json;

constexpr std::array kKinds{"settings", "triggers", "searches", "market"};

bool same_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string form_decode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

std::string form_encode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '.' || c == '*') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// The pairs of a query or form body, in their order, decoded.
std::vector<std::pair<std::string, std::string>> form_pairs(std::string_view text) {
  std::vector<std::pair<std::string, std::string>> pairs;
  while (!text.empty()) {
    auto amp = text.find('&');
    std::string_view item = text.substr(0, amp);
    text = amp == std::string_view::npos ? std::string_view{} : text.substr(amp + 1);
    if (item.empty()) continue;
    auto eq = item.find('=');
    if (eq == std::string_view::npos) {
      pairs.emplace_back(form_decode(item), "");
    } else {
      pairs.emplace_back(form_decode(item.substr(0, eq)), form_decode(item.substr(eq + 1)));
    }
  }
  return pairs;
}

std::optional<std::string> pair_value(const std::vector<std::pair<std::string, std::string>>& pairs,
                                      std::string_view key) {
  for (const auto& [k, v] : pairs) {
    if (k == key) return v;
  }
  return std::nullopt;
}

std::string b64url(std::string_view text) {
  return base64url_encode(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

bool is_base64url_43(std::string_view text) {
  return text.size() == 43 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
         });
}

std::int64_t now_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string two(unsigned value) {
  char out[3];
  std::snprintf(out, sizeof out, "%02u", value % 100);
  return out;
}

std::string answer_text(std::string_view status, const json& value) {
  json out{{"status", status}};
  if (status == "success") {
    out["value"] = value;
  } else {
    out["errorData"] = value;
  }
  return out.dump();
}

std::string success(const json& value) { return answer_text("success", value); }
std::string error(std::string_view code) { return answer_text("error", code); }

}  // namespace

std::optional<std::string> LoggedRequest::header(std::string_view name) const {
  for (const auto& [k, v] : headers) {
    if (same_ignoring_case(k, name)) return v;
  }
  return std::nullopt;
}

std::string http_date_text(DateForm form, std::int64_t seconds) {
  using namespace std::chrono;
  static constexpr std::array kDays{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr std::array kLongDays{"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  static constexpr std::array kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  sys_seconds at{std::chrono::seconds{seconds}};
  sys_days day = floor<days>(at);
  year_month_day date{day};
  weekday wd{day};
  auto in_day = at - day;
  auto h = static_cast<unsigned>(duration_cast<hours>(in_day).count());
  auto m = static_cast<unsigned>(duration_cast<minutes>(in_day).count() % 60);
  auto s = static_cast<unsigned>(in_day.count() % 60);
  std::string clock = two(h) + ":" + two(m) + ":" + two(s);
  std::string month = kMonths[static_cast<unsigned>(date.month()) - 1];
  int y = static_cast<int>(date.year());
  unsigned d = static_cast<unsigned>(date.day());
  switch (form) {
    case DateForm::none:
      return "";
    case DateForm::fixdate:
      return std::string(kDays[wd.c_encoding()]) + ", " + two(d) + " " + month + " " + std::to_string(y) + " " + clock +
             " GMT";
    case DateForm::rfc850:
      return std::string(kLongDays[wd.c_encoding()]) + ", " + two(d) + "-" + month + "-" +
             two(static_cast<unsigned>(y % 100)) + " " + clock + " GMT";
    case DateForm::asctime: {
      std::string day_text = d < 10 ? " " + std::to_string(d) : std::to_string(d);
      return std::string(kDays[wd.c_encoding()]) + " " + month + " " + day_text + " " + clock + " " + std::to_string(y);
    }
  }
  return "";
}

struct FakeAccountService::State {
  mutable std::mutex lock;
  std::string client_id;
  std::string base;

  IdClaims claims;
  std::string authorize_error;
  bool rotate = false;
  bool refuse_refresh = false;
  std::optional<std::string> userinfo;

  struct Grant {
    std::string redirect_uri;
    std::string client_id;
    std::string challenge;
    std::string nonce;
  };
  std::map<std::string, Grant> grants;  // code -> what the authorization asked for
  std::vector<std::string> codes;
  std::set<std::string> refresh_tokens;
  std::vector<std::string> revoked;
  std::set<std::string> access_tokens;
  std::string id_token;  // the one the functions accept; empty: none
  std::string id_subject;
  std::uint64_t issued = 0;

  std::map<std::string, std::map<std::string, Synced>> data;  // account -> kind -> data
  std::size_t text_limit = 10000;
  std::size_t question_limit = 5;
  std::size_t report_limit = 100;
  std::map<std::string, std::size_t> asked;  // account -> questions accepted
  std::vector<Received> questions;
  std::vector<Received> reports;

  enum class DateMode { offset, at, text };
  DateMode date_mode = DateMode::offset;
  DateForm date_form = DateForm::fixdate;
  std::int64_t date_value = 0;
  std::string date_text;

  std::map<std::string, std::deque<ForcedReply>> forced;
  std::vector<LoggedRequest> log;

  httplib::Server server;
  int port = 0;
  std::thread thread;

  std::string next(std::string_view prefix) { return std::string(prefix) + std::to_string(++issued); }

  std::string make_id_token(const std::string& nonce) {
    std::vector<std::pair<std::string, std::string>> members;
    auto put = [&](const std::string& name, std::optional<json> value) {
      auto raw = claims.raw.find(name);
      if (raw != claims.raw.end()) {
        members.emplace_back(name, raw->second);
      } else if (value) {
        members.emplace_back(name, value->dump());
      }
    };
    auto text = [](const std::optional<std::string>& v) { return v ? std::optional<json>(*v) : std::nullopt; };
    put("iss", text(claims.iss));
    put("sub", text(claims.sub));
    put("aud", text(claims.aud));
    std::optional<json> exp;
    if (claims.exp) exp = *claims.exp == 0 ? static_cast<std::uint64_t>(now_seconds() + 3600) : *claims.exp;
    put("exp", exp);
    put("nonce", claims.nonce && !nonce.empty() ? std::optional<json>(nonce) : std::nullopt);
    put("name", text(claims.name));
    put("email", text(claims.email));
    for (const auto& member : claims.raw) {
      const std::string& name = member.first;
      if (std::none_of(members.begin(), members.end(), [&](const auto& m) { return m.first == name; })) {
        members.emplace_back(name, member.second);
      }
    }
    std::string payload = "{";
    for (const auto& [name, value] : members) {
      if (payload.size() > 1) payload += ",";
      payload += json(name).dump() + ":" + value;
    }
    payload += "}";
    std::string token = b64url(R"({"alg":"none","typ":"JWT"})") + "." + b64url(payload) + "." + next("sig");
    id_token = token;
    id_subject = claims.sub.value_or("");
    return token;
  }

  std::string date_header() const {
    switch (date_mode) {
      case DateMode::offset:
        return http_date_text(date_form, now_seconds() + date_value);
      case DateMode::at:
        return http_date_text(date_form, date_value);
      case DateMode::text:
        return date_text;
    }
    return "";
  }

  std::optional<ForcedReply> take_forced(const std::string& key) {
    auto found = forced.find(key);
    if (found == forced.end() || found->second.empty()) return std::nullopt;
    ForcedReply reply = std::move(found->second.front());
    found->second.pop_front();
    return reply;
  }

  void log_request(const httplib::Request& req, const httplib::Response& res, std::string function) {
    LoggedRequest entry;
    entry.method = req.method;
    entry.path = req.path;
    entry.target = req.target;
    for (const auto& [k, v] : req.headers) entry.headers.emplace_back(k, v);
    entry.body = req.body;
    entry.status = res.status;
    entry.function = std::move(function);
    log.push_back(std::move(entry));
  }

  static void put_json(httplib::Response& res, int status, const std::string& body) {
    res.status = status;
    res.set_content(body, "application/json");
  }

  void apply(httplib::Response& res, const ForcedReply& reply) {
    res.status = reply.status;
    res.set_content(reply.body, "application/json");
    for (const auto& [name, value] : reply.headers) {
      res.headers.erase(name);
      res.set_header(name, value);
    }
  }

  // Runs one request under the lock: the Date header, a forced answer or
  // the usual one, and the log entry.
  template <typename Answer>
  void serve(const httplib::Request& req, httplib::Response& res, const std::string& function, Answer answer) {
    std::lock_guard guard(lock);
    std::string date = date_header();
    if (!date.empty()) res.set_header("Date", date);
    std::optional<ForcedReply> reply;
    if (!function.empty()) reply = take_forced(function);
    if (!reply) reply = take_forced(req.path);
    if (reply) {
      apply(res, *reply);
    } else {
      answer();
    }
    log_request(req, res, function);
  }

  void authorize(const httplib::Request& req, httplib::Response& res) {
    auto question = req.target.find('?');
    auto pairs = form_pairs(question == std::string::npos ? std::string_view{}
                                                          : std::string_view(req.target).substr(question + 1));
    static constexpr std::array kKeys{"response_type", "client_id", "redirect_uri",   "scope",
                                      "state",         "nonce",     "code_challenge", "code_challenge_method"};
    auto refuse = [&](const std::string& why) {
      res.status = 400;
      res.set_content("authorize refused: " + why, "text/plain");
    };
    if (pairs.size() != kKeys.size()) return refuse("expected 8 pairs, got " + std::to_string(pairs.size()));
    for (std::size_t i = 0; i < kKeys.size(); ++i) {
      if (pairs[i].first != kKeys[i]) return refuse("pair " + std::to_string(i + 1) + " is " + pairs[i].first);
    }
    const std::string& redirect = pairs[2].second;
    if (pairs[0].second != "code") return refuse("response_type");
    if (pairs[1].second != client_id) return refuse("client_id");
    if (redirect.rfind("http://127.0.0.1:", 0) != 0 || redirect.size() < 10 ||
        redirect.substr(redirect.size() - 9) != "/callback") {
      return refuse("redirect_uri");
    }
    if (pairs[3].second != "openid profile email offline_access") return refuse("scope");
    if (!is_base64url_43(pairs[4].second)) return refuse("state");
    if (!is_base64url_43(pairs[5].second)) return refuse("nonce");
    if (!is_base64url_43(pairs[6].second)) return refuse("code_challenge");
    if (pairs[7].second != "S256") return refuse("code_challenge_method");
    std::string location = redirect + "?";
    if (authorize_error.empty()) {
      std::string code = next("code-");
      grants[code] = {redirect, pairs[1].second, pairs[6].second, pairs[5].second};
      codes.push_back(code);
      location += "code=" + form_encode(code);
    } else {
      location += "error=" + form_encode(authorize_error);
    }
    location += "&state=" + form_encode(pairs[4].second);
    res.status = 302;
    res.set_header("Location", location);
  }

  void token(const httplib::Request& req, httplib::Response& res) {
    auto pairs = form_pairs(req.body);
    auto value = [&](std::string_view key) { return pair_value(pairs, key); };
    auto refuse = [&](std::string_view code) { put_json(res, 400, json{{"error", code}}.dump()); };
    auto grant_type = value("grant_type");
    if (!grant_type) return refuse("invalid_request");
    if (*grant_type == "authorization_code") {
      auto code = value("code");
      auto found = code ? grants.find(*code) : grants.end();
      if (found == grants.end()) return refuse("invalid_grant");
      Grant grant = found->second;
      grants.erase(found);  // a code is taken once, right or wrong
      auto verifier = value("code_verifier");
      if (value("redirect_uri") != grant.redirect_uri || value("client_id") != grant.client_id || !verifier ||
          account::body_print(*verifier) != grant.challenge) {
        return refuse("invalid_grant");
      }
      std::string refresh = next("rt-");
      refresh_tokens.insert(refresh);
      std::string access = next("at-");
      access_tokens.insert(access);
      json out{{"access_token", access},
               {"token_type", "Bearer"},
               {"expires_in", 3600},
               {"refresh_token", refresh},
               {"id_token", make_id_token(grant.nonce)}};
      return put_json(res, 200, out.dump());
    }
    if (*grant_type == "refresh_token") {
      auto refresh = value("refresh_token");
      if (refuse_refresh || !refresh || !refresh_tokens.contains(*refresh) || value("client_id") != client_id) {
        return refuse("invalid_grant");
      }
      std::string access = next("at-");
      access_tokens.insert(access);
      json out{{"access_token", access}, {"token_type", "Bearer"}, {"expires_in", 3600}};
      if (rotate) {
        refresh_tokens.erase(*refresh);
        std::string renewed = next("rt-");
        refresh_tokens.insert(renewed);
        out["refresh_token"] = renewed;
      }
      out["id_token"] = make_id_token("");
      return put_json(res, 200, out.dump());
    }
    refuse("unsupported_grant_type");
  }

  void userinfo_answer(const httplib::Request& req, httplib::Response& res) {
    std::string auth = req.get_header_value("Authorization");
    if (auth.rfind("Bearer ", 0) != 0 || !access_tokens.contains(auth.substr(7))) {
      return put_json(res, 401, R"({"error":"invalid_token"})");
    }
    if (userinfo) return put_json(res, 200, *userinfo);
    json out = json::object();
    if (claims.sub) out["sub"] = *claims.sub;
    if (claims.name) out["name"] = *claims.name;
    if (claims.email) out["email"] = *claims.email;
    put_json(res, 200, out.dump());
  }

  void revoke(const httplib::Request& req, httplib::Response& res) {
    auto pairs = form_pairs(req.body);
    auto token = pair_value(pairs, "token");
    if (token) {
      refresh_tokens.erase(*token);
      revoked.push_back(*token);
    }
    put_json(res, 200, "{}");
  }

  // The envelope's function name, or empty when the body is no envelope.
  static std::string function_of(const std::string& body) {
    json envelope = json::parse(body, nullptr, false);
    if (!envelope.is_object()) return "";
    auto path = envelope.find("path");
    return path != envelope.end() && path->is_string() ? path->get<std::string>() : "";
  }

  void call(const std::string& entry, const httplib::Request& req, httplib::Response& res) {
    json envelope = json::parse(req.body, nullptr, false);
    if (!envelope.is_object() || envelope.size() != 3 || !envelope.contains("args") || !envelope["args"].is_object() ||
        envelope.value("format", json()) != "json" || !envelope.contains("path") || !envelope["path"].is_string()) {
      return put_json(res, 400, error("bad_request"));
    }
    std::string function = envelope["path"].get<std::string>();
    const json& args = envelope["args"];
    static const std::map<std::string, std::string> kEntries{{"support:ask", "mutation"},
                                                             {"sync:status", "query"},
                                                             {"sync:pull", "query"},
                                                             {"sync:push", "mutation"},
                                                             {"issues:report", "mutation"}};
    auto known = kEntries.find(function);
    if (known == kEntries.end() || known->second != entry) return put_json(res, 404, error("not_found"));
    if (function == "issues:report") return report(args, res);
    std::string auth = req.get_header_value("Authorization");
    if (id_token.empty() || auth != "Bearer " + id_token) return put_json(res, 401, error("signed_out"));
    const std::string& account = id_subject;
    if (function == "support:ask") return ask(account, args, res);
    if (function == "sync:status") {
      json rows = json::array();
      auto found = data.find(account);
      for (const char* kind : kKinds) {
        if (found == data.end()) break;
        auto item = found->second.find(kind);
        if (item == found->second.end()) continue;
        rows.push_back({{"kind", kind}, {"version", item->second.version}, {"changed", item->second.changed}});
      }
      return put_json(res, 200, success(json{{"synced", rows}}));
    }
    std::string kind = args.value("kind", json()).is_string() ? args["kind"].get<std::string>() : "";
    if (std::find(kKinds.begin(), kKinds.end(), kind) == kKinds.end()) {
      return put_json(res, 200, error("bad_kind"));
    }
    if (function == "sync:pull") {
      auto found = data.find(account);
      if (found == data.end() || !found->second.contains(kind)) return put_json(res, 200, success(nullptr));
      const Synced& item = found->second[kind];
      return put_json(res, 200, success(json{{"body", item.body}, {"version", item.version}}));
    }
    // sync:push
    if (!args.contains("base") || !args["base"].is_number() || !args.contains("body") || !args["body"].is_string() ||
        !args.contains("changed") || !args["changed"].is_number()) {
      return put_json(res, 200, error("bad_request"));
    }
    auto& kinds = data[account];
    auto found = kinds.find(kind);
    std::uint64_t version = found == kinds.end() ? 0 : found->second.version;
    if (args["base"].get<double>() != static_cast<double>(version)) {
      return put_json(res, 200, success(json{{"saved", false}, {"version", version}}));
    }
    Synced item{version + 1, args["body"].get<std::string>(),
                static_cast<std::uint64_t>(std::max(0.0, args["changed"].get<double>()))};
    kinds[kind] = item;
    put_json(res, 200, success(json{{"saved", true}, {"version", item.version}}));
  }

  std::optional<Received> received(const std::string& account, const json& args, httplib::Response& res) {
    if (!args.contains("app") || !args["app"].is_string() || !args.contains("text") || !args["text"].is_string()) {
      put_json(res, 200, error("bad_request"));
      return std::nullopt;
    }
    Received item{account, args["app"].get<std::string>(), args["text"].get<std::string>()};
    if (item.text.empty()) {
      put_json(res, 200, error("empty"));
      return std::nullopt;
    }
    if (item.text.size() > text_limit) {
      put_json(res, 200, error("too_big"));
      return std::nullopt;
    }
    return item;
  }

  void ask(const std::string& account, const json& args, httplib::Response& res) {
    auto item = received(account, args, res);
    if (!item) return;
    if (asked[account] >= question_limit) return put_json(res, 200, error("too_many"));
    ++asked[account];
    questions.push_back(std::move(*item));
    put_json(res, 200, success(nullptr));
  }

  void report(const json& args, httplib::Response& res) {
    auto item = received("", args, res);
    if (!item) return;
    if (reports.size() >= report_limit) return put_json(res, 200, error("too_many"));
    reports.push_back(std::move(*item));
    put_json(res, 200, success(nullptr));
  }
};

FakeAccountService::FakeAccountService(std::string client_id) : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.client_id = std::move(client_id);
  auto plain = [&s](auto method) {
    return [&s, method](const httplib::Request& req, httplib::Response& res) {
      s.serve(req, res, "", [&] { (s.*method)(req, res); });
    };
  };
  s.server.Get("/oauth/authorize", plain(&State::authorize));
  s.server.Post("/oauth/token", plain(&State::token));
  s.server.Get("/oauth/userinfo", plain(&State::userinfo_answer));
  s.server.Post("/oauth/userinfo", plain(&State::userinfo_answer));
  s.server.Post("/oauth/token/revoke", plain(&State::revoke));
  for (std::string entry : {"query", "mutation"}) {
    s.server.Post("/api/" + entry, [&s, entry](const httplib::Request& req, httplib::Response& res) {
      s.serve(req, res, State::function_of(req.body), [&] { s.call(entry, req, res); });
    });
  }
  s.server.set_tcp_nodelay(true);
  s.port = s.server.bind_to_any_port("127.0.0.1");
  s.base = "http://127.0.0.1:" + std::to_string(s.port);
  s.claims.iss = s.base;
  s.claims.aud = s.client_id;
  s.thread = std::thread([&s] { s.server.listen_after_bind(); });
  while (!s.server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeAccountService::~FakeAccountService() {
  state_->server.stop();
  state_->thread.join();
}

std::string FakeAccountService::base() const { return state_->base; }
const std::string& FakeAccountService::client_id() const { return state_->client_id; }

void FakeAccountService::set_claims(IdClaims claims) {
  std::lock_guard guard(state_->lock);
  state_->claims = std::move(claims);
}

IdClaims FakeAccountService::claims() const {
  std::lock_guard guard(state_->lock);
  return state_->claims;
}

void FakeAccountService::set_authorize_error(std::string error) {
  std::lock_guard guard(state_->lock);
  state_->authorize_error = std::move(error);
}

void FakeAccountService::set_rotation(bool rotate) {
  std::lock_guard guard(state_->lock);
  state_->rotate = rotate;
}

void FakeAccountService::set_refuse_refresh(bool refuse) {
  std::lock_guard guard(state_->lock);
  state_->refuse_refresh = refuse;
}

void FakeAccountService::set_userinfo(std::string body) {
  std::lock_guard guard(state_->lock);
  state_->userinfo = std::move(body);
}

void FakeAccountService::add_refresh_token(std::string token) {
  std::lock_guard guard(state_->lock);
  state_->refresh_tokens.insert(std::move(token));
}

bool FakeAccountService::refresh_token_known(std::string_view token) const {
  std::lock_guard guard(state_->lock);
  return state_->refresh_tokens.contains(std::string(token));
}

std::string FakeAccountService::issue_id_token() {
  std::lock_guard guard(state_->lock);
  return state_->make_id_token("");
}

void FakeAccountService::forget_id_token() {
  std::lock_guard guard(state_->lock);
  state_->id_token.clear();
}

std::vector<std::string> FakeAccountService::codes() const {
  std::lock_guard guard(state_->lock);
  return state_->codes;
}

std::vector<std::string> FakeAccountService::revoked() const {
  std::lock_guard guard(state_->lock);
  return state_->revoked;
}

void FakeAccountService::set_synced(const std::string& account, const std::string& kind, Synced data) {
  std::lock_guard guard(state_->lock);
  state_->data[account][kind] = std::move(data);
}

std::optional<Synced> FakeAccountService::synced(const std::string& account, const std::string& kind) const {
  std::lock_guard guard(state_->lock);
  auto found = state_->data.find(account);
  if (found == state_->data.end()) return std::nullopt;
  auto item = found->second.find(kind);
  if (item == found->second.end()) return std::nullopt;
  return item->second;
}

void FakeAccountService::set_text_limit(std::size_t bytes) {
  std::lock_guard guard(state_->lock);
  state_->text_limit = bytes;
}

void FakeAccountService::set_question_limit(std::size_t count) {
  std::lock_guard guard(state_->lock);
  state_->question_limit = count;
}

void FakeAccountService::set_report_limit(std::size_t count) {
  std::lock_guard guard(state_->lock);
  state_->report_limit = count;
}

std::vector<Received> FakeAccountService::questions() const {
  std::lock_guard guard(state_->lock);
  return state_->questions;
}

std::vector<Received> FakeAccountService::reports() const {
  std::lock_guard guard(state_->lock);
  return state_->reports;
}

void FakeAccountService::set_date(DateForm form, std::int64_t offset_seconds) {
  std::lock_guard guard(state_->lock);
  state_->date_mode = State::DateMode::offset;
  state_->date_form = form;
  state_->date_value = offset_seconds;
}

void FakeAccountService::set_date_at(DateForm form, std::int64_t seconds_since_1970) {
  std::lock_guard guard(state_->lock);
  state_->date_mode = State::DateMode::at;
  state_->date_form = form;
  state_->date_value = seconds_since_1970;
}

void FakeAccountService::set_date_text(std::string text) {
  std::lock_guard guard(state_->lock);
  state_->date_mode = State::DateMode::text;
  state_->date_text = std::move(text);
}

void FakeAccountService::force(const std::string& path_or_function, std::vector<ForcedReply> replies) {
  std::lock_guard guard(state_->lock);
  auto& queue = state_->forced[path_or_function];
  for (auto& reply : replies) queue.push_back(std::move(reply));
}

std::vector<LoggedRequest> FakeAccountService::requests() const {
  std::lock_guard guard(state_->lock);
  return state_->log;
}

std::vector<LoggedRequest> FakeAccountService::requests(std::string_view path_or_function) const {
  std::vector<LoggedRequest> out;
  for (auto& request : requests()) {
    if (request.path == path_or_function || request.function == path_or_function) out.push_back(std::move(request));
  }
  return out;
}

void FakeAccountService::clear_requests() {
  std::lock_guard guard(state_->lock);
  state_->log.clear();
}

}  // namespace brindlet::fake_account
