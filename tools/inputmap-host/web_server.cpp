/*
 * Serves a fixed list of files over HTTP and carries text messages over WebSockets, with the
 * network work done on one thread that runs the io_context. An accepted socket becomes a request
 * session, which reads one header and then either answers and closes, or, once host, origin and
 * handler agree, gives its socket to a socket session. Sends and closes from other threads are
 * posted to that thread, so the maps, lists and flags need no lock. Sessions live through the
 * shared pointers that their waiting handlers hold, and the thread ends when no such work is left.
 */
#include "web_server.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <deque>
#include <list>
#include <map>
#include <thread>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using Connection = WebServer::Connection;

// A request's header must arrive whole within this time, however slowly it
// trickles in, and be no longer than this.
constexpr auto kRequestTime = std::chrono::seconds(10);
constexpr size_t kMaxHeader = 8 * 1024;
// Requests still being read; beyond this the oldest is dropped, so that a
// flood of idle sockets cannot keep a new request from being read.
constexpr size_t kMaxPendingRequests = 512;
// A WebSocket peer silent this long is pinged at half of it and let go at
// the end.
constexpr auto kIdleTime = std::chrono::seconds(14);
// How long a closing handshake may take before the socket is closed anyway,
// and how long a failed accept waits before the next one.
constexpr auto kCloseTime = std::chrono::seconds(2);
constexpr auto kAcceptRetry = std::chrono::milliseconds(50);
// Messages waiting for a WebSocket peer to read them.
constexpr size_t kMaxOutgoing = 1024;

// The cast to unsigned char is needed: std::tolower is undefined for the negative values a plain
// char may hold.
std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Gives 0 to 15, or -1 for any other character; 'F' is lowered first and gives 'f' - 'a' + 10 =
// 15.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// The path of an origin-form target with its %XX escapes decoded; an encoded
// NUL ends it, as it ends a file name.
std::string decodedPath(beast::string_view target) {
    // The query is cut off before decoding, so that an encoded question mark (%3F) stays part of
    // the path.
    const size_t query = target.find('?');
    if (query != beast::string_view::npos) target = target.substr(0, query);
    std::string path;
    for (size_t i = 0; i < target.size(); ++i) {
        // Only a percent sign with two hex digits after it is an escape; otherwise it is kept as
        // written. For "%2F" high is 2 and low is 15, which gives 2 * 16 + 15 = 47, a slash, and i
        // then skips both digits.
        const int high = target[i] == '%' && i + 2 < target.size() ? hexDigit(target[i + 1]) : -1;
        const int low = high >= 0 ? hexDigit(target[i + 2]) : -1;
        if (low < 0) {
            path += target[i];
            continue;
        }
        const char c = static_cast<char>(high * 16 + low);
        if (c == '\0') break;
        path += c;
        i += 2;
    }
    return path;
}

// The query comes back with its escapes still in place; a target without one and a target ending
// in '?' both give an empty string.
std::string queryOf(beast::string_view target) {
    const size_t query = target.find('?');
    return query == beast::string_view::npos ? std::string() : std::string(target.substr(query + 1));
}

// Why a WebSocket ended, for the log.
std::string describe(const beast::error_code& ec) {
    if (ec == beast::error::timeout) return "no answer to pings";
    // Compares categories, not codes, so that any error of Beast's own WebSocket layer is told
    // apart from an error of the socket below.
    if (ec.category() == websocket::make_error_code(websocket::error::closed).category())
        return "a protocol error: " + ec.message();
    return ec.message();
}

class Server;

// A WebSocket from its handshake to its end.
class SocketSession : public std::enable_shared_from_this<SocketSession> {
public:
    SocketSession(tcp::socket socket, Server& server, Connection id, std::string peer)
        : ws_(std::move(socket)), timer_(ws_.get_executor()), server_(server), id_(id), peer_(std::move(peer)) {}

