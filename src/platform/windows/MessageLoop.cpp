/*
 * Runs timers, socket events and cross-thread notices through one message-only window. run() takes
 * messages off the thread's queue, windowProcedure() finds the State through the window's user
 * data, and State::handle() picks the handler by message number or id. The objects handed out hold
 * the State only weakly, so they may outlive the loop and then do nothing. Ending one erases its
 * map entry, which is what makes a message still in the queue harmless.
 */
#include "MessageLoop.h"

#include <windows.h>
#include <winsock2.h>

#include <algorithm>
#include <map>
#include <system_error>
#include <utility>

namespace quellmoor::platform::windows {

namespace {
constexpr wchar_t WindowClassName[] = L"QuellmoorMessageLoop";
// Only wakes run() to look at its quit flag.
constexpr UINT WakeMessage = WM_APP;
constexpr UINT NoticeMessage = WM_APP + 1;
// Each socket watch has a message of its own, taken in turn from this range, so that an
// event still queued for a socket whose watch has ended (or whose handle a new socket has
// since been given) is never taken for the new watch's.
constexpr UINT FirstSocketMessage = WM_APP + 16;
constexpr UINT LastSocketMessage = 0xBFFF;

using Handler = std::shared_ptr<std::function<void()>>;

LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

void registerWindowClass() {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = WindowClassName;
    // The class belongs to the process, so a second loop finds it registered and uses it as it is.
    if (RegisterClassExW(&windowClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        throw std::system_error(int(GetLastError()), std::system_category(), "RegisterClassExW");
}
} // namespace

// Shared by the loop and a running run(), so it can outlast the MessageLoop object during a
// handler.
struct MessageLoop::State {
    struct SocketEntry {
        SOCKET socket = INVALID_SOCKET;
        std::shared_ptr<SocketEvent> handler;
    };

    HWND window = nullptr;
    bool quitRequested = false;
    UINT_PTR nextTimerId = 1;
    std::map<UINT_PTR, Handler> timers;
    UINT nextSocketMessage = FirstSocketMessage;
    std::map<UINT, SocketEntry> sockets;
    WPARAM nextNoticeId = 1;
    std::map<WPARAM, Handler> notices;

    // Moves on even past a number that is free again, so a number just given up is reused as late
    // as possible. After LastSocketMessage it starts over at FirstSocketMessage, passing those
    // still in use.
    UINT takeSocketMessage() {
        while (sockets.count(nextSocketMessage) != 0)
            advance();
        const UINT taken = nextSocketMessage;
        advance();
        return taken;
    }
    void advance() {
        nextSocketMessage =
            nextSocketMessage == LastSocketMessage ? FirstSocketMessage : nextSocketMessage + 1;
    }

    // The handler is held by a copy while it runs: it may end its own entry.
    static bool call(const std::map<UINT_PTR, Handler>& handlers, UINT_PTR key) {
        // Serves timers and notices alike, as WPARAM and UINT_PTR are the same type. An unknown
        // key returns false, and the message goes on to DefWindowProcW.
        const auto found = handlers.find(key);
        if (found == handlers.end())
            return false;
        const Handler handler = found->second;
        (*handler)();
        return true;
    }

    bool handle(UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_TIMER)
            return call(timers, wParam);
        if (message == NoticeMessage)
            return call(notices, wParam);
        if (message == WakeMessage)
            return true;
        if (message < FirstSocketMessage || message > LastSocketMessage)
            return false;
        const auto found = sockets.find(message);
        // A late event is swallowed here: its number has no entry, or the entry is for another
        // socket.
        if (found == sockets.end() || found->second.socket != SOCKET(wParam))
            return true;
        // Copied, because the handler may destroy its own watch and with it the map entry.
        const std::shared_ptr<SocketEvent> handler = found->second.handler;
        (*handler)(long(WSAGETSELECTEVENT(lParam)), int(WSAGETSELECTERROR(lParam)));
        return true;
    }
};

namespace {
LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null while the window is being created and once the loop's destructor has cleared it; such
    // messages get the default treatment.
    auto* state = reinterpret_cast<MessageLoop::State*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (state && state->handle(message, wParam, lParam))
        return 0;
    return DefWindowProcW(window, message, wParam, lParam);
}

// A wait longer than SetTimer takes is made of several, each as long as it takes.
class WindowTimer : public SingleShotTimer {
public:
    explicit WindowTimer(std::weak_ptr<MessageLoop::State> state) : state_(std::move(state)) {}
    ~WindowTimer() override { stop(); }
    WindowTimer(const WindowTimer&) = delete;
    WindowTimer& operator=(const WindowTimer&) = delete;

