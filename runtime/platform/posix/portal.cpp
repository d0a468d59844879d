// The file chooser of the XDG desktop portal (org.freedesktop.portal.FileChooser) through GIO.
// A private connection to the session bus and a main context of our own keep the dialog apart
// from anything else in the process; every wait is bounded except the user's answer.
#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/code_page.h"
#include "platform/posix/posix_c.h"

namespace kestrel::platform {

namespace {

// Each of the up to two waits in ConnectToSessionBus is bounded by this, so giving up on a bus
// that never answers takes about four seconds.
constexpr int kBusConnectMs = 2000;
// While the user answers, the caller's tick runs about this often.
constexpr guint kTickMs = 20;
constexpr int kPortalCallMs = 5000;   // long enough for the bus to start the portal on demand
constexpr char kPortalName[] = "org.freedesktop.portal.Desktop";
constexpr char kPortalPath[] = "/org/freedesktop/portal/desktop";
constexpr char kChooserInterface[] = "org.freedesktop.portal.FileChooser";
constexpr char kRequestInterface[] = "org.freedesktop.portal.Request";
constexpr char kRequestPathPrefix[] = "/org/freedesktop/portal/desktop/request/";
// Type tag of each (us) pair in a filter: the string that follows is a glob.
constexpr guint32 kGlobPattern = 0;
// Response code of a Request; any other code, including kUserCancelled, leaves the outcome at
// Cancelled.
constexpr guint32 kUserAnswered = 0;
constexpr guint32 kUserCancelled = 1;

// The session bus the environment names; a bus autolaunched for us would hold no portal.
std::string SessionBusAddress() {
    // The environment's address wins. Otherwise a socket at $XDG_RUNTIME_DIR/bus is used only if
    // it exists and is a socket, e.g. "unix:path=/run/user/1000/bus". An empty result makes the
    // chooser report Unavailable.
    const char* address = getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address) return address;
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return "";
    std::string socket = std::string(runtime) + "/bus";
    struct stat info;
    return stat(socket.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) ? "unix:path=" + socket : "";
}

// A main context current on this thread while the object lives.
class OwnContext {
public:
    // Pushing the context as thread default makes the GIO callbacks, signal subscriptions and name
    // watch made on this thread dispatch here. The destructor pops it, so the object must end on
    // the thread that made it.
    OwnContext() : context(g_main_context_new()) { g_main_context_push_thread_default(context); }
    ~OwnContext() {
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
    }
    OwnContext(const OwnContext&) = delete;
    OwnContext& operator=(const OwnContext&) = delete;

    // Dispatches until done is set, or until timeoutMs have passed when it is not negative;
    // tick runs every few milliseconds meanwhile.
    void RunUntil(const bool& done, int timeoutMs, WaitTick tick = nullptr) {
        // A negative timeoutMs leaves only done to end the wait, as AskPortal needs for the user's
        // answer.
        bool timedOut = false;
        GSource* timer = nullptr;
        GSource* ticker = nullptr;
        if (timeoutMs >= 0)
            timer = Attach(g_timeout_source_new(static_cast<guint>(timeoutMs)), SetFlag, &timedOut);
        // Kept in a member because Tick receives only this object.
        currentTick = tick;
        if (tick) ticker = Attach(g_timeout_source_new(kTickMs), Tick, this);
        while (!done && !timedOut) g_main_context_iteration(context, TRUE);
        // The references from g_timeout_source_new are kept, so each source can be destroyed here
        // whether or not it has already fired. Both timedOut and this are then no longer
        // referenced.
        for (GSource* source : {timer, ticker}) {
            if (!source) continue;
            g_source_destroy(source);
            g_source_unref(source);
        }
    }

private:
    // The callback data has no destroy notify, so it must outlive the source; RunUntil ensures
    // that by destroying its sources before returning.
    GSource* Attach(GSource* source, GSourceFunc callback, gpointer data) {
        g_source_set_callback(source, callback, data, nullptr);
        g_source_attach(source, context);
        return source;
    }
    static gboolean SetFlag(gpointer flag) {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
    }
    static gboolean Tick(gpointer self) {
        static_cast<OwnContext*>(self)->currentTick();
        return G_SOURCE_CONTINUE;
    }