    void start(http::request<http::empty_body> request);
    // Only queues the text: pump writes one entry at a time, since a Beast stream allows no second
    // write while one is under way.
    void send(std::string text) {
        if (closing_ || ended_) return;
        // A peer that sends but never reads would have its messages pile up.
        if (outbox_.size() >= kMaxOutgoing) return end("it reads none of its messages");
        outbox_.push_back({std::make_shared<std::string>(std::move(text)), std::nullopt});
        pump();
    }
    // The close frame queues behind the messages already waiting, which still go out first. From
    // here on send drops new text and a second close does nothing.
    void close(WebClose frame) {
        if (closing_ || ended_) return;
        closing_ = true;
        // Two of those bytes hold the close code, which leaves 123 for the reason.
        frame.reason.resize(std::min<size_t>(frame.reason.size(), 123));  // a control frame carries 125 bytes
        outbox_.push_back({nullptr, std::move(frame)});
        pump();
    }

private:
    // Holds either a text or a close frame; pump takes a null text to mean the close.
    struct Outgoing {
        std::shared_ptr<std::string> text;
        std::optional<WebClose> close;
    };

    // Starts a message with an empty buffer. It is called after the opening and then from deliver,
    // once the message before is dealt with, so two reads never overlap.
    void readMessage() {
        buffer_.clear();
        // One byte first: the frame's header then tells the message's length
        // before any more of its payload is read.
        ws_.async_read_some(buffer_, 1, [self = shared_from_this()](beast::error_code ec, size_t) { self->onRead(ec); });
    }
    void onRead(beast::error_code ec);
    void deliver(const WebMessage& message);
    void pump();
    void end(const std::string& why);

    websocket::stream<beast::tcp_stream> ws_;
    net::steady_timer timer_;  // bounds a closing handshake
    Server& server_;
    const Connection id_;
    const std::string peer_;
    beast::flat_buffer buffer_;
    std::deque<Outgoing> outbox_;
    // opened_ is set just before the handler learns of the connection, and end tells the handler
    // only if it is set. writing_ covers a text's write as well as the closing handshake, closing_
    // starts when a close is queued, and ended_ is final.
    bool opened_ = false, writing_ = false, closing_ = false, ended_ = false;
};

// One HTTP request: a file of the page, an error, or a WebSocket's handshake.
class RequestSession : public std::enable_shared_from_this<RequestSession> {
public:
    RequestSession(tcp::socket socket, Server& server) : stream_(std::move(socket)), server_(server) {}
    void start() {
        parser_.header_limit(kMaxHeader);
        // A request that announces a body fails in the parser, and onHeader answers it as a bad
        // request.
        parser_.body_limit(0);
        stream_.expires_after(kRequestTime);
        http::async_read_header(stream_, buffer_, parser_,
                                [self = shared_from_this()](beast::error_code ec, size_t) { self->onHeader(ec); });
    }
    // Closing the socket makes the header's read complete with an error; onHeader then finishes
    // the session.
    void abort() {
        beast::error_code ignored;
        stream_.socket().close(ignored);
    }
    // This session's entry in the server's pending list, or the list's end once it has none. A
    // std::list iterator stays valid while other entries come and go.
    std::list<std::weak_ptr<RequestSession>>::iterator place;

private:
    void onHeader(beast::error_code ec);
    void answer(http::status status, const std::string& text);
    // The answer, and the connection's end: one request a connection.
    template <class Response>
    void write(std::shared_ptr<Response> response, bool sized = true) {
        response->keep_alive(false);
        response->set(http::field::server, "inputmap-host");
        // Not for HEAD: its body is empty while its length is the file's, and prepare_payload
        // would overwrite that length with 0.
        if (sized) response->prepare_payload();
        stream_.expires_after(kRequestTime);
        // The handler holds the response because async_write only refers to it and needs it until
        // the write is done.
        http::async_write(stream_, *response, [self = shared_from_this(), response](beast::error_code, size_t) {
            beast::error_code ignored;
            self->stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
            self->stream_.close();
        });
    }

    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    http::request_parser<http::empty_body> parser_;
    Server& server_;
};

class Server final : public WebServer {
public:
    Server(WebServerOptions options, WebSocketHandler& handler)
        : options_(std::move(options)), handler_(handler), acceptor_(io_), retry_(io_) {}
    ~Server() override {
        if (thread_.joinable()) stop({1001, std::string()});
    }

