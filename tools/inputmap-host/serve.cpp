#include "serve.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include <civetweb.h>
#include <nlohmann/json.hpp>
#include <qrencode.h>

#include "authoring.h"
#include "handset_messages.h"
#include "page_layout.h"
#include "settings_watch.h"

namespace {

const char kSocketUri[] = "/handset";
constexpr size_t kMaxQueuedCalls = 1024;
// A save of the editor is larger than a call: its message may be this long.
constexpr size_t kMaxEditorMessage = 64 * 1024;
// How long the settings file must be left alone after a write before it is read.
constexpr int kSettleMs = 150;

// WebSocket close codes (RFC 6455).
constexpr uint16_t kCloseNormal = 1000;
constexpr uint16_t kCloseGoingAway = 1001;
constexpr uint16_t kClosePolicy = 1008;
constexpr uint16_t kCloseTooBig = 1009;

void say(const std::string& text) { std::fprintf(stderr, "inputmap-host: %s\n", text.c_str()); }

// One line of the trace, written whole so that lines of other threads do not
// cut into it.
void traceLine(const std::string& text) {
    const std::string line = text + "\n";
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
}

struct PageFile {
    const char* uri;
    const char* file;
    const char* type;
    std::string body;
};

// [ADDR:]PORT with ADDR an IPv4 address or an IPv6 address in brackets.
struct ListenAddress {
    std::string host;  // as in a URL: 127.0.0.1 or [::1]
    bool ipv6 = false;
    bool any = false;  // 0.0.0.0 or [::]
    unsigned port = 0;
};

bool parseListen(const std::string& text, ListenAddress& to, std::string& error) {
    std::string host = "127.0.0.1", port = text;
    size_t colon = text.rfind(':');
    if (colon != std::string::npos) {
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
    }
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos ||
        std::stoul(port) > 65535) {
        error = "--serve needs [ADDR:]PORT with a port from 0 to 65535, not '" + text + "'";
        return false;
    }
    to.port = static_cast<unsigned>(std::stoul(port));
    unsigned char addr[16];
    if (host.size() > 2 && host.front() == '[' && host.back() == ']' &&
        inet_pton(AF_INET6, host.substr(1, host.size() - 2).c_str(), addr) == 1) {
        to.ipv6 = true;
        to.any = IN6_IS_ADDR_UNSPECIFIED(reinterpret_cast<const in6_addr*>(addr));
    } else if (inet_pton(AF_INET, host.c_str(), addr) == 1) {
        to.any = host == "0.0.0.0";
    } else {
        error = "--serve: '" + host + "' is not an IPv4 address or an IPv6 address in brackets";
        return false;
    }
    to.host = host;
    return true;
}

// 128 bits from the operating system's random source, as hex.
bool randomToken(std::string& token) {
    unsigned char bytes[16];
    size_t got = 0;
    while (got < sizeof bytes) {
        ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        got += static_cast<size_t>(n);
    }
    static const char kHex[] = "0123456789abcdef";
    token.clear();
    for (unsigned char b : bytes) {
        token += kHex[b >> 4];
        token += kHex[b & 15];
    }
    return true;
}

