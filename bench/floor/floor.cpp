// The floor for the start-up and memory benchmark: the least a GTK3 + WebKitGTK
// program does to show one page from a custom scheme, with the web process sandbox on as the
// real program has it. Whatever the real program costs above this is its own. `floor --clock`
// shows a one-line clock that changes once a second instead: the least a page that draws a
// running timer costs.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string_view>

namespace {

template <auto Free>
struct Deleter {
  template <typename T>
  void operator()(T* ptr) const noexcept {
    Free(ptr);
  }
};

template <typename T>
using ObjectPtr = std::unique_ptr<T, Deleter<g_object_unref>>;
using ErrorPtr = std::unique_ptr<GError, Deleter<g_error_free>>;
using BytesPtr = std::unique_ptr<GBytes, Deleter<g_bytes_unref>>;

constexpr std::string_view kScheme = "floor";
constexpr std::string_view kStartUri = "floor://localhost/";
constexpr std::string_view kClockUri = "floor://localhost/clock";

// Same page colour as the real program's light theme, which the benchmark waits for.
constexpr std::string_view kPage =
    "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>floor</title>"
    "<style>html,body{margin:0;height:100%;background:#f7fafa;color:#1c2626;"
    "font:16px sans-serif}p{margin:0;padding:24px}</style></head>"
    "<body><p>Empty page served from the floor scheme.</p></body></html>";

constexpr std::string_view kClockPage =
    "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>floor</title>"
    "<style>html,body{margin:0;height:100%;background:#f7fafa;color:#1c2626;"
    "font:16px sans-serif}p{margin:0;padding:24px;font:48px monospace}</style></head>"
    "<body><p id=\"clock\"></p><script>"
    "const clock=document.getElementById('clock');"
    "const draw=()=>{const s=Math.floor(Date.now()/1000)%3600;"
    "clock.textContent=String(Math.floor(s/60)).padStart(2,'0')+':'+String(s%60).padStart(2,'0');"
    "setTimeout(draw,1002-Date.now()%1000);};draw();"
    "</script></body></html>";

void serve(WebKitURISchemeRequest* request, gpointer /*user_data*/) {
  const std::string_view path = webkit_uri_scheme_request_get_path(request);
  const std::string_view page = path == "/" ? kPage : path == "/clock" ? kClockPage : std::string_view{};
  if (page.empty()) {
    const ErrorPtr error{g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found")};
    webkit_uri_scheme_request_finish_error(request, error.get());
    return;
  }
  // The page is a static literal, so the bytes can point at it without a copy.
  const BytesPtr bytes{g_bytes_new_static(page.data(), page.size())};
  const ObjectPtr<GInputStream> stream{g_memory_input_stream_new_from_bytes(bytes.get())};
  webkit_uri_scheme_request_finish(request, stream.get(), static_cast<gint64>(page.size()),
                                   "text/html");
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  const bool clock = argc > 1 && std::string_view{argv[1]} == "--clock";

  WebKitWebContext* context = webkit_web_context_get_default();  // owned by WebKit
  // Before any web process exists: the sandbox applies to processes started after this call.
  webkit_web_context_set_sandbox_enabled(context, TRUE);
  webkit_web_context_register_uri_scheme(context, kScheme.data(), serve, nullptr, nullptr);

  // The toplevel is owned by GTK's window list; the web view is owned by the window once added.
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "floor");
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  GtkWidget* web_view = webkit_web_view_new_with_context(context);
  gtk_container_add(GTK_CONTAINER(window), web_view);
  gtk_widget_show_all(window);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(web_view), clock ? kClockUri.data() : kStartUri.data());
  gtk_main();
  return 0;
}