    bool listen(std::string& error) override {
        beast::error_code ec;
        const net::ip::address address = net::ip::make_address(options_.address, ec);
        const tcp::endpoint endpoint(address, static_cast<unsigned short>(options_.port));
        // Each step runs only if those before it succeeded, so the error reported is that of the
        // first one to fail.
        if (!ec) acceptor_.open(endpoint.protocol(), ec);
        if (!ec) acceptor_.set_option(net::socket_base::reuse_address(true), ec);
        if (!ec) acceptor_.bind(endpoint, ec);
        if (!ec) acceptor_.listen(net::socket_base::max_listen_connections, ec);
        if (ec) {
            error = ec.message();
            return false;
        }
        // Asked of the socket, since port 0 in the options lets the system choose one; ownHost
        // compares Host headers with the number found here.
        port_ = acceptor_.local_endpoint(ec).port();
        // The first accept must be queued before the thread starts: run() returns at once when the
        // io_context has no work.
        accept();
        thread_ = std::thread([this] { io_.run(); });
        return true;
    }

    unsigned port() const override { return port_; }
    void send(Connection connection, std::string text) override {
        // The id is looked up on the server's thread, when the post runs; if the connection has
        // ended by then, the text is dropped.
        net::post(io_, [this, connection, text = std::move(text)]() mutable {
            if (auto it = sockets_.find(connection); it != sockets_.end()) it->second->send(std::move(text));
        });
    }
    void close(Connection connection, WebClose frame) override {
        net::post(io_, [this, connection, frame = std::move(frame)]() mutable {
            if (auto it = sockets_.find(connection); it != sockets_.end()) it->second->close(std::move(frame));
        });
    }
    // Must be called from a thread other than the server's, so not from within a handler's
    // callback, because it joins that thread. A second call finds nothing to join and returns.
    void stop(const WebClose& frame) override {
        if (!thread_.joinable()) return;
        net::post(io_, [this, frame] {
            // Set before anything is closed: handlers that complete later look at it and neither
            // accept again nor open another WebSocket.
            stopping_ = true;
            beast::error_code ignored;
            acceptor_.close(ignored);
            retry_.cancel();
            // abort only closes the socket. The request leaves the list later, from its own
            // handler, so the list does not change under this loop.
            for (auto& pending : pending_)
                if (auto request = pending.lock()) request->abort();
            // A copy: a close that fails at once ends its session, which
            // leaves the map.
            auto sockets = sockets_;
            for (auto& entry : sockets) entry.second->close(frame);
        });
        thread_.join();  // returns once every connection has ended
    }

    // For the sessions, on the server's thread.
    const WebServerOptions& options() const { return options_; }
    WebSocketHandler& handler() { return handler_; }
    void log(const std::string& text) {
        if (options_.log) options_.log(text);
    }
    bool stopping() const { return stopping_; }
    // Ids count up from 1 and an ended connection's id is not handed out again, so a late send or
    // close cannot reach a newcomer.
    Connection newConnection() { return nextConnection_++; }
    void opened(Connection id, std::shared_ptr<SocketSession> session) { sockets_.emplace(id, std::move(session)); }
    void ended(Connection id) { sockets_.erase(id); }
    void requestDone(RequestSession& request) {
        // A request pushed out by a newer one already has the list's end as its place and must not
        // be erased twice.
        if (request.place != pending_.end()) pending_.erase(request.place);
        request.place = pending_.end();
    }
    std::list<std::weak_ptr<RequestSession>>::iterator noPlace() { return pending_.end(); }