    void start(std::chrono::milliseconds wait) override {
        stop();
        const auto state = state_.lock();
        if (!state)
            return;
        // A negative wait counts as zero, so the timer fires as soon as the loop gets to it.
        deadline_ = GetTickCount64() + ULONGLONG(std::max<std::int64_t>(wait.count(), 0));
        arm(*state);
    }

    void stop() override {
        if (!active_)
            return;
        active_ = false;
        // KillTimer doesn't remove a WM_TIMER already posted; erasing the handler is what keeps
        // that one from firing.
        if (const auto state = state_.lock()) {
            KillTimer(state->window, id_);
            state->timers.erase(id_);
        }
    }

    bool isActive() const override { return active_; }

private:
    // Each wait has an id of its own: a WM_TIMER of a wait that has ended finds no handler.
    void arm(MessageLoop::State& state) {
        const ULONGLONG now = GetTickCount64();
        const ULONGLONG left = deadline_ > now ? deadline_ - now : 0;
        const ULONGLONG longest = USER_TIMER_MAXIMUM;
        // What is left is worked out anew from the deadline, so delays between pieces don't add
        // up. A wait of 30 days is 2592000000 ms: the first piece takes USER_TIMER_MAXIMUM,
        // 2147483647 ms, and about 444516353 ms remain for the second.
        partial_ = left > longest;
        id_ = state.nextTimerId++;
        // The bare `this` relies on stop() in the destructor, which erases the handler before the
        // timer is gone.
        state.timers[id_] = std::make_shared<std::function<void()>>([this] { onFired(); });
        SetTimer(state.window, id_, UINT(std::min(left, longest)), nullptr);
        active_ = true;
    }

    void onFired() {
        const auto state = state_.lock();
        if (!state)
            return;
        // A window timer repeats until killed. The erase below drops the map's handler while it is
        // running; the copy held in State::call() keeps it alive.
        KillTimer(state->window, id_);
        state->timers.erase(id_);
        if (partial_) {
            arm(*state);
            return;
        }
        // Cleared first, so a handler may start the timer again. timeout() comes last because a
        // handler may also destroy the timer, after which no member may be touched.
        active_ = false;
        timeout();
    }

    std::weak_ptr<MessageLoop::State> state_;
    UINT_PTR id_ = 0;
    ULONGLONG deadline_ = 0;
    bool partial_ = false;
    bool active_ = false;
};

// Ends the watching but never closes the socket, which stays its owner's. The socket should still
// be open when the watch ends, or its handle may by then name another one.
class WindowSocketWatch : public MessageLoop::SocketWatch {
public:
    WindowSocketWatch(std::weak_ptr<MessageLoop::State> state, UINT message, SOCKET socket)
        : state_(std::move(state)), message_(message), socket_(socket) {}
    ~WindowSocketWatch() override {
        const auto state = state_.lock();
        if (!state)
            return;
        // An event mask of 0 stops further messages; those already queued are dropped for want of
        // an entry.
        WSAAsyncSelect(socket_, state->window, 0, 0);
        state->sockets.erase(message_);
    }
    WindowSocketWatch(const WindowSocketWatch&) = delete;
    WindowSocketWatch& operator=(const WindowSocketWatch&) = delete;

private:
    std::weak_ptr<MessageLoop::State> state_;
    UINT message_;
    SOCKET socket_;
};

// Ids are counted up and not handed out again, so a post that arrives after the notice has ended
// finds no handler.
class WindowNotice : public MessageLoop::Notice {
public:
    WindowNotice(std::weak_ptr<MessageLoop::State> state, HWND window, WPARAM id)
        : state_(std::move(state)), window_(window), id_(id) {}
    ~WindowNotice() override {
        if (const auto state = state_.lock())
            state->notices.erase(id_);
    }
    WindowNotice(const WindowNotice&) = delete;
    WindowNotice& operator=(const WindowNotice&) = delete;

