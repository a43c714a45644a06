#include "shell/application.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <asio/post.hpp>
#include <asio/thread_pool.hpp>
#include <libsoup/soup.h>
#include <algorithm>
#include <array>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>

#include "app/commands.hpp"
#include "app/startup.hpp"
#include "backend/lan/lan_server.hpp"
#include "backend/repositories/pictures.hpp"
#include "lib/picture_address.hpp"
#include "platform/paths.hpp"
#include "shell/app_context.hpp"
#include "shell/downloads.hpp"
#include "shell/graphics.hpp"
#include "shell/navigation_guard.hpp"
#include "shell/page_messages.hpp"
#include "shell/page_scripts.hpp"
#include "shell/single_copy.hpp"
#include "shell/start_gate.hpp"

namespace korvane::shell {

namespace {

constexpr const char* kScheme = "app";
constexpr const char* kStartUri = "app://localhost/";

struct Options {
  bool automation = false;  // lets WebKitWebDriver drive the window (tests only)
};

// Everything the GTK callbacks reach. Created once and never freed: it lives as long as the process.
struct Program {
  AppContext app;
  Options options;
  bool software_rendering = false;  // OpenGL is drawn in software only (see graphics.hpp)
  CommandContext commands;
  std::unique_ptr<asio::thread_pool> pool;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  // Paths that running downloads are about to write: a second download never picks one of them.
  std::set<std::string> reserved_downloads;
  // The kiosk holds the window (it was opened with the PIN and is left only with it): the page tells the
  // window, which then refuses every navigation, history step and reload besides the page's own.
  bool kiosk_locked = false;
  // The set-up hook runs beside the event loop, so the page loads meanwhile; the page's commands wait
  // for it here.
  StartGate setup_done;
};

// ---- the app:// scheme: the embedded UI and the pictures ----

// A picture read for a request, handed back to the main thread to answer it.
struct PictureReply {
  WebKitURISchemeRequest* request;
  PictureAnswer answer;
};

gboolean finish_picture_request(gpointer data) {
  std::unique_ptr<PictureReply> r(static_cast<PictureReply*>(data));
  auto* body = new std::string(std::move(r->answer.bytes));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer b) { delete static_cast<std::string*>(b); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  if (r->answer.status == 200) {
    webkit_uri_scheme_response_set_content_type(response, r->answer.content_type.c_str());
    // The headers given here are all the answer carries: its type too.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_set_content_type(headers, r->answer.content_type.c_str(), nullptr);
    soup_message_headers_append(headers, "Cache-Control", pictures::kCacheControl);
    soup_message_headers_append(headers, "ETag", r->answer.etag.c_str());
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    soup_message_headers_append(headers, "Content-Security-Policy", pictures::kContentSecurityPolicy);
    webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  }
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(r->answer.status), nullptr);
  webkit_uri_scheme_request_finish_with_response(r->request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
  g_object_unref(r->request);
  return G_SOURCE_REMOVE;
}

// A picture is read on the command pool (never on the main thread) once the back end is set up.
void serve_picture_request(Program* p, WebKitURISchemeRequest* request, std::string path) {
  g_object_ref(request);
  p->setup_done.run_or_hold([p, request, path = std::move(path)] {
    asio::post(*p->pool, [state = p->commands.state, request, path] {
      auto* reply = new PictureReply{request, {}};
      try {
        if (state) reply->answer = state->with_reader([&](db::Connection& c) { return picture_answer(c, path); });
      } catch (const std::exception&) {
        reply->answer = PictureAnswer{};
      }
      g_main_context_invoke(nullptr, finish_picture_request, reply);
    });
  });
}

void serve_app_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* p = static_cast<Program*>(data);
  const char* path = webkit_uri_scheme_request_get_path(request);
  if (path && std::string_view(path).starts_with(pictures::kAddressPrefix)) {
    serve_picture_request(p, request, path);
    return;
  }
  std::optional<ServedAsset> served;
  std::string failure = "not found";
  try {
    served = serve_asset(p->app.assets, path && *path ? path : "/");
  } catch (const std::exception& e) {
    failure = e.what();
  }
  if (!served) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, failure.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  auto* body = new std::string(std::move(served->body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer b) { delete static_cast<std::string*>(b); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_content_type(response, served->content_type.c_str());
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// ---- the command bridge ----

// One call waiting for its answer. Created and finished on the main thread; only `ok`, `json_text`
// and `error` are written by the worker that ran the command.
struct PendingReply {
  WebKitScriptMessageReply* reply = nullptr;
  JSCContext* js = nullptr;
  bool ok = false;
  std::string json_text;
  std::string error;
};

gboolean deliver_reply(gpointer data) {
  std::unique_ptr<PendingReply> r(static_cast<PendingReply*>(data));
  if (r->ok) {
    // JSON text: the page's bridge script decodes it (see kBridgeScript).
    JSCValue* value = jsc_value_new_string(r->js, r->json_text.c_str());
    webkit_script_message_reply_return_value(r->reply, value);
    g_object_unref(value);
  } else {
    webkit_script_message_reply_return_error_message(r->reply, r->error.c_str());
  }
  webkit_script_message_reply_unref(r->reply);
  g_object_unref(r->js);
  return G_SOURCE_REMOVE;
}

// Hands the answer to the main thread (at once when already there).
void answer_on_main_thread(PendingReply* r) { g_main_context_invoke(nullptr, deliver_reply, r); }

// Whether the window shows the program's own page, the only document the page's handlers answer.
bool shows_app_page(Program* p) {
  const char* uri = p->view ? webkit_web_view_get_uri(p->view) : nullptr;
  return uri && is_app_page(uri);
}

gboolean on_bridge_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                           gpointer data) {
  auto* p = static_cast<Program*>(data);
  if (!shows_app_page(p)) {
    webkit_script_message_reply_return_error_message(reply, "The command bridge serves the program's own page only.");
    return TRUE;
  }
  char* text = jsc_value_to_json(value, 0);
  auto read = read_bridge_call(text ? text : "");
  g_free(text);
  if (auto* error = std::get_if<std::string>(&read)) {
    webkit_script_message_reply_return_error_message(reply, error->c_str());
    return TRUE;
  }
  auto& call = std::get<BridgeCall>(read);
  auto* pending = new PendingReply;
  pending->reply = webkit_script_message_reply_ref(reply);
  pending->js = JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)));
  if (auto shell = answer_shell_command(call.cmd)) {
    pending->ok = shell->ok;
    pending->json_text = result_json_text(shell->value);
    pending->error = shell->error;
    answer_on_main_thread(pending);
    return TRUE;
  }
  auto run = [p, pending, cmd = std::move(call.cmd), args = std::move(call.args)]() mutable {
    bool taken = dispatch_command(p->commands, *p->pool, cmd, std::move(args), [pending](CommandResult r) {
      pending->ok = r.ok;
      if (r.ok) pending->json_text = r.text ? *r.text : result_json_text(r.value);
      else pending->error = std::move(r.error);
      answer_on_main_thread(pending);
    });
    if (!taken) {
      pending->error = command_not_found_text(cmd);
      answer_on_main_thread(pending);
    }
  };
  p->setup_done.run_or_hold(std::move(run));
  return TRUE;
}