bool sameSecret(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// The value of token= in a query string.
std::string tokenOf(const char* query) {
    if (!query) return std::string();
    std::stringstream in(query);
    for (std::string part; std::getline(in, part, '&');)
        if (part.compare(0, 6, "token=") == 0) return part.substr(6);
    return std::string();
}

// Two rows of modules per line of half blocks, with a quiet zone; light on
// dark set explicitly on a terminal so that either colour scheme scans.
void printQrCode(const std::string& url) {
    QRcode* code = QRcode_encodeString(url.c_str(), 0, QR_ECLEVEL_L, QR_MODE_8, 1);
    if (!code) return;
    const bool tty = isatty(fileno(stderr));
    const int quiet = 2, size = code->width + 2 * quiet;
    auto dark = [&](int x, int y) {
        x -= quiet;
        y -= quiet;
        if (x < 0 || y < 0 || x >= code->width || y >= code->width) return false;
        return (code->data[y * code->width + x] & 1) != 0;
    };
    for (int y = 0; y < size; y += 2) {
        std::string line = tty ? "\x1b[97;40m" : "";
        for (int x = 0; x < size; ++x) {
            const bool top = !dark(x, y), bottom = y + 1 < size && !dark(x, y + 1);
            line += top && bottom ? "\u2588" : top ? "\u2580" : bottom ? "\u2584" : " ";
        }
        if (tty) line += "\x1b[0m";
        std::fprintf(stderr, "%s\n", line.c_str());
    }
    QRcode_free(code);
}

// The addresses of this machine a handset can reach, for a server that
// listens on all of them.
std::vector<std::string> machineHosts(bool ipv6) {
    std::vector<std::string> hosts;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return hosts;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr) continue;
        char buf[INET6_ADDRSTRLEN];
        if (!ipv6 && a->ifa_addr->sa_family == AF_INET) {
            const in_addr& in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr;
            if (inet_ntop(AF_INET, &in, buf, sizeof buf)) hosts.push_back(buf);
        } else if (ipv6 && a->ifa_addr->sa_family == AF_INET6) {
            const in6_addr& in = reinterpret_cast<const sockaddr_in6*>(a->ifa_addr)->sin6_addr;
            if (IN6_IS_ADDR_LINKLOCAL(&in)) continue;  // needs a zone in a URL
            if (inet_ntop(AF_INET6, &in, buf, sizeof buf)) hosts.push_back("[" + std::string(buf) + "]");
        }
    }
    freeifaddrs(list);
    // Loopback last: a phone needs one of the others.
    std::stable_partition(hosts.begin(), hosts.end(),
                          [](const std::string& h) { return h.rfind("127.", 0) != 0 && h != "[::1]"; });
    return hosts;
}

// The work of the module's thread, in the order it came: the page's calls,
// the editor's messages and the reloads of the settings file.
struct Work {
    enum Kind { Call, Editor, Reload } kind = Call;
    SessionStep step;     // Call
    std::string message;  // Editor
};

class CallQueue {
public:
    // False when full: the handset sends faster than the module takes calls.
    bool push(Work work, bool always = false) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!always && calls_.size() >= kMaxQueuedCalls) return false;
        calls_.push_back(std::move(work));
        ready_.notify_one();
        return true;
    }
    bool push(SessionStep step, bool always = false) {
        Work work;
        work.step = std::move(step);
        return push(std::move(work), always);
    }
    // Waits for the next work; none once stop() has been called.
    std::optional<Work> next() {
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [&] { return stopped_ || !calls_.empty(); });
        if (stopped_) return std::nullopt;
        return take();
    }
    // The work still queued after the stop, without waiting.
    std::optional<Work> left() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (calls_.empty()) return std::nullopt;
        return take();
    }
    void stop() {
        std::lock_guard<std::mutex> lock(mutex_);
        stopped_ = true;
        ready_.notify_all();
    }

private:
    Work take() {
        Work work = std::move(calls_.front());
        calls_.pop_front();
        return work;
    }
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Work> calls_;
    bool stopped_ = false;
};

class Server final : public HandsetServer {
public:
    Server() = default;
    ~Server() override;
    bool start(const ServeOptions& options, std::string& error);

    void run(const ModCallbackTable& module, ModuleRestart& restart) override;
    void vibrate() override { send(R"({"type":"vibrate"})"); }
    void setHandsetView(int32_t viewIndex) override {
        std::lock_guard<std::mutex> lock(linkMutex_);
        lastView_ = viewIndex;
        sendLocked(viewMessage(viewIndex));
    }

private:
    static std::string viewMessage(int32_t index) {
        return R"({"type":"view","index":)" + std::to_string(index) + "}";
    }
    void send(const std::string& message) {
        std::lock_guard<std::mutex> lock(linkMutex_);
        sendLocked(message);
    }
    // With linkMutex_ held: the handset's connection cannot end meanwhile.
    void sendLocked(const std::string& message) {
        if (handset_) mg_websocket_write(handset_, MG_WEBSOCKET_OPCODE_TEXT, message.data(), message.size());
    }
    static void sendClose(mg_connection* conn, uint16_t code, const std::string& reason) {
        std::string payload;
        payload += static_cast<char>(code >> 8);
        payload += static_cast<char>(code & 0xff);
        payload += reason.substr(0, 123);  // a control frame carries at most 125 bytes
        mg_websocket_write(conn, MG_WEBSOCKET_OPCODE_CONNECTION_CLOSE, payload.data(), payload.size());
    }
    // Ends the handset's connection over a message that never reaches the module.
    int refuseMessage(mg_connection* conn, uint16_t code, const std::string& why) {
        say("closed the handset's connection: " + why);
        std::lock_guard<std::mutex> lock(linkMutex_);
        sendClose(conn, code, why);
        return 0;
    }
    void call(const ModCallbackTable& module, SessionStep step);
    void record(const std::string& line);
    void reload(ModuleRestart& restart);
    void answerEditor(const std::string& message);