    GMainContext* context;
    WaitTick currentTick = nullptr;
};

// Lives on the heap: a connection attempt given up on may still finish later.
struct Connecting {
    GDBusConnection* bus = nullptr;
    // Set by OnConnected whether the connection succeeded or failed.
    bool done = false;
    // Set once ConnectToSessionBus has returned without an answer; from then on the callback owns
    // this object.
    bool abandoned = false;
};

// The error is dropped, so a failed or cancelled attempt gives a null bus. If the caller has gone,
// nobody else will free the connection or the attempt, so this callback does.
void OnConnected(GObject*, GAsyncResult* result, gpointer data) {
    auto* attempt = static_cast<Connecting*>(data);
    attempt->bus = g_dbus_connection_new_for_address_finish(result, nullptr);
    attempt->done = true;
    if (!attempt->abandoned) return;
    if (attempt->bus) g_object_unref(attempt->bus);
    delete attempt;
}

// Waits up to kBusConnectMs, then cancels and waits as long again for the cancelled callback. If
// even that does not come, the attempt is marked abandoned and left to OnConnected.
GDBusConnection* ConnectToSessionBus(OwnContext& loop) {
    std::string address = SessionBusAddress();
    if (address.empty()) return nullptr;
    auto* attempt = new Connecting;
    GCancellable* cancel = g_cancellable_new();
    // Registering with the bus gives the connection the unique name that RequestPath builds on.
    auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                   G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
    g_dbus_connection_new_for_address(address.c_str(), flags, nullptr, cancel, OnConnected, attempt);
    loop.RunUntil(attempt->done, kBusConnectMs);
    if (!attempt->done) {
        g_cancellable_cancel(cancel);
        loop.RunUntil(attempt->done, kBusConnectMs);
    }
    // Only the cancellable is released here; a callback still pending holds the attempt, not the
    // cancellable.
    g_object_unref(cancel);
    if (!attempt->done) {
        attempt->abandoned = true;
        return nullptr;
    }
    GDBusConnection* bus = attempt->bus;
    delete attempt;
    return bus;
}

// Any error is discarded, including a reply of another type than replyType, so failure is just
// null. The call is bounded by kPortalCallMs.
GVariant* CallPortal(GDBusConnection* bus, const char* interface, const char* method, GVariant* arguments,
                     const char* replyType) {
    return g_dbus_connection_call_sync(bus, kPortalName, kPortalPath, interface, method, arguments,
                                       G_VARIANT_TYPE(replyType), G_DBUS_CALL_FLAGS_NONE, kPortalCallMs,
                                       nullptr, nullptr);
}

// Reading the chooser's version property either fails, because there is no portal or no such
// interface, or proves the chooser can be asked. The call may start the portal on demand.
bool PortalOffersChooser(GDBusConnection* bus) {
    GVariant* reply = CallPortal(bus, "org.freedesktop.DBus.Properties", "Get",
                                 g_variant_new("(ss)", kChooserInterface, "version"), "(v)");
    if (!reply) return false;
    g_variant_unref(reply);
    return true;
}

// D-Bus strings must be UTF-8, so names and patterns are converted from CP-1252. Each pattern
// becomes a case-blind glob, e.g. "*.png" goes in as (0, "*.[pP][nN][gG]").
GVariant* FilterVariant(const FileFilter& filter) {
    GVariantBuilder patterns;
    g_variant_builder_init(&patterns, G_VARIANT_TYPE("a(us)"));
    for (const std::string& pattern : filter.patterns)
        g_variant_builder_add(&patterns, "(us)", kGlobPattern,
                              CaseBlindGlob(Utf8FromCp1252(pattern.c_str())).c_str());
    // Passing the builder to g_variant_new ends it.
    return g_variant_new("(sa(us))", Utf8FromCp1252(filter.name.c_str()).c_str(), &patterns);
}

// The handle_token lets the request path be known before the call. Filters and current_folder are
// sent only when given; the folder is sent as a bytestring.
GVariant* ChooserOptions(const std::string& token, const std::vector<FileFilter>& filters,
                         const std::string& folder) {
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    g_variant_builder_add(&options, "{sv}", "modal", g_variant_new_boolean(TRUE));
    if (!filters.empty()) {
        GVariantBuilder list;
        g_variant_builder_init(&list, G_VARIANT_TYPE("a(sa(us))"));
        // The floating value from FilterVariant is taken over by the builder.
        for (const FileFilter& filter : filters) g_variant_builder_add_value(&list, FilterVariant(filter));
        g_variant_builder_add(&options, "{sv}", "filters", g_variant_builder_end(&list));
    }
    if (!folder.empty())
        g_variant_builder_add(&options, "{sv}", "current_folder", g_variant_new_bytestring(folder.c_str()));
    return g_variant_builder_end(&options);
}

// The request object the portal makes for a call of ours with this token.
std::string RequestPath(GDBusConnection* bus, const std::string& token) {
    // A unique name ":1.42" becomes "1_42", giving ".../request/1_42/<token>".
    std::string sender = g_dbus_connection_get_unique_name(bus);
    if (!sender.empty() && sender[0] == ':') sender.erase(0, 1);
    for (char& c : sender)
        if (c == '.') c = '_';
    return kRequestPathPrefix + sender + "/" + token;
}

std::string NextToken() {
    static unsigned counter = 0;
    // The pid and a counter give each dialog of the process its own token, e.g. "kestrel1234_1",
    // then "kestrel1234_2".
    return "kestrel" + std::to_string(getpid()) + "_" + std::to_string(++counter);
}

struct Outcome {
    bool done = false;
    // Starts as Cancelled, so a response without a chosen file reads as cancelled.
    ChooserAnswer answer = ChooserAnswer::Cancelled;
    std::string uri;
};

void OnResponse(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                gpointer data) {
    auto* outcome = static_cast<Outcome*>(data);
    // Set before the type check, so even a malformed response ends the wait, as Cancelled.
    outcome->done = true;
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ua{sv})"))) return;
    guint32 code = kUserCancelled;
    GVariant* results = nullptr;
    g_variant_get(parameters, "(u@a{sv})", &code, &results);
    const gchar** uris = nullptr;
    // Only the first URI is kept. "^a&s" borrows strings from results, so the URI is copied before
    // results is released and only the array is freed.
    if (code == kUserAnswered && g_variant_lookup(results, "uris", "^a&s", &uris) && uris && uris[0]) {
        outcome->uri = uris[0];
        outcome->answer = ChooserAnswer::Chosen;
    }
    g_free(uris);
    g_variant_unref(results);
}