// ---- the link opener ----

void on_url_opened(GObject*, GAsyncResult* result, gpointer data) {
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri_finish(result, &error)) {
    std::fprintf(stderr, "could not open %s: %s\n", static_cast<char*>(data), error->message);
    g_error_free(error);
  }
  g_free(data);
}

gboolean on_open_url_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply*,
                             gpointer data) {
  auto* p = static_cast<Program*>(data);
  if (!shows_app_page(p) || !jsc_value_is_string(value)) return TRUE;
  char* url = jsc_value_to_string(value);
  if (is_openable_url(url)) {
    GdkAppLaunchContext* launch = gdk_display_get_app_launch_context(gtk_widget_get_display(p->window));
    g_app_info_launch_default_for_uri_async(url, G_APP_LAUNCH_CONTEXT(launch), nullptr, on_url_opened, g_strdup(url));
    g_object_unref(launch);
  }
  g_free(url);
  return TRUE;
}

// ---- navigation ----

// A file dropped on the window belongs to the page (its drop handler reads it); the webview never
// navigates to a local file. While the kiosk holds the window no document is loaded at all: no reload, no
// step to another entry of the history, no other address. Only the page's own blob: addresses pass (its
// receipt picture is saved through one, as a download).
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const bool held = static_cast<Program*>(data)->kiosk_locked && !(uri && g_str_has_prefix(uri, "blob:app://localhost/"));
  if (held || (uri && g_ascii_strncasecmp(uri, "file:", 5) == 0)) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  return FALSE;
}