    static int onPage(mg_connection* conn, void* self);
    static int onConnect(const mg_connection* conn, void* self);
    static void onReady(mg_connection* conn, void* self);
    static int onData(mg_connection* conn, int flags, char* data, size_t size, void* self);
    static void onClose(const mg_connection* conn, void* self);
    static int onLog(const mg_connection*, const char* message);

    std::vector<PageFile> pages_;
    std::string token_, layout_;
    std::string settingsFile_;
    std::unique_ptr<SettingsAuthoring> authoring_;
    SettingsWatch watch_;
    bool libraryStarted_ = false;
    mg_context* ctx_ = nullptr;
    CallQueue calls_;

    std::mutex linkMutex_;  // the handset's connection and what is sent on it
    mg_connection* handset_ = nullptr;
    std::optional<int32_t> lastView_;

    sigset_t stopSignals_;
    std::thread signalThread_;
    std::atomic<bool> signalled_{false};

    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    std::ofstream record_;
    std::optional<std::chrono::steady_clock::time_point> lastCall_;
};

Server::~Server() {
    if (ctx_) mg_stop(ctx_);
    if (libraryStarted_) mg_exit_library();
    if (signalThread_.joinable()) {
        if (!signalled_) pthread_kill(signalThread_.native_handle(), SIGTERM);
        signalThread_.join();
    }
}

bool Server::start(const ServeOptions& options, std::string& error) {
    // Blocked before any other thread starts, so that only the waiting thread
    // takes them.
    sigemptyset(&stopSignals_);
    sigaddset(&stopSignals_, SIGINT);
    sigaddset(&stopSignals_, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals_, nullptr);
    signalThread_ = std::thread([this] {
        int number = 0;
        sigwait(&stopSignals_, &number);
        signalled_ = true;
        calls_.stop();
    });

    ListenAddress listen;
    if (!parseListen(options.listen, listen, error)) return false;
    pages_ = {{"/", "index.html", "text/html; charset=utf-8", {}},
              {"/handset.css", "handset.css", "text/css; charset=utf-8", {}},
              {"/handset.js", "handset.js", "text/javascript; charset=utf-8", {}},
              {"/editor.js", "editor.js", "text/javascript; charset=utf-8", {}}};
    for (PageFile& page : pages_) {
        const std::string path = options.pageFolder + "/" + page.file;
        std::ifstream in(path, std::ios::binary);
        std::stringstream body;
        if (!(body << in.rdbuf())) {
            error = "cannot read the handset page's '" + path + "'";
            return false;
        }
        page.body = body.str();
    }
    layout_ = readPageLayout(options.settingsFile, error);
    if (layout_.empty()) return false;
    settingsFile_ = options.settingsFile;
    authoring_ = std::make_unique<SettingsAuthoring>(options.settingsFile, options.dataDirectory);
    if (!randomToken(token_)) {
        error = "no random pairing token from the operating system";
        return false;
    }
    if (!options.recordFile.empty()) {
        record_.open(options.recordFile, std::ios::binary | std::ios::trunc);
        if (!record_) {
            error = "cannot write '" + options.recordFile + "'";
            return false;
        }
        record_ << "# Handset session on " << options.settingsFile << ", recorded by inputmap-host --serve.\n";
        record_.flush();
    }

    if (!mg_check_feature(MG_FEATURES_WEBSOCKET) || (listen.ipv6 && !mg_check_feature(MG_FEATURES_IPV6))) {
        error = listen.ipv6 ? "the civetweb library has no WebSocket or IPv6 support"
                            : "the civetweb library has no WebSocket support";
        return false;
    }
    mg_init_library(0);
    libraryStarted_ = true;
    const std::string ports = listen.host + ":" + std::to_string(listen.port);
    // No document root: civetweb serves no file of its own, only what onPage answers.
    const char* config[] = {"listening_ports", ports.c_str(),
                            "num_threads", "8",
                            "enable_keep_alive", "no",
                            "request_timeout_ms", "10000",
                            // A silent handset is pinged; one that stops answering is let go.
                            "websocket_timeout_ms", "2000",
                            "enable_websocket_ping_pong", "yes",
                            nullptr};
    mg_callbacks callbacks{};
    callbacks.log_message = &Server::onLog;
    ctx_ = mg_start(&callbacks, this, config);
    if (!ctx_) {
        error = "cannot listen on " + ports;
        return false;
    }
    mg_set_request_handler(ctx_, "/", &Server::onPage, this);
    mg_set_websocket_handler(ctx_, kSocketUri, &Server::onConnect, &Server::onReady, &Server::onData,
                             &Server::onClose, this);

    mg_server_port bound{};
    unsigned port = listen.port;
    if (mg_get_server_ports(ctx_, 1, &bound) == 1) port = static_cast<unsigned>(bound.port);
    std::vector<std::string> hosts = listen.any ? machineHosts(listen.ipv6) : std::vector<std::string>{listen.host};
    if (hosts.empty()) hosts.push_back(listen.host);
    std::fprintf(stderr, "inputmap-host: the handset page for %s, with its pairing token:\n",
                 options.settingsFile.c_str());
    std::vector<std::string> urls;
    for (const std::string& host : hosts) {
        urls.push_back("http://" + host + ":" + std::to_string(port) + "/#" + token_);
        std::fprintf(stderr, "  %s\n", urls.back().c_str());
    }
    printQrCode(urls.front());
    std::fprintf(stderr, "Open it in the handset's browser. Ctrl-C stops.\n");
    std::fflush(stderr);
    return true;
}