// The portal going away mid-dialog leaves the question open for another chooser.
void OnPortalVanished(GDBusConnection*, const gchar*, gpointer data) {
    auto* outcome = static_cast<Outcome*>(data);
    outcome->done = true;
    outcome->answer = ChooserAnswer::Unavailable;
}

guint SubscribeResponse(GDBusConnection* bus, const std::string& path, Outcome* outcome) {
    // The subscription delivers to the thread-default context of the moment, so it must be made
    // while OwnContext is current. It matches only Response signals on this one path.
    return g_dbus_connection_signal_subscribe(bus, kPortalName, kRequestInterface, "Response", path.c_str(),
                                              nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                              OnResponse, outcome, nullptr);
}

// A URI without a local path gives an empty string, which AskPortal reports as Cancelled.
std::string PathOfUri(const std::string& uri) {
    GFile* file = g_file_new_for_uri(uri.c_str());
    char* path = g_file_get_path(file);
    std::string result = path ? path : "";
    g_free(path);
    g_object_unref(file);
    return result;
}

ChooserAnswer AskPortal(GDBusConnection* bus, OwnContext& loop, bool save, const std::vector<FileFilter>& filters,
                        const std::string& folder, WaitTick tick, std::string* path) {
    Outcome outcome;
    std::string token = NextToken();
    std::string expected = RequestPath(bus, token);
    // Subscribing before the call means a Response that follows the reply at once is not lost.
    guint subscription = SubscribeResponse(bus, expected, &outcome);
    guint watch = g_bus_watch_name_on_connection(bus, kPortalName, G_BUS_NAME_WATCHER_FLAGS_NONE, nullptr,
                                                 OnPortalVanished, &outcome, nullptr);
    // The empty first argument is the parent window: the dialog gets none.
    GVariant* arguments = g_variant_new("(ss@a{sv})", "", save ? "Save File" : "Open File",
                                        ChooserOptions(token, filters, folder));
    GVariant* reply = CallPortal(bus, kChooserInterface, save ? "SaveFile" : "OpenFile", arguments, "(o)");
    if (reply) {
        const gchar* handle = nullptr;
        g_variant_get(reply, "(&o)", &handle);
        // Portals older than the token convention answer on a path of their own choosing.
        if (expected != handle) {
            g_dbus_connection_signal_unsubscribe(bus, subscription);
            subscription = SubscribeResponse(bus, handle, &outcome);
        }
        g_variant_unref(reply);
        // Unbounded: only a Response, or the portal leaving the bus, ends this wait.
        loop.RunUntil(outcome.done, -1, tick);
    }
    g_dbus_connection_signal_unsubscribe(bus, subscription);
    g_bus_unwatch_name(watch);
    // A failed call reports Unavailable rather than Cancelled, so the caller can try another
    // chooser.
    if (!reply) return ChooserAnswer::Unavailable;
    if (outcome.answer != ChooserAnswer::Chosen) return outcome.answer;
    *path = PathOfUri(outcome.uri);
    return path->empty() ? ChooserAnswer::Cancelled : ChooserAnswer::Chosen;
}

}  // namespace

ChooserAnswer ChooseWithPortal(bool save, const std::vector<FileFilter>& filters, const std::string& folder,
                               WaitTick tick, std::string* path) {
    // Made first so that the connection, subscriptions and watch all bind to this context, and
    // destroyed last, after the bus is closed.
    OwnContext loop;
    GDBusConnection* bus = ConnectToSessionBus(loop);
    if (!bus) return ChooserAnswer::Unavailable;
    ChooserAnswer answer = ChooserAnswer::Unavailable;
    if (PortalOffersChooser(bus)) answer = AskPortal(bus, loop, save, filters, folder, tick, path);
    g_dbus_connection_close(bus, nullptr, nullptr, nullptr);
    g_object_unref(bus);
    return answer;
}

}  // namespace kestrel::platform
