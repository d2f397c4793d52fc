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
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>
#include <qrencode.h>

#include "authoring.h"
#include "handset_messages.h"
#include "page_layout.h"
#include "printable.h"
#include "settings_watch.h"
#include "web_server.h"

namespace {

const char kSocketPath[] = "/handset";
constexpr size_t kMaxQueuedCalls = 1024;
// A save of the editor is larger than a call: its message may be this long.
constexpr size_t kMaxEditorMessage = 64 * 1024;
// How long the settings file must be left alone after a write before it is read.
constexpr int kSettleMs = 150;

// WebSocket close codes (RFC 6455).
constexpr uint16_t kCloseGoingAway = 1001;
constexpr uint16_t kClosePolicy = 1008;
constexpr uint16_t kCloseTooBig = 1009;

// What a peer sent (a Host, an Origin) is shown, not acted on by the terminal.
void say(const std::string& text) { std::fprintf(stderr, "inputmap-host: %s\n", printable(text).c_str()); }

// One line of the trace, written whole so that lines of other threads do not
// cut into it.
void traceLine(const std::string& text) {
    const std::string line = text + "\n";
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
}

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

// A restart of the module that does something once the module has stopped.
class StoppedThen final : public ModuleRestart {
public:
    StoppedThen(ModuleRestart& restart, std::function<void()> then) : restart_(restart), then_(std::move(then)) {}
    void stopModule() override {
        restart_.stopModule();
        then_();
    }
    bool startModule(const std::string& settingsFile) override { return restart_.startModule(settingsFile); }

private:
    ModuleRestart& restart_;
    std::function<void()> then_;
};

class Server final : public HandsetServer, private WebSocketHandler {
public:
    Server() = default;
    ~Server() override;
    bool start(const ServeOptions& options, std::string& error);

    void run(const ModCallbackTable& module, ModuleRestart& restart) override;
    void vibrate() override { send(R"({"type":"vibrate"})"); }
    void setHandsetView(int32_t viewIndex) override {
        std::lock_guard<std::mutex> lock(linkMutex_);
        lastView_ = viewIndex;
        if (handset_) web_->send(*handset_, viewMessage(viewIndex));
    }

private:
    static std::string viewMessage(int32_t index) {
        return R"({"type":"view","index":)" + std::to_string(index) + "}";
    }
    void send(const std::string& message) {
        std::lock_guard<std::mutex> lock(linkMutex_);
        if (handset_) web_->send(*handset_, message);
    }
    // Ends the handset's connection over a message that never reaches the module.
    static WebClose refuse(uint16_t code, const std::string& why) {
        say("closed the handset's connection: " + why);
        return {code, why};
    }
    bool ownHost(const std::string& name) const;
    void call(const ModCallbackTable& module, SessionStep step);
    void reload(ModuleRestart& restart);
    void answerEditor(const std::string& message);

    // The WebSocket's side, on the web server's thread.
    bool admit(const std::string& query, const std::string& peer, std::string& why) override;
    std::optional<WebClose> opened(Connection connection, const std::string& peer) override;
    std::optional<WebClose> received(Connection connection, const WebMessage& message) override;
    void closed(Connection connection, const std::string& why) override;

    std::string token_, layout_;
    std::string settingsFile_, dataDirectory_;
    std::unique_ptr<SettingsAuthoring> authoring_;
    std::optional<CheckReport> startCheck_;  // the check made before the module started
    SettingsWatch watch_;
    ListenAddress listen_;
    std::unique_ptr<WebServer> web_;
    CallQueue calls_;

    std::mutex linkMutex_;  // the handset's connection and the view it shows
    std::optional<Connection> handset_;
    std::optional<int32_t> lastView_;