void Server::run(const ModCallbackTable& module, ModuleRestart& restart) {
    authoring_->started();
    std::string error;
    Work reloadWork;
    reloadWork.kind = Work::Reload;
    if (!watch_.start(settingsFile_, [this, reloadWork] { calls_.push(reloadWork, true); }, kSettleMs, error))
        say(error + "; the page will not follow changes of the file");
    while (std::optional<Work> work = calls_.next()) {
        switch (work->kind) {
            case Work::Call: call(module, std::move(work->step)); break;
            case Work::Editor: answerEditor(work->message); break;
            case Work::Reload: reload(restart); break;
        }
    }
    watch_.stop();
    {
        std::lock_guard<std::mutex> lock(linkMutex_);
        if (handset_) sendClose(handset_, kCloseGoingAway, "the host tool is stopping");
    }
    // Ends every server thread; the handset's connection ends with them and
    // queues its disconnect event.
    mg_stop(ctx_);
    ctx_ = nullptr;
    while (std::optional<Work> work = calls_.left())
        if (work->kind == Work::Call) call(module, std::move(work->step));
    if (record_.is_open()) record_.close();
}

// The module on the settings file as it is now, when it loads; the page
// redraws then, and shows the problems either way.
void Server::reload(ModuleRestart& restart) {
    const SettingsAuthoring::Reload result = authoring_->reload(restart);
    using nlohmann::json;
    if (result.applied) {
        traceLine("settings reloaded");
        std::string error;
        std::string layout = readPageLayout(settingsFile_, error);
        std::lock_guard<std::mutex> lock(linkMutex_);
        if (!layout.empty()) layout_ = std::move(layout);
        lastView_.reset();  // the module starts in its start view again
        sendLocked(layout_);
    } else {
        say("the settings file changed and was not applied: the running settings stay");
    }
    for (const std::string& line : result.problems) say(line);
    send(json{{"type", "problems"}, {"applied", result.applied}, {"lines", result.problems}}.dump(
        -1, ' ', false, json::error_handler_t::replace));
}