    // The Host header names this server: one of its addresses, with this
    // server's port or none.
    bool ownHost(const std::string& host) const {
        std::string name = host, port;
        const size_t close = host.rfind(']');
        const size_t colon = host.rfind(':');
        // Only a colon after the closing bracket starts a port. "[::1]" has its last colon inside
        // the brackets and is all name, while "[::1]:80" splits into "[::1]" and "80".
        if (colon != std::string::npos && (close == std::string::npos || colon > close)) {
            name = host.substr(0, colon);
            port = host.substr(colon + 1);
        }
        if (!port.empty() && port != std::to_string(port_)) return false;
        // With no ownHost function set, no host is accepted and requests with a readable header
        // are refused.
        return !name.empty() && options_.ownHost && options_.ownHost(lower(name));
    }

private:
    // One accept is under way at a time, and its handler starts the next, directly or through the
    // retry timer, until the server stops.
    void accept() {
        acceptor_.async_accept([this](beast::error_code ec, tcp::socket socket) {
            if (stopping_ || !acceptor_.is_open()) return;
            if (ec) {
                // Out of descriptors, say: try again shortly rather than spin.
                retry_.expires_after(kAcceptRetry);
                retry_.async_wait([this](beast::error_code waitError) {
                    if (!waitError && !stopping_) accept();
                });
                return;
            }
            if (pending_.size() >= kMaxPendingRequests) {
                // The list holds weak pointers and keeps no session alive. The place is reset
                // because the entry goes now, while the aborted read will still call requestDone
                // afterwards.
                if (auto oldest = pending_.front().lock()) {
                    oldest->abort();
                    oldest->place = pending_.end();
                }
                pending_.pop_front();
            }
            // Small messages (a vibration, a view) leave at once.
            beast::error_code ignored;
            socket.set_option(tcp::no_delay(true), ignored);
            auto request = std::make_shared<RequestSession>(std::move(socket), *this);
            request->place = pending_.insert(pending_.end(), request);
            request->start();
            accept();
        });
    }

    WebServerOptions options_;
    WebSocketHandler& handler_;
    // Declared ahead of the acceptor, the timer and the sessions, so that it is destroyed after
    // these objects that use it.
    net::io_context io_;
    tcp::acceptor acceptor_;
    net::steady_timer retry_;
    std::thread thread_;
    unsigned port_ = 0;
    bool stopping_ = false;
    Connection nextConnection_ = 1;
    std::map<Connection, std::shared_ptr<SocketSession>> sockets_;
    std::list<std::weak_ptr<RequestSession>> pending_;
};

void RequestSession::onHeader(beast::error_code ec) {
    // Comes first whatever the outcome: from here the request no longer counts as being read and
    // cannot be dropped for a newer one.
    server_.requestDone(*this);
    // A peer that left, ran out of time or was aborted gets no answer. Other errors, such as a
    // header over the limit, are answered below.
    if (ec == http::error::end_of_stream || ec == beast::error::timeout || ec == net::error::operation_aborted ||
        ec == net::error::connection_reset || server_.stopping()) {
        stream_.close();
        return;
    }
    if (ec) return answer(http::status::bad_request, "Bad request.");
    const http::request<http::empty_body>& request = parser_.get();
    beast::error_code peerError;
    const std::string peer = stream_.socket().remote_endpoint(peerError).address().to_string();
    const std::string host(request[http::field::host]);
    // A browser sends the host name it was given, so a foreign name that merely resolves to this
    // machine's address is turned away here.
    if (!server_.ownHost(host)) {
        server_.log("refused a request from " + peer + " for the host '" + host + "': not an address of this server");
        return answer(http::status::forbidden, "Forbidden.");
    }
    const beast::string_view target = request.target();
    // A proxy's request, naming a whole URL, is not this server's to answer.
    if (target.find("://") != beast::string_view::npos && target.front() != '/') {
        stream_.close();
        return;
    }
    if (target.empty() || target.front() != '/') return answer(http::status::bad_request, "Bad request.");
    const WebServerOptions& options = server_.options();
    const std::string path = decodedPath(target);
    // An upgrade request for any other path goes on as a plain request for a file.
    if (websocket::is_upgrade(request) && path == options.socketPath) {
        const std::string origin(request[http::field::origin]);
        if (lower(origin) != "http://" + lower(host)) {
            server_.log("refused a handset from " + peer + ": the page of '" + origin + "' is not this server's");
            return answer(http::status::forbidden, "Forbidden.");
        }
        std::string why;
        // The reason goes to the log only; the peer sees a bare "Forbidden."
        if (!server_.handler().admit(queryOf(target), peer, why)) {
            server_.log("refused a handset from " + peer + ": " + why);
            return answer(http::status::forbidden, "Forbidden.");
        }
        // The socket moves to the new session, and this one ends with its last handler. The
        // request refers into the parser, so it must not be used once the parser is released
        // below.
        auto session =
            std::make_shared<SocketSession>(stream_.release_socket(), server_, server_.newConnection(), peer);
        session->start(parser_.release());
        return;
    }
    const bool head = request.method() == http::verb::head;
    if (!head && request.method() != http::verb::get) return answer(http::status::method_not_allowed, "Only GET and HEAD.");
    // The path is only compared with the listed ones, whole and case-sensitive, and never opened
    // on disk.
    for (const WebFile& file : options.files) {
        if (file.path != path) continue;
        auto setHeaders = [&](auto& response) {
            response.set(http::field::content_type, file.contentType);
            response.set(http::field::cache_control, "no-store");
            response.set("X-Content-Type-Options", "nosniff");
            response.set("Referrer-Policy", "no-referrer");
            response.set("Content-Security-Policy",
                         "default-src 'self'; connect-src 'self'; frame-ancestors 'none'; base-uri 'none'; "
                         "form-action 'none'");
        };
        if (head) {
            // The length of what GET would send, and no body.
            auto response = std::make_shared<http::response<http::empty_body>>(http::status::ok, request.version());
            setHeaders(*response);
            response->content_length(file.body.size());
            return write(response, false);
        }
        auto response = std::make_shared<http::response<http::string_body>>(http::status::ok, request.version());
        setHeaders(*response);
        response->body() = file.body;
        return write(response);
    }
    answer(http::status::not_found, "Not found.");
}