// The page reports whether the kiosk holds the window (true once it is opened with the PIN, false once it
// is left with the PIN).
gboolean on_kiosk_lock_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply*, gpointer data) {
  auto* p = static_cast<Program*>(data);
  if (shows_app_page(p) && jsc_value_is_boolean(value)) p->kiosk_locked = jsc_value_to_boolean(value);
  return TRUE;
}

// The context menu offers editing in text fields and nothing else: no back, forward, stop or reload.
gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult* hit, gpointer) {
  return filter_context_menu(menu, hit && webkit_hit_test_result_context_is_editable(hit)) ? FALSE : TRUE;
}

// While the kiosk holds the window, the keys that step through the history or reload reach neither WebKit
// nor the page.
gboolean on_key_press(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto* p = static_cast<Program*>(data);
  return p->kiosk_locked && is_navigation_key(event->keyval, static_cast<GdkModifierType>(event->state));
}

// ... and neither do the mouse's back and forward buttons.
gboolean on_history_button(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* p = static_cast<Program*>(data);
  return p->kiosk_locked && is_history_button(event->button);
}

// ---- downloads (receipt images) ----

// One download from the page: the file name it asked for and the path chosen for it.
struct DownloadJob {
  Program* p;
  std::string name;
  std::string path;
  bool reported = false;  // the failure is already told (the download was cancelled for it)
};

// The user's downloads folder, or the home folder when none is configured.
std::string downloads_folder() {
  const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  return dir && *dir ? dir : g_get_home_dir();
}

// The page has already said "saved": a failure is told in the window, through the page's toasts.
void report_download_failure(Program* p, const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  const std::string detail = json{{"message", text}}.dump(-1, ' ', true);
  const std::string script =
      "window.dispatchEvent(new CustomEvent('korvane-download-failed', {detail: " + detail + "}));";
  webkit_web_view_evaluate_javascript(p->view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

gboolean on_download_decide_destination(WebKitDownload* download, const char* suggested, gpointer data) {
  auto* job = static_cast<DownloadJob*>(data);
  Program* p = job->p;
  job->name = download_file_name(suggested ? suggested : "");
  const std::string folder = downloads_folder();
  // A configured downloads folder that does not exist yet is made.
  if (g_mkdir_with_parents(folder.c_str(), 0755) != 0) {
    const int error = errno;
    job->reported = true;
    report_download_failure(p, download_failed_text(job->name, "the folder " + folder + " cannot be used (" +
                                                                   g_strerror(error) + ")"));
    webkit_download_cancel(download);
    return TRUE;
  }
  const std::filesystem::path path =
      unique_download_path(folder, job->name, [p](const std::filesystem::path& candidate) {
        std::error_code ec;
        return p->reserved_downloads.count(candidate.string()) > 0 ||
               std::filesystem::exists(std::filesystem::symlink_status(candidate, ec));
      });
  job->path = path.string();
  p->reserved_downloads.insert(job->path);
  webkit_download_set_allow_overwrite(download, FALSE);
  char* uri = g_filename_to_uri(job->path.c_str(), nullptr, nullptr);
  webkit_download_set_destination(download, uri ? uri : job->path.c_str());
  g_free(uri);
  return TRUE;
}

void on_download_failed(WebKitDownload*, GError* error, gpointer data) {
  auto* job = static_cast<DownloadJob*>(data);
  if (job->reported || g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER)) return;
  report_download_failure(job->p, download_failed_text(job->name, error ? error->message : "unknown error"));
}

// Emitted last, after a success or a failure.
void on_download_finished(WebKitDownload*, gpointer data) {
  auto* job = static_cast<DownloadJob*>(data);
  job->p->reserved_downloads.erase(job->path);
  job->path.clear();
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  auto* job = new DownloadJob{static_cast<Program*>(data), "download", {}};
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_download_decide_destination), job);
  g_signal_connect(download, "failed", G_CALLBACK(on_download_failed), job);
  g_signal_connect(download, "finished", G_CALLBACK(on_download_finished), job);
  g_object_weak_ref(
      G_OBJECT(download), [](gpointer j, GObject*) { delete static_cast<DownloadJob*>(j); }, job);
}

