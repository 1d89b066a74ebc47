// The HTTP side: who may talk to the workbench, the page's files, and the JSON API. Every change
// is a POST of JSON; the page learns of changes through Server-Sent Events.
#include <httplib.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <variant>

#include "assets.h"
#include "event_streams.h"
#include "gestures.h"
#include "security.h"
#include "session.h"
#include "tiles.h"
#include "workbench/workbench.h"
#include "worker_pool.h"

namespace workbench {
namespace {

using nlohmann::json;

constexpr std::size_t kMaxBodyBytes = 64 * 1024;
constexpr auto kKeepAlive = std::chrono::seconds(10);
// Event streams hold a worker each while open; the rest of the workers answer the API. Workers
// start as the requests open at once need them, up to this many.
constexpr std::size_t kWorkers = 16;
constexpr std::size_t kMostStreams = 4;
constexpr const char* kPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' blob:; "
    "connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

std::string_view contentType(std::string_view path) {
  if (path.ends_with(".html")) return "text/html; charset=utf-8";
  if (path.ends_with(".css")) return "text/css; charset=utf-8";
  if (path.ends_with(".js")) return "text/javascript; charset=utf-8";
  if (path.ends_with(".svg")) return "image/svg+xml";
  return "application/octet-stream";
}

// Where the page's own files are served: "/" for index.html.
std::string servedAt(const Asset& asset) {
  return asset.path == "/index.html" ? "/" : std::string(asset.path);
}

bool isPageFile(std::string_view path) {
  for (const Asset& asset : assets()) {
    if (servedAt(asset) == path) return true;
  }
  return false;
}

void sendJson(httplib::Response& res, const json& body, int status = 200) {
  res.status = status;
  res.set_content(body.dump(), "application/json");
}

void refuse(httplib::Response& res, int status, const std::string& why) {
  sendJson(res, {{"error", why}}, status);
}

template <class T>
const Refused* refused(const OrRefused<T>& parsed) {
  return std::get_if<Refused>(&parsed);
}

}  // namespace

struct Workbench::Server {
  Server(const Options& options) : session(options.documents, options.plugIns) {
    http.set_payload_max_length(kMaxBodyBytes);
    http.set_keep_alive_timeout(1);
    // An answer goes out as its headers and then its body: on a connection kept alive, Nagle's
    // rule would hold the body back until the browser acknowledged the headers, which it may
    // delay by 40 ms.
    http.set_tcp_nodelay(true);
    // The server deletes the pool it is given.
    http.new_task_queue = [] { return std::make_unique<WorkerPool>(kWorkers).release(); };
    // The library would share the port with any other listener of this user (SO_REUSEPORT),
    // which could then take the page's requests and its token. Only quick restarts are allowed.
    http.set_socket_options([](socket_t sock) {
      int yes = 1;
      setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    port = options.port == 0 ? http.bind_to_any_port("127.0.0.1")
                             : (http.bind_to_port("127.0.0.1", options.port) ? options.port : -1);
    if (port <= 0) {
      throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(options.port));
    }
    http.set_pre_routing_handler(
        [this](const httplib::Request& req, httplib::Response& res) { return admit(req, res); });
    // Whatever a handler lets out still reaches the person as a message.
    http.set_exception_handler(
        [](const httplib::Request&, httplib::Response& res, std::exception_ptr thrown) {
          std::string why = "The workbench could not do that.";
          try {
            if (thrown) std::rethrow_exception(thrown);
          } catch (const std::exception& error) {
            why += std::string(" ") + error.what();
          } catch (...) {
          }
          refuse(res, 500, why);
        });
    routes();
  }

  // Refuses what may not reach the API. The page's own files are for anyone who names this
  // server as its host: they hold nothing secret. Everything else needs a tab's secret, except
  // the trade of the printed address's token for one.
  httplib::Server::HandlerResponse admit(const httplib::Request& req, httplib::Response& res) {
    using Handled = httplib::Server::HandlerResponse;
    res.set_header("Content-Security-Policy", kPolicy);
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Referrer-Policy", "no-referrer");
    res.set_header("Cache-Control", "no-store");
    if (!allowedHost(req.get_header_value("Host"), port)) {
      refuse(res, 403, "Unknown host.");
      return Handled::Handled;
    }
    if (req.method == "GET") {
      if (isPageFile(req.path)) return Handled::Unhandled;
    } else if (req.method == "POST") {
      // Only bodies of a declared, bounded length: a chunked body would be read without limit.
      if (req.has_header("Transfer-Encoding")) {
        refuse(res, 411, "Send the body with its length.");
        return Handled::Handled;
      }
      if (req.get_header_value<std::uint64_t>("Content-Length") > kMaxBodyBytes) {
        refuse(res, 413, "The request is too big.");
        return Handled::Handled;
      }
      if (!changeFromOwnPage(req.get_header_value("Origin"), req.get_header_value("Sec-Fetch-Site"),
                             port)) {
        refuse(res, 403, "Wrong origin.");
        return Handled::Handled;
      }
      if (!req.get_header_value("Content-Type").starts_with("application/json")) {
        refuse(res, 415, "Changes are sent as JSON.");
        return Handled::Handled;
      }
      if (req.path == "/api/session") return Handled::Unhandled;
    } else {
      refuse(res, 405, "Only GET and POST.");
      return Handled::Handled;
    }
    if (!credentials.admits(req.get_header_value(std::string(Credentials::kHeader).c_str()))) {
      refuse(res, 403, "Open the address quillmark printed.");
      return Handled::Handled;
    }
    return Handled::Unhandled;
  }

  // A POST handler that takes a JSON object (and the request, if it reads a header).
  template <class Handler>
  void post(const char* path, Handler handler) {
    http.Post(path, [handler](const httplib::Request& req, httplib::Response& res) {
      const json body = json::parse(req.body, nullptr, false);
      if (!body.is_object()) return refuse(res, 400, "The body is not a JSON object.");
      if constexpr (std::is_invocable_v<Handler, const json&, const httplib::Request&,
                                        httplib::Response&>) {
        handler(body, req, res);
      } else {
        handler(body, res);
      }
    });
  }

  void routes() {
    for (const Asset& asset : assets()) {
      http.Get(servedAt(asset), [asset](const httplib::Request&, httplib::Response& res) {
        res.set_content(asset.body.data(), asset.body.size(), std::string(contentType(asset.path)));
      });
    }
    post("/api/session", [this](const json& body, httplib::Response& res) {
      const auto token = body.find("token");
      const auto secret = token != body.end() && token->is_string()
                              ? credentials.exchange(token->get_ref<const std::string&>())
                              : std::nullopt;
      if (!secret) return refuse(res, 403, "Open the address quillmark printed.");
      sendJson(res, {{"secret", *secret}});
    });
    http.Get("/api/state", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(session.published().state, "application/json");
    });
    // Tiles of the page image published last, never drawn on request: only the page shown.
    http.Get("/api/tiles", [this](const httplib::Request& req, httplib::Response& res) {
      const OrRefused<TileRequest> asked = parseTileRequest(req.params);
      if (const auto* no = refused(asked)) return refuse(res, 400, no->why);
      const TileRequest& request = std::get<TileRequest>(asked);
      const auto tiles = session.publishedTiles();
      if (!tiles) return refuse(res, 404, "No page is shown.");
      if (const auto no = checkTileRequest(request, *tiles)) {
        return refuse(res, no->conflict ? 409 : 400, no->why);
      }
      res.set_content(packTiles(*tiles, request.tiles), "application/octet-stream");
    });
    http.Get("/api/download", [this](const httplib::Request&, httplib::Response& res) {
      try {
        auto [bytes, name] = session.download();
        res.set_header("Content-Disposition", attachment(name));
        res.set_content(std::move(bytes), "application/pdf");
      } catch (const std::invalid_argument& error) {
        refuse(res, 404, error.what());
      }
    });
    http.Get("/api/events", [this](const httplib::Request&, httplib::Response& res) {
      auto stream = std::make_shared<EventStreams::Stream>(streams.open());
      res.set_chunked_content_provider(
          "text/event-stream",
          [this, stream, seen = -1L](std::size_t, httplib::DataSink& sink) mutable {
            if (session.closed() || stream->ended()) return false;
            const Published now = session.published();
            if (now.version != seen) {
              seen = now.version;
              const std::string event = "data: " + now.state + "\n\n";
              if (!sink.write(event.data(), event.size())) return false;
            } else if (!sink.write(": still here\n\n", 14)) {
              return false;
            }
            session.waitForChange(seen, kKeepAlive, stream->ended());
            return true;
          });
    });

    post("/api/gesture", [this](const json& body, const httplib::Request& req,
                                httplib::Response& res) {
      const OrRefused<Gesture> gesture = parseGesture(body);
      if (const auto* no = refused(gesture)) return refuse(res, 400, no->why);
      // What the tab's canvas shows, if it says: the answer then carries the tiles it lacks.
      std::optional<ShownImage> shown;
      if (const auto said = req.get_header_value_count(kShownHeader); said > 1) {
        return refuse(res, 400, "What the page shows is said twice.");
      } else if (said == 1) {
        const OrRefused<ShownImage> parsed = parseShownImage(req.get_header_value(kShownHeader));
        if (const auto* no = refused(parsed)) return refuse(res, 400, no->why);
        shown = std::get<ShownImage>(parsed);
      }
      const auto error = session.gesture(std::get<Gesture>(gesture));
      const Published now = session.published();
      // The state goes in as serialised already.
      const std::string members =
          "\"error\":" + json(error.value_or("")).dump() + ",\"state\":" + now.state;
      if (shown && now.tiles) {
        const std::vector<int> lacking = tilesLacking(*shown, *now.tiles);
        return res.set_content(packTiles(*now.tiles, lacking, members), "application/octet-stream");
      }
      res.set_content("{" + members + "}", "application/json");
    });
    post("/api/cursor", [this](const json& body, httplib::Response& res) {
      const OrRefused<AVDevPoint> at = parseCursorQuery(body);
      if (const auto* no = refused(at)) return refuse(res, 400, no->why);
      sendJson(res, {{"cursor", session.cursorAt(std::get<AVDevPoint>(at))}});
    });
    post("/api/dialog", [this](const json& body, httplib::Response& res) {
      const OrRefused<long> id = parseId(body);
      if (const auto* no = refused(id)) return refuse(res, 400, no->why);
      const auto reply = body.find("reply");
      const auto refusal =
          session.answerDialog(std::get<long>(id), reply != body.end() ? *reply : json());
      if (refusal) return refuse(res, 400, *refusal);
      sendJson(res, {{"error", ""}});
    });
    post("/api/alert", [this](const json& body, httplib::Response& res) {
      const OrRefused<long> id = parseId(body);
      if (const auto* no = refused(id)) return refuse(res, 400, no->why);
      session.dismissAlert(std::get<long>(id));
      sendJson(res, {{"error", ""}});
    });
    post("/api/quit", [this](const json&, httplib::Response& res) {
      sendJson(res, {{"error", ""}});
      quitting = true;
    });
  }

  Session session;
  httplib::Server http;
  Credentials credentials;
  EventStreams streams{kMostStreams, [this] { session.wake(); }};
  int port = 0;
  std::atomic<bool> quitting = false;
};

Workbench::Workbench(const Options& options) : server_(std::make_unique<Server>(options)) {}

Workbench::~Workbench() = default;

std::string Workbench::url() const {
  return "http://127.0.0.1:" + std::to_string(server_->port) +
         "/?token=" + server_->credentials.token();
}

void Workbench::run() {
  // Quit is answered first, then the server stops: a watcher ends the listening loop.
  std::thread watcher([this] {
    while (!server_->quitting && !server_->session.closed()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    server_->session.close();
    server_->http.stop();
  });
  server_->http.listen_after_bind();
  server_->session.close();
  watcher.join();
}

void Workbench::stop() { server_->session.close(); }

}  // namespace workbench
