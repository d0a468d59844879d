// A stand-in for the desktop portal's file chooser, for the file-dialog tests: no real portal
// runs on a test machine. It owns org.freedesktop.portal.Desktop on the session bus, appends
// each OpenFile or SaveFile call it gets to a record file, answers it with the given URI (or as
// cancelled) at once or once a given file exists, and prints "ready" once it owns its name.
//   services_fake_portal RECORD-FILE (--answer URI | --cancel) [--after FILE]
#include <gio/gio.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Declares OpenFile and SaveFile, each taking a parent window, a title and an options dictionary
// and returning a request object path, plus a read-only version property. OnBusAcquired registers
// the first interface in this XML.
constexpr char kIntrospection[] =
    "<node><interface name='org.freedesktop.portal.FileChooser'>"
    "<method name='OpenFile'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='a{sv}' direction='in'/><arg type='o' direction='out'/></method>"
    "<method name='SaveFile'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='a{sv}' direction='in'/><arg type='o' direction='out'/></method>"
    "<property name='version' type='u' access='read'/>"
    "</interface></node>";
// OnGetProperty ignores the property name and answers this for every read.
constexpr guint32 kVersion = 3;
// Response codes in the Response signal: 0 carries a "uris" entry, 1 means cancelled and carries
// none.
constexpr guint32 kAnswered = 0;
constexpr guint32 kCancelled = 1;
// AnswerWhenDue runs at this interval until the --after file exists.
constexpr guint kAfterPollMs = 50;

// Set once in main before the loop starts, then only read by the callbacks.
std::string recordPath;
std::string answerUri;  // empty: the user cancels
std::string answerAfter;  // a file that must exist before the answer; empty: at once

// Opens in append mode for each call, so the records of all requests accumulate and each is on
// disk as soon as it is written. If the file cannot be opened, the text is dropped.
void AppendRecord(const std::string& text) {
    if (FILE* file = std::fopen(recordPath.c_str(), "ab")) {
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
}

// "method M", "title T", "folder F" and one "filter NAME: KIND/PATTERN ..." line per filter.
std::string Describe(const char* method, const char* title, GVariant* options) {
    // "current_folder" is read as a nul-terminated byte string ("^&ay"). Without "filters", only
    // the method, title and folder lines are written.
    std::string text = std::string("method ") + method + "\ntitle " + title + "\n";
    const gchar* folder = nullptr;
    if (g_variant_lookup(options, "current_folder", "^&ay", &folder)) text += std::string("folder ") + folder + "\n";
    GVariant* filters = g_variant_lookup_value(options, "filters", G_VARIANT_TYPE("a(sa(us))"));
    if (!filters) return text;
    GVariantIter iter;
    g_variant_iter_init(&iter, filters);
    const gchar* name = nullptr;
    GVariantIter* patterns = nullptr;
    while (g_variant_iter_next(&iter, "(&sa(us))", &name, &patterns)) {
        text += std::string("filter ") + name + ":";
        guint32 kind = 0;
        const gchar* pattern = nullptr;
        while (g_variant_iter_next(patterns, "(u&s)", &kind, &pattern))
            text += " " + std::to_string(kind) + "/" + pattern;
        text += "\n";
        g_variant_iter_free(patterns);
    }
    g_variant_unref(filters);
    return text;
}

// For example, sender ":1.42" with token "t" gives ".../request/1_42/t": the leading colon is
// dropped and dots become underscores.
std::string RequestPath(const char* sender, const char* token) {
    std::string name = sender[0] == ':' ? sender + 1 : sender;
    for (char& c : name)
        if (c == '.') c = '_';
    return "/org/freedesktop/portal/desktop/request/" + name + "/" + token;
}

struct Request {
    GDBusConnection* bus;
    std::string sender, path;
};

// The signal is addressed to the calling sender only.
void SendResponse(GDBusConnection* bus, const char* sender, const std::string& path) {
    GVariantBuilder results;
    g_variant_builder_init(&results, G_VARIANT_TYPE_VARDICT);
    if (!answerUri.empty()) {
        const gchar* uris[] = {answerUri.c_str(), nullptr};
        g_variant_builder_add(&results, "{sv}", "uris", g_variant_new_strv(uris, -1));
    }
    GVariant* response = g_variant_new("(ua{sv})", answerUri.empty() ? kCancelled : kAnswered, &results);
    g_dbus_connection_emit_signal(bus, sender, path.c_str(), "org.freedesktop.portal.Request", "Response",
                                  response, nullptr);
}

// Runs as a timeout source that owns its Request. It answers G_SOURCE_CONTINUE while the awaited
// file is missing, so it fires again after kAfterPollMs. Once it sends, it deletes the Request and
// removes the source.
gboolean AnswerWhenDue(gpointer data) {
    auto* request = static_cast<Request*>(data);
    if (!answerAfter.empty() && !g_file_test(answerAfter.c_str(), G_FILE_TEST_EXISTS)) return G_SOURCE_CONTINUE;
    SendResponse(request->bus, request->sender.c_str(), request->path);
    delete request;
    return G_SOURCE_REMOVE;
}

// The request path is returned before any Response is scheduled, so the caller holds the handle
// before the signal can arrive. Without a "handle_token", the token "token" is used.
void OnMethodCall(GDBusConnection* bus, const gchar* sender, const gchar*, const gchar*, const gchar* method,
                  GVariant* parameters, GDBusMethodInvocation* invocation, gpointer) {
    const gchar* parent = nullptr;
    const gchar* title = nullptr;
    GVariant* options = nullptr;
    // "@a{sv}" hands back its own reference to the options, which is released once the call is
    // done.
    g_variant_get(parameters, "(&s&s@a{sv})", &parent, &title, &options);
    const gchar* token = "token";
    g_variant_lookup(options, "handle_token", "&s", &token);
    std::string path = RequestPath(sender, token);
    AppendRecord(Describe(method, title, options));
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", path.c_str()));
    g_timeout_add(kAfterPollMs, AnswerWhenDue, new Request{bus, sender, path});
    g_variant_unref(options);
}

GVariant* OnGetProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GError**,
                        gpointer) {
    return g_variant_new_uint32(kVersion);
}