// ---- automation (tests) ----

WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer data) {
  return static_cast<Program*>(data)->view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto* p = static_cast<Program*>(data);
  unsigned major = 0, minor = 0, micro = 0;
  std::sscanf(p->app.version.c_str(), "%u.%u.%u", &major, &minor, &micro);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, p->app.product_name.c_str());
  webkit_application_info_set_version(info, major, minor, micro);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), p);
}

// ---- window ----

// The 16 x 16 window icon: a rounded teal square with a white bar, drawn here.
GdkPixbuf* make_window_icon() {
  constexpr int kSize = 16;
  auto* pixels = static_cast<guchar*>(g_malloc(kSize * kSize * 4));
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      guchar* px = pixels + (y * kSize + x) * 4;
      bool corner = (x == 0 || x == kSize - 1) && (y == 0 || y == kSize - 1);
      bool bar = x >= 4 && x <= 5 && y >= 3 && y <= 12;
      bool arm = (x >= 6 && x <= 11) && (std::abs((x - 6) - std::abs(y - 8)) <= 1) && y >= 3 && y <= 12;
      std::array<guchar, 4> color = corner        ? std::array<guchar, 4>{0, 0, 0, 0}
                                    : bar || arm ? std::array<guchar, 4>{255, 255, 255, 255}
                                                 : std::array<guchar, 4>{15, 118, 110, 255};
      std::memcpy(px, color.data(), 4);
    }
  }
  return gdk_pixbuf_new_from_data(pixels, GDK_COLORSPACE_RGB, TRUE, 8, kSize, kSize, kSize * 4,
                                  [](guchar* data, gpointer) { g_free(data); }, nullptr);
}

// The page asks for fullscreen (the kiosk does when it is unlocked); the window follows it in and out. WebKit
// goes on with its own handling afterwards.
gboolean on_enter_fullscreen(WebKitWebView*, gpointer data) {
  auto* p = static_cast<Program*>(data);
  if (p->window) gtk_window_fullscreen(GTK_WINDOW(p->window));
  return FALSE;
}

gboolean on_leave_fullscreen(WebKitWebView*, gpointer data) {
  auto* p = static_cast<Program*>(data);
  if (p->window) gtk_window_unfullscreen(GTK_WINDOW(p->window));
  return FALSE;
}

// The folder the running program lies in (empty when it cannot be told).
std::filesystem::path program_folder() {
  std::error_code error;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : self.parent_path();
}

WebKitWebContext* make_web_context(Program* p) {
  WebKitWebsiteDataManager* data = nullptr;
  try {
    // The page's own storage (theme and the like) lives with the program's data, apart from other
    // WebKit programs of the user.
    std::string data_dir = (platform::app_data_dir() / "webview").string();
    std::string cache_dir = std::string(g_get_user_cache_dir()) + "/" + p->app.identifier + "/webview";
    data = webkit_website_data_manager_new("base-data-directory", data_dir.c_str(), "base-cache-directory",
                                           cache_dir.c_str(), nullptr);
  } catch (const std::exception&) {
    // No data folder: the set-up hook stops the program with its message.
  }
  WebKitWebContext* web = data ? webkit_web_context_new_with_website_data_manager(data) : webkit_web_context_new();
  if (data) g_object_unref(data);

  // The program's web process extension (web_extension.cpp) lies in web-extensions/ beside the program and
  // is told whether the window draws in software only; without it the page works all the same.
  const std::filesystem::path folder = program_folder();
  std::error_code error;
  if (!folder.empty() && std::filesystem::is_directory(folder / "web-extensions", error)) {
    webkit_web_context_set_web_extensions_directory(web, (folder / "web-extensions").c_str());
    webkit_web_context_set_web_extensions_initialization_user_data(web, g_variant_new_boolean(p->software_rendering));
  }

  // The scheme is secure and CORS-enabled before any view exists: the page is a secure context.
  webkit_web_context_register_uri_scheme(web, kScheme, serve_app_request, p, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);

  g_signal_connect(web, "download-started", G_CALLBACK(on_download_started), p);

  if (p->options.automation) {
    webkit_web_context_set_automation_allowed(web, TRUE);
    g_signal_connect(web, "automation-started", G_CALLBACK(on_automation_started), p);
  }
  return web;
}