    sigset_t stopSignals_;
    std::thread signalThread_;
    std::atomic<bool> signalled_{false};

    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    std::ofstream record_;
    std::optional<std::chrono::steady_clock::time_point> lastCall_;
};

Server::~Server() {
    if (web_) web_->stop({kCloseGoingAway, std::string()});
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

    if (!parseListen(options.listen, listen_, error)) return false;
    WebServerOptions web;
    web.files = {{"/", "text/html; charset=utf-8", "index.html"},
                 {"/handset.css", "text/css; charset=utf-8", "handset.css"},
                 {"/handset.js", "text/javascript; charset=utf-8", "handset.js"},
                 {"/editor.js", "text/javascript; charset=utf-8", "editor.js"}};
    for (WebFile& file : web.files) {
        const std::string path = options.pageFolder + "/" + file.body;
        std::ifstream in(path, std::ios::binary);
        std::stringstream body;
        if (!(body << in.rdbuf())) {
            error = "cannot read the handset page's '" + path + "'";
            return false;
        }
        file.body = body.str();
    }
    layout_ = readPageLayout(options.settingsFile, options.dataDirectory, error);
    if (layout_.empty()) return false;
    settingsFile_ = options.settingsFile;
    dataDirectory_ = options.dataDirectory;
    authoring_ = std::make_unique<SettingsAuthoring>(options.settingsFile, options.dataDirectory);
    startCheck_ = options.startCheck;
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

    web.address = listen_.ipv6 ? listen_.host.substr(1, listen_.host.size() - 2) : listen_.host;
    web.port = listen_.port;
    web.socketPath = kSocketPath;
    // The editor's requests are JSON objects; the calls are session lines.
    web.maxMessage = kMaxEditorMessage;
    web.limitFor = [](unsigned char first) { return first == '{' ? kMaxEditorMessage : kMaxHandsetMessage; };
    web.ownHost = [this](const std::string& name) { return ownHost(name); };
    web.log = [](const std::string& text) { say(text); };
    const std::string where = listen_.host + ":" + std::to_string(listen_.port);
    std::string why;
    web_ = makeWebServer(std::move(web), *this);
    if (!web_->listen(why)) {
        web_.reset();
        error = "cannot listen on " + where + ": " + why;
        return false;
    }

    const unsigned port = web_->port();
    std::vector<std::string> hosts = listen_.any ? machineHosts(listen_.ipv6) : std::vector<std::string>{listen_.host};
    if (hosts.empty()) hosts.push_back(listen_.host);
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

// The addresses a request may name: the one listened on, or for a server on
// every interface each of the machine's (asked again, as they can change).
bool Server::ownHost(const std::string& name) const {
    if (!listen_.any) return name == listen_.host;
    std::vector<std::string> hosts = machineHosts(listen_.ipv6);
    if (listen_.ipv6) {
        // An IPv6 socket on every interface takes IPv4 too.
        std::vector<std::string> v4 = machineHosts(false);
        hosts.insert(hosts.end(), v4.begin(), v4.end());
    }
    return std::find(hosts.begin(), hosts.end(), name) != hosts.end();
}

void Server::run(const ModCallbackTable& module, ModuleRestart& restart) {
    authoring_->started(startCheck_ ? &*startCheck_ : nullptr);
    startCheck_.reset();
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
    // Closes the handset's connection, which queues its disconnect event, and
    // ends the server's thread.
    web_->stop({kCloseGoingAway, "the host tool is stopping"});
    while (std::optional<Work> work = calls_.left())
        if (work->kind == Work::Call) call(module, std::move(work->step));
    if (record_.is_open()) record_.close();
}

// The module on the settings file as it is now, when it loads; the page
// redraws then, and shows the problems either way.
void Server::reload(ModuleRestart& restart) {
    // The page's layout is read while no module runs: the load of its own
    // starts and ends the file's plug-ins, which a running module shares.
    std::string layout;
    StoppedThen readLayout(restart, [this, &layout] {
        std::string error;
        layout = readPageLayout(settingsFile_, dataDirectory_, error);
    });
    const SettingsAuthoring::Reload result = authoring_->reload(readLayout);
    using nlohmann::json;
    if (result.applied) {
        traceLine("settings reloaded");
        std::lock_guard<std::mutex> lock(linkMutex_);
        if (!layout.empty()) layout_ = std::move(layout);
        lastView_.reset();  // the module starts in its start view again
        if (handset_) web_->send(*handset_, layout_);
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

// Before the handshake: without the pairing token the connection ends here.
bool Server::admit(const std::string& query, const std::string&, std::string& why) {
    if (sameSecret(tokenOf(query.c_str()), token_)) return true;
    why = "wrong or missing pairing token";
    return false;
}

// After the handshake: the first paired connection takes the place of the
// handset, a second one is told why it cannot; the handset gets the layout
// and, after a view switch, the view it has to show.
std::optional<WebClose> Server::opened(Connection connection, const std::string& peer) {
    std::lock_guard<std::mutex> lock(linkMutex_);
    if (handset_) {
        say("refused a handset from " + peer + ": another handset is connected");
        return WebClose{kClosePolicy, "another handset is connected"};
    }
    handset_ = connection;
    say("handset connected from " + peer);
    web_->send(connection, layout_);
    if (lastView_) web_->send(connection, viewMessage(*lastView_));
    return std::nullopt;
}

std::optional<WebClose> Server::received(Connection connection, const WebMessage& message) {
    {
        std::lock_guard<std::mutex> lock(linkMutex_);
        if (connection != handset_) return WebClose{kClosePolicy, std::string()};
    }
    if (message.kind == WebMessage::Binary)
        return refuse(kClosePolicy, "malformed message: only whole text messages are read");
    if (message.kind == WebMessage::TooLong)
        return refuse(kCloseTooBig, "oversized message: " + std::to_string(message.size) + " bytes (at most " +
                                        std::to_string(message.limit) + ")");
    if (!message.text.empty() && message.text[0] == '{') {
        Work work;
        work.kind = Work::Editor;
        work.message = message.text;
        if (!calls_.push(std::move(work))) return refuse(kClosePolicy, "too many calls waiting for the module");
        return std::nullopt;
    }
    SessionStep step;
    std::string why;
    if (!parseHandsetMessage(message.text, step, why)) return refuse(kClosePolicy, "malformed message: " + why);
    if (!calls_.push(std::move(step))) return refuse(kClosePolicy, "too many calls waiting for the module");
    return std::nullopt;
}

// The handset is gone, whatever the cause: the module lets go of what it holds.
void Server::closed(Connection connection, const std::string& why) {
    {
        std::lock_guard<std::mutex> lock(linkMutex_);
        if (connection != handset_) return;
        handset_.reset();
    }
    say(why.empty() ? "handset disconnected" : "handset disconnected: " + why);
    SessionStep disconnect;
    disconnect.kind = SessionStep::Event;
    disconnect.code = 2;
    disconnect.argument = 0;
    calls_.push(std::move(disconnect), true);
}

}  // namespace

std::unique_ptr<HandsetServer> startHandsetServer(const ServeOptions& options, std::string& error) {
    auto server = std::make_unique<Server>();
    if (!server->start(options, error)) return nullptr;
    return server;
}
