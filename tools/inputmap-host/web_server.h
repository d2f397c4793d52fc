// The HTTP and WebSocket transport of --serve: one thread that waits on every
// connection at once (Boost.Beast over Asio), so that idle or slow clients
// cost a socket each and hold up nobody. It serves a few fixed files by exact
// path and hands the whole text messages of WebSocket connections to a
// handler; what the messages mean is the handler's business.
//
// It answers only requests whose Host names this server (an address it
// listens on, or the port-less form of one), and takes a WebSocket only from
// the page's own origin: a page elsewhere that reaches the port through DNS
// rebinding or a cross-site request gets 403 before anything else is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct WebFile {
    std::string path;  // the exact request path: "/", "/handset.js"
    std::string contentType;
    std::string body;
};

// A close frame: its code (RFC 6455) and a reason of at most 123 bytes.
struct WebClose {
    uint16_t code;
    std::string reason;
};

// A WebSocket message as it arrived. One longer than the limit is not read:
// size is its length as its frame header gives it, text is empty.
struct WebMessage {
    enum Kind { Text, Binary, TooLong } kind;
    size_t size;
    std::string text;
    size_t limit = 0;  // TooLong: the limit it went over
};

// Called on the server's thread, one connection at a time.
class WebSocketHandler {
public:
    using Connection = uint64_t;
    // Before the handshake of a WebSocket on the socket path from the page's
    // origin: false (with why) answers 403.
    virtual bool admit(const std::string& query, const std::string& peer, std::string& why) = 0;
    // After the handshake; a close frame ends the connection at once.
    virtual std::optional<WebClose> opened(Connection connection, const std::string& peer) = 0;
    // Each message in turn; a close frame ends the connection and no further
    // message of it arrives.
    virtual std::optional<WebClose> received(Connection connection, const WebMessage& message) = 0;
    // Once for every opened connection, whatever ended it; why is empty for
    // a close of either side's and names a protocol error or a lost peer.
    virtual void closed(Connection connection, const std::string& why) = 0;

protected:
    ~WebSocketHandler() = default;
};

struct WebServerOptions {
    std::string address;  // an IPv4 or IPv6 address, without brackets
    unsigned port = 0;    // 0: a free one
    std::vector<WebFile> files;
    std::string socketPath;  // the WebSocket's path
    size_t maxMessage = 0;   // longest WebSocket message read
    // When set, a lower limit for a message that begins with this byte,
    // judged once its first byte is there.
    std::function<size_t(unsigned char first)> limitFor;
    // Whether a Host's name (an address, IPv6 in brackets) is one of this
    // server's. Called on the server's thread.
    std::function<bool(const std::string& name)> ownHost;
    std::function<void(const std::string&)> log;  // what was refused, and why
};

class WebServer {
public:
    using Connection = WebSocketHandler::Connection;
    virtual ~WebServer() = default;  // stop() first
    // Listens and starts the thread, whose calls of the handler may then use
    // this object; false with error set when it cannot listen.
    virtual bool listen(std::string& error) = 0;
    virtual unsigned port() const = 0;
    // Any thread. Queued behind what is already queued for the connection;
    // nothing once it has ended.
    virtual void send(Connection connection, std::string text) = 0;
    virtual void close(Connection connection, WebClose frame) = 0;
    // Closes every WebSocket with the frame, waits a moment for the peers'
    // answers and ends the thread; the handler's closed() has been called for
    // each by then. Not on the server's thread.
    virtual void stop(const WebClose& frame) = 0;
};

// A server not yet listening.
std::unique_ptr<WebServer> makeWebServer(WebServerOptions options, WebSocketHandler& handler);