void create_window(Program* p, WebKitWebContext* web) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  std::string bridge_signal = std::string("script-message-with-reply-received::") + kBridgeHandler;
  g_signal_connect(content, bridge_signal.c_str(), G_CALLBACK(on_bridge_message), p);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kBridgeHandler, nullptr);
  std::string opener_signal = std::string("script-message-with-reply-received::") + kOpenUrlHandler;
  g_signal_connect(content, opener_signal.c_str(), G_CALLBACK(on_open_url_message), p);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kOpenUrlHandler, nullptr);
  std::string lock_signal = std::string("script-message-with-reply-received::") + kKioskLockHandler;
  g_signal_connect(content, lock_signal.c_str(), G_CALLBACK(on_kiosk_lock_message), p);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kKioskLockHandler, nullptr);
  // The page's scripts never go into a picture opened as a document.
  static const gchar* const pictures_as_documents[] = {"app://localhost/pictures/*", nullptr};
  for (const char* source : {kBridgeScript, kLinkOpenerScript}) {
    WebKitUserScript* script =
        webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                               nullptr, pictures_as_documents);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  }

  // Only our own page is ever shown, and the kiosk's screensaver plays its ads with sound.
  WebKitWebsitePolicies* policies = webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);
  p->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web, "user-content-manager", content,
                                         "website-policies", policies, "is-controlled-by-automation",
                                         gboolean(p->options.automation), nullptr));
  g_object_unref(policies);
  g_object_unref(content);
  g_signal_connect(p->view, "decide-policy", G_CALLBACK(on_decide_policy), p);
  g_signal_connect(p->view, "enter-fullscreen", G_CALLBACK(on_enter_fullscreen), p);
  g_signal_connect(p->view, "leave-fullscreen", G_CALLBACK(on_leave_fullscreen), p);
  g_signal_connect(p->view, "context-menu", G_CALLBACK(on_context_menu), p);
  g_signal_connect(p->view, "button-press-event", G_CALLBACK(on_history_button), p);
  g_signal_connect(p->view, "button-release-event", G_CALLBACK(on_history_button), p);
  // No swipe through the history on a touch pad or touch screen.
  webkit_settings_set_enable_back_forward_navigation_gestures(webkit_web_view_get_settings(p->view), FALSE);
  // With OpenGL in software only, compositing through it costs the web process about half its memory and
  // gains nothing: draw without hardware acceleration then. A real GPU keeps WebKit's own policy.
  if (p->software_rendering) {
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(p->view),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }

  p->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(p->window);
  gtk_window_set_title(window, p->app.window.title.c_str());
  gtk_window_set_default_size(window, p->app.window.width, p->app.window.height);
  gtk_window_set_resizable(window, TRUE);
  gtk_widget_set_name(p->window, p->app.window.label.c_str());
  GdkPixbuf* icon = make_window_icon();
  gtk_window_set_icon(window, icon);
  g_object_unref(icon);
  gtk_container_add(GTK_CONTAINER(p->window), GTK_WIDGET(p->view));
  g_signal_connect(p->window, "destroy", G_CALLBACK(stop_listening_for_later_starts), nullptr);
  g_signal_connect(p->window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  g_signal_connect(p->window, "key-press-event", G_CALLBACK(on_key_press), p);

  webkit_web_view_load_uri(p->view, kStartUri);
  gtk_widget_show_all(p->window);
  gtk_window_present(window);
  gtk_widget_grab_focus(GTK_WIDGET(p->view));
}