void RequestSession::answer(http::status status, const std::string& text) {
    // The version is fixed, 11 being Beast's number for HTTP/1.1, because an answer may be due to
    // a header that could not be parsed.
    auto response = std::make_shared<http::response<http::string_body>>(status, 11);
    response->set(http::field::content_type, "text/plain; charset=utf-8");
    response->body() = text + "\n";
    write(response);
}

void SocketSession::start(http::request<http::empty_body> request) {
    // The WebSocket stream has timeouts of its own, set next; a deadline on the stream below would
    // interfere with them.
    beast::get_lowest_layer(ws_).expires_never();
    websocket::stream_base::timeout timeout{};
    timeout.handshake_timeout = kRequestTime;
    timeout.idle_timeout = kIdleTime;
    timeout.keep_alive_pings = true;
    ws_.set_option(timeout);
    // The length is judged here, from each frame's header (see onRead), so
    // that an oversized message is refused with its size.
    ws_.read_message_max(0);
    ws_.set_option(websocket::stream_base::decorator(
        [](websocket::response_type& response) { response.set(http::field::server, "inputmap-host"); }));
    ws_.async_accept(request, [self = shared_from_this()](beast::error_code ec) {
        if (ec) return self->end(describe(ec));
        // During the handshake a session is in neither the pending list nor the map of sockets, so
        // a stop in that time cannot reach it. It has to end itself here, or the thread would go
        // on running.
        if (self->server_.stopping()) return self->end(std::string());
        self->opened_ = true;
        self->server_.opened(self->id_, self);
        // A connection the handler refuses counts as opened all the same, so the handler is told
        // of its closing as well.
        if (std::optional<WebClose> refusal = self->server_.handler().opened(self->id_, self->peer_))
            self->close(std::move(*refusal));
        else
            self->readMessage();
    });
}