// The editor's messages: a save written into the file (the reload follows
// when the watch sees it), a macro text previewed.
void Server::answerEditor(const std::string& message) {
    using nlohmann::json;
    const json request = json::parse(message, nullptr, false);
    const std::string type = request.is_object() ? request.value("type", "") : "";
    json answer;
    if (type == "save") {
        std::string error;
        const bool saved = authoring_->save(message, error);
        if (saved) say("the editor saved " + settingsFile_ + " (the old file is " + settingsFile_ + ".bak)");
        answer = {{"type", "saved"}, {"ok", saved}, {"error", error}};
    } else if (type == "preview" && request.contains("text") && request["text"].is_string()) {
        answer = {{"type", "preview"}, {"text", request["text"]}, {"lines", authoring_->preview(request["text"])}};
    } else {
        answer = {{"type", "saved"}, {"ok", false}, {"error", "no editor request '" + type + "'"}};
    }
    send(answer.dump(-1, ' ', false, json::error_handler_t::replace));
}

void Server::call(const ModCallbackTable& module, SessionStep step) {
    const auto now = std::chrono::steady_clock::now();
    for (SessionTouch& t : step.touches) {
        if (!t.hasTime) t.time = std::chrono::duration<double>(now - started_).count();
        t.hasTime = true;
    }
    const std::string line = sessionLine(step);
    traceLine("handset: " + line);
    if (record_.is_open()) {
        if (lastCall_) {
            auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - *lastCall_).count();
            for (; ms > 0; ms -= 600000) record_ << "wait " << std::min<long long>(ms, 600000) << "\n";
        }
        record_ << line << "\n";
        record_.flush();
    }
    lastCall_ = now;

    switch (step.kind) {
        case SessionStep::Key:
            if (module.keyMapCallback) module.keyMapCallback(step.code, step.pressed ? 1 : 0);
            break;
        case SessionStep::Event:
            if (module.eventCallback) module.eventCallback(step.code, step.argument);
            break;
        case SessionStep::Acc:
            if (module.acclermeterCallback) module.acclermeterCallback(step.acc[0], step.acc[1], step.acc[2]);
            break;
        case SessionStep::Touch: {
            std::vector<TouchRecord> records;
            for (const SessionTouch& t : step.touches)
                records.push_back(TouchRecord{t.id, t.time, t.x, t.y, t.phase, t.tapCount});
            if (module.touchCallback) module.touchCallback(static_cast<uint32_t>(records.size()), records.data());
            break;
        }
        case SessionStep::Wait:
        case SessionStep::Window:
            break;  // refused as messages
    }
}

// The page's own files and nothing else: the path must be one of them
// exactly, so no other file can be reached.
int Server::onPage(mg_connection* conn, void* self) {
    const Server& server = *static_cast<Server*>(self);
    const mg_request_info* request = mg_get_request_info(conn);
    const bool head = std::strcmp(request->request_method, "HEAD") == 0;
    if (!head && std::strcmp(request->request_method, "GET") != 0) {
        mg_send_http_error(conn, 405, "%s", "Only GET and HEAD.");
        return 405;
    }
    const char* uri = request->local_uri_raw ? request->local_uri_raw : "";
    for (const PageFile& page : server.pages_) {
        if (std::strcmp(uri, page.uri) != 0) continue;
        mg_response_header_start(conn, 200);
        mg_response_header_add(conn, "Content-Type", page.type, -1);
        mg_response_header_add(conn, "Content-Length", std::to_string(page.body.size()).c_str(), -1);
        mg_response_header_add(conn, "Cache-Control", "no-store", -1);
        mg_response_header_add(conn, "X-Content-Type-Options", "nosniff", -1);
        mg_response_header_add(conn, "Referrer-Policy", "no-referrer", -1);
        mg_response_header_add(conn, "Content-Security-Policy",
                               "default-src 'self'; connect-src 'self'; frame-ancestors 'none'; base-uri 'none'; "
                               "form-action 'none'",
                               -1);
        mg_response_header_send(conn);
        if (!head) mg_write(conn, page.body.data(), page.body.size());
        return 200;
    }
    mg_send_http_error(conn, 404, "%s", "Not found.");
    return 404;
}

// Before the handshake: without the pairing token the connection ends here,
// unanswered (civetweb cannot answer in HTTP at this point).
int Server::onConnect(const mg_connection* conn, void* self) {
    const Server& server = *static_cast<Server*>(self);
    const mg_request_info* request = mg_get_request_info(conn);
    if (sameSecret(tokenOf(request->query_string), server.token_)) return 0;
    say(std::string("refused a handset from ") + request->remote_addr + ": wrong or missing pairing token");
    return 1;
}