// Initialises GTK and opens the display. GDK probes GLX while it opens the display, which loads the whole
// OpenGL driver (a tenth of a second and some memory with llvmpipe) although the window never draws through
// GDK's OpenGL; with software rendering WebKit does not either (it draws without acceleration, see
// create_window), so the probe is turned off then. A GDK_GL of the user's own is kept, and ours is gone again
// before anything else starts: no helper process or opened link inherits it.
bool open_display(int* argc, char*** argv, bool software_rendering) {
  const bool skip_gl = software_rendering && !g_getenv("GDK_GL");
  if (skip_gl) g_setenv("GDK_GL", "disable", TRUE);
  const bool opened = gtk_init_check(argc, argv);
  if (skip_gl) g_unsetenv("GDK_GL");
  return opened;
}

// ---- the set-up hook ----

// Runs on the main thread once the set-up hook has finished: the commands that waited for it run now.
gboolean on_setup_finished(gpointer data) {
  static_cast<Program*>(data)->setup_done.open();
  return G_SOURCE_REMOVE;
}

// Opens the database and starts the LAN services on a thread of its own while the event loop serves the
// page; a failure stops the program with its message. The commands see the context only after
// on_setup_finished, which the main loop runs after everything written here.
void start_setup(Program* p) {
  std::thread([p] {
    try {
      setup_application(p->commands, *p->pool,
                        LanOptions{lan::kLanApiPort, lan::kKioskPagePort, lan::page_asset_lookup(p->app.assets)});
    } catch (const FatalError& e) {
      fatal(e.what());
    } catch (const std::exception& e) {
      fatal(std::string("error: ") + e.what());
    }
    // Always queued for the main loop: g_main_context_invoke would run it on this thread while the main
    // thread is still building the window and does not yet own the loop.
    g_idle_add_full(G_PRIORITY_DEFAULT, on_setup_finished, p, nullptr);
  }).detach();
}

// Claims the data folder for this copy (true). While another copy holds it, asks that one to bring its window
// forward, says so and answers false; a copy that is ending (it no longer answers) lets go of the folder within
// moments, and this one then claims it. FatalError when the folder cannot be claimed at all.
bool claim_or_hand_over(const std::filesystem::path& data_dir) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    try {
      claim_data_folder(data_dir);
      return true;
    } catch (const AlreadyRunning& e) {
      const bool reached = ask_running_copy_forward(data_dir);
      if (reached || std::chrono::steady_clock::now() > give_up) {
        std::fprintf(stderr, "%s%s\n", e.what(), reached ? " Its window was brought forward." : "");
        std::fflush(stderr);
        return false;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

}  // namespace

int run_application(int argc, char** argv) {
  auto* p = new Program;
  p->app = build_app_context_on_start_thread();

  g_set_prgname(p->app.product_name.c_str());
  g_set_application_name(p->app.product_name.c_str());
  p->software_rendering = software_rendering_only(read_graphics_environment());
  if (!open_display(&argc, &argv, p->software_rendering)) {
    const char* display = gdk_get_display_arg_name();
    fatal(std::string("error: cannot open display ") + (display ? display : "(DISPLAY is not set)"));
  }
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--automation") == 0) p->options.automation = true;
    else fatal(std::string("error: unknown option ") + argv[i] + " (usage: korvane-pos [--automation])");
  }

  // One copy per data folder, claimed before anything reads the database: a later start (a second click on
  // the launcher) brings this window forward and changes nothing.
  try {
    const std::filesystem::path data_dir = resolve_data_dir();
    if (!claim_or_hand_over(data_dir)) _exit(0);
    listen_for_later_starts(data_dir, [p] {
      if (!p->window) return;
      gtk_window_deiconify(GTK_WINDOW(p->window));
      gtk_window_present(GTK_WINDOW(p->window));
    });
  } catch (const FatalError& e) {
    fatal(e.what());
  }

  p->pool = std::make_unique<asio::thread_pool>(std::max(4u, std::thread::hardware_concurrency()));
  start_setup(p);
  create_window(p, make_web_context(p));
  gtk_main();
  // Closing the window ends the process without waiting for running commands, once the database's log
  // is in the file (after a command still writing, if any); SQLite recovers anything left at the next open.
  if (p->setup_done.is_open()) finish_database(p->commands);
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(0);
}

}  // namespace korvane::shell