void SocketSession::onRead(beast::error_code ec) {
    if (ended_) return;
    if (ec) {
        // An end that was expected, or asked for by this side, reaches the handler with an empty
        // reason.
        const bool normal = ec == websocket::error::closed || ec == net::error::operation_aborted || closing_;
        return end(normal ? std::string() : describe(ec));
    }
    const WebServerOptions& options = server_.options();
    size_t limit = options.maxMessage;
    if (options.limitFor && buffer_.size() > 0) {
        // Further reads append, so this stays the message's first byte and limitFor is asked about
        // the same byte each time. The smaller of the two limits holds.
        const auto first = static_cast<const unsigned char*>(buffer_.cdata().data())[0];
        limit = std::min(limit, options.limitFor(first));
    }
    // What is read, and the rest of the current frame as its header says.
    const size_t known = buffer_.size() + (ws_.is_message_done() ? 0 : ws_.read_size_hint(1));
    if (ws_.got_binary()) return deliver({WebMessage::Binary, known, std::string()});
    if (known > limit) return deliver({WebMessage::TooLong, known, std::string(), limit});
    if (!ws_.is_message_done()) {
        // known is within the limit here, so at least one byte is asked for. With a limit of 100
        // and 1 byte buffered it is up to 100 more: 101 in all, enough for a message to show that
        // it is too long.
        ws_.async_read_some(buffer_, limit + 1 - buffer_.size(),
                            [self = shared_from_this()](beast::error_code e, size_t) { self->onRead(e); });
        return;
    }
    deliver({WebMessage::Text, buffer_.size(), beast::buffers_to_string(buffer_.data())});
}

void SocketSession::deliver(const WebMessage& message) {
    // No new read starts while closing: async_close itself reads on, and discards what comes,
    // until the peer's close frame.
    if (closing_) return;
    std::optional<WebClose> refusal = server_.handler().received(id_, message);
    // A binary or overlong message ends the connection even if the handler lets it pass, since its
    // payload was not read to the end; 1008 is the protocol's code for a policy violation.
    if (!refusal && message.kind != WebMessage::Text) refusal = WebClose{1008, std::string()};
    if (refusal)
        close(std::move(*refusal));
    else
        readMessage();
}

void SocketSession::pump() {
    // Called when an entry is added and after each write, so the outbox empties in order; writing_
    // turns away the calls made in between.
    if (writing_ || outbox_.empty() || ended_) return;
    writing_ = true;
    Outgoing& next = outbox_.front();
    auto self = shared_from_this();
    if (next.text) {
        ws_.text(true);
        // net::buffer only points at the text, so the handler holds a pointer of its own to it
        // until the write is done.
        ws_.async_write(net::buffer(*next.text), [self, keep = next.text](beast::error_code ec, size_t) {
            self->writing_ = false;
            self->outbox_.pop_front();
            if (ec) return self->end(self->closing_ ? std::string() : describe(ec));
            self->pump();
        });
        return;
    }
    // A peer that never answers the close frame is let go all the same.
    timer_.expires_after(kCloseTime);
    timer_.async_wait([self](beast::error_code ec) {
        // No error means the time ran out and end did not cancel the timer. Closing the socket
        // makes async_close complete, and its handler ends the session.
        if (!ec) beast::get_lowest_layer(self->ws_).close();
    });
    const WebClose& frame = *next.close;
    websocket::close_reason reason(static_cast<websocket::close_code>(frame.code));
    reason.reason = frame.reason;
    ws_.async_close(reason, [self](beast::error_code) {
        // The handshake's own error is not looked at: answered, failed or timed out, the
        // connection ends the same way.
        self->writing_ = false;
        self->outbox_.clear();
        self->end(std::string());
    });
}

void SocketSession::end(const std::string& why) {
    if (ended_) return;
    // Set before the socket is closed: reads and writes still under way then fail, and their
    // handlers come back here and find the work done.
    ended_ = true;
    timer_.cancel();
    beast::get_lowest_layer(ws_).close();
    if (opened_) {
        // Gives up the map's pointer, after which only handlers still waiting, or a caller's copy,
        // keep the session alive.
        server_.ended(id_);
        server_.handler().closed(id_, why);
    }
}

}  // namespace

// Nothing listens until listen is called. The handler is kept by reference and must outlive the
// server, whose destructor may still report closed connections to it.
std::unique_ptr<WebServer> makeWebServer(WebServerOptions options, WebSocketHandler& handler) {
    return std::make_unique<Server>(std::move(options), handler);
}