// After the handshake: the first paired connection takes the place of the
// handset, a second one is told why it cannot; the handset gets the layout
// and, after a view switch, the view it has to show.
void Server::onReady(mg_connection* conn, void* self) {
    Server& server = *static_cast<Server*>(self);
    const mg_request_info* request = mg_get_request_info(conn);
    std::lock_guard<std::mutex> lock(server.linkMutex_);
    if (server.handset_) {
        say(std::string("refused a handset from ") + request->remote_addr + ": another handset is connected");
        sendClose(conn, kClosePolicy, "another handset is connected");
        return;
    }
    server.handset_ = conn;
    say(std::string("handset connected from ") + request->remote_addr);
    server.sendLocked(server.layout_);
    if (server.lastView_) server.sendLocked(viewMessage(*server.lastView_));
}

int Server::onData(mg_connection* conn, int flags, char* data, size_t size, void* self) {
    Server& server = *static_cast<Server*>(self);
    {
        std::lock_guard<std::mutex> lock(server.linkMutex_);
        if (conn != server.handset_) return 0;  // a refused connection ends
    }
    const int opcode = flags & 0x0f;
    const bool whole = (flags & 0x80) != 0;
    if (opcode == MG_WEBSOCKET_OPCODE_CONNECTION_CLOSE) {
        std::lock_guard<std::mutex> lock(server.linkMutex_);
        sendClose(conn, size >= 2 ? static_cast<uint16_t>((static_cast<unsigned char>(data[0]) << 8) |
                                                          static_cast<unsigned char>(data[1]))
                                  : kCloseNormal,
                  std::string());
        return 0;
    }
    if (opcode == MG_WEBSOCKET_OPCODE_PING || opcode == MG_WEBSOCKET_OPCODE_PONG) return 1;
    if (opcode != MG_WEBSOCKET_OPCODE_TEXT)
        return server.refuseMessage(conn, kClosePolicy, "malformed message: only whole text messages are read");
    // The editor's requests are JSON objects; the calls are session lines.
    const bool editor = size > 0 && data[0] == '{';
    const size_t limit = editor ? kMaxEditorMessage : kMaxHandsetMessage;
    if (size > limit)
        return server.refuseMessage(conn, kCloseTooBig,
                                    "oversized message: " + std::to_string(size) + " bytes (at most " +
                                        std::to_string(limit) + ")");
    if (!whole) return server.refuseMessage(conn, kClosePolicy, "malformed message: only whole text messages are read");
    if (editor) {
        Work work;
        work.kind = Work::Editor;
        work.message.assign(data, size);
        if (!server.calls_.push(std::move(work)))
            return server.refuseMessage(conn, kClosePolicy, "too many calls waiting for the module");
        return 1;
    }
    SessionStep step;
    std::string why;
    if (!parseHandsetMessage(std::string(data, size), step, why))
        return server.refuseMessage(conn, kClosePolicy, "malformed message: " + why);
    if (!server.calls_.push(std::move(step)))
        return server.refuseMessage(conn, kClosePolicy, "too many calls waiting for the module");
    return 1;
}

// The handset is gone, whatever the cause: the module lets go of what it holds.
void Server::onClose(const mg_connection* conn, void* self) {
    Server& server = *static_cast<Server*>(self);
    {
        std::lock_guard<std::mutex> lock(server.linkMutex_);
        if (conn != server.handset_) return;
        server.handset_ = nullptr;
    }
    say("handset disconnected");
    SessionStep disconnect;
    disconnect.kind = SessionStep::Event;
    disconnect.code = 2;
    disconnect.argument = 0;
    server.calls_.push(std::move(disconnect), true);
}

int Server::onLog(const mg_connection*, const char* message) {
    say(std::string("server: ") + message);
    return 1;
}

}  // namespace

std::unique_ptr<HandsetServer> startHandsetServer(const ServeOptions& options, std::string& error) {
    auto server = std::make_unique<Server>();
    if (!server->start(options, error)) return nullptr;
    return server;
}