const GDBusInterfaceVTable kVtable = {OnMethodCall, OnGetProperty, nullptr, {nullptr}};

void OnBusAcquired(GDBusConnection* bus, const gchar*, gpointer) {
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    g_dbus_connection_register_object(bus, "/org/freedesktop/portal/desktop", node->interfaces[0], &kVtable,
                                      nullptr, nullptr, nullptr);
    g_dbus_node_info_unref(node);
}

// Flushed at once, so a parent reading stdout through a pipe sees "ready" without waiting for the
// buffer to fill.
void OnNameAcquired(GDBusConnection*, const gchar*, gpointer) {
    std::printf("ready\n");
    std::fflush(stdout);
}

// Losing the name, or failing to get it, ends the process with status 1.
void OnNameLost(GDBusConnection*, const gchar*, gpointer) { std::exit(1); }

}  // namespace

// Exits with 2 unless the arguments are RECORD --answer URI or RECORD --cancel. "--after" is
// honoured only when a value follows it, and next points just past the answer arguments.
int main(int argc, char** argv) {
    if (argc < 3) return 2;
    recordPath = argv[1];
    int next = 3;
    if (std::strcmp(argv[2], "--answer") == 0 && argc > 3) answerUri = argv[next++];
    else if (std::strcmp(argv[2], "--cancel") != 0) return 2;
    if (next + 1 < argc && std::strcmp(argv[next], "--after") == 0) answerAfter = argv[next + 1];
    g_bus_own_name(G_BUS_TYPE_SESSION, "org.freedesktop.portal.Desktop", G_BUS_NAME_OWNER_FLAGS_NONE,
                   OnBusAcquired, OnNameAcquired, OnNameLost, nullptr, nullptr);
    // The loop never returns; the process ends only through OnNameLost or a signal.
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_main_loop_run(loop);
}