    // PostMessageW may be called from any thread; once the window is gone it fails, harmlessly.
    std::function<void()> poster() const override {
        // Takes the window and the id by value and touches neither the notice nor the State, so it
        // can be kept and called on another thread after both are gone. The handler itself runs on
        // the loop's thread.
        return [window = window_, id = id_] { PostMessageW(window, NoticeMessage, id, 0); };
    }

private:
    std::weak_ptr<MessageLoop::State> state_;
    HWND window_;
    WPARAM id_;
};
} // namespace

MessageLoop::MessageLoop() : state_(std::make_shared<State>()) {
    registerWindowClass();
    // A message-only window is never visible and gets no broadcasts. It belongs to the creating
    // thread, so run() and the destructor must be called there.
    state_->window = CreateWindowExW(0, WindowClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                     GetModuleHandleW(nullptr), nullptr);
    if (!state_->window)
        throw std::system_error(int(GetLastError()), std::system_category(), "CreateWindowExW");
    // Set only after creation, so messages sent during it don't reach the State.
    SetWindowLongPtrW(state_->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state_.get()));
}

// A run() that is under way when its loop goes ends after the handler that ended it.
MessageLoop::~MessageLoop() {
    state_->quitRequested = true;
    // Cleared before the window is destroyed, so the messages this sends find no State.
    SetWindowLongPtrW(state_->window, GWLP_USERDATA, 0);
    DestroyWindow(state_->window);
}

void* MessageLoop::window() const {
    return state_->window;
}

std::unique_ptr<SingleShotTimer> MessageLoop::makeTimer() {
    return std::make_unique<WindowTimer>(state_);
}

MessageLoop::Watched MessageLoop::watchSocket(std::uintptr_t socket, long events,
                                              SocketEvent handler) {
    const UINT message = state_->takeSocketMessage();
    // Entered before the events are switched on, so the first one finds its handler. On failure
    // the entry is taken out again and the caller gets no watch, just the Winsock error.
    state_->sockets[message] = {SOCKET(socket), std::make_shared<SocketEvent>(std::move(handler))};
    if (WSAAsyncSelect(SOCKET(socket), state_->window, message, events) != 0) {
        const int error = WSAGetLastError();
        state_->sockets.erase(message);
        return {nullptr, error};
    }
    return {std::make_unique<WindowSocketWatch>(state_, message, SOCKET(socket)), 0};
}

// The handler runs once for each post, and not after the returned notice has been destroyed.
std::unique_ptr<MessageLoop::Notice> MessageLoop::makeNotice(std::function<void()> handler) {
    const WPARAM id = state_->nextNoticeId++;
    state_->notices[id] = std::make_shared<std::function<void()>>(std::move(handler));
    return std::make_unique<WindowNotice>(state_, state_->window, id);
}

// The state is held for the whole run: a handler may end the loop's owner.
void MessageLoop::run() {
    const std::shared_ptr<State> state = state_;
    // A quit() that came before run() ends this run at once and is used up by it.
    if (std::exchange(state->quitRequested, false))
        return;
    MSG message;
    while (!state->quitRequested) {
        // Takes messages for all windows of this thread, not just the loop's own.
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            // WM_QUIT is meant for the whole thread, so it is posted again for an outer message
            // loop to see.
            PostQuitMessage(int(message.wParam));
            break;
        }
        if (got < 0)
            break;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // Used up here, so that the loop can be run again.
    state->quitRequested = false;
}

void MessageLoop::quit() {
    // GetMessageW sleeps while the queue is empty, so the flag alone wouldn't be noticed; the
    // message wakes it. The flag is a plain bool, so another thread should post a notice whose
    // handler calls quit().
    state_->quitRequested = true;
    PostMessageW(state_->window, WakeMessage, 0, 0);
}

} // namespace quellmoor::platform::windows
