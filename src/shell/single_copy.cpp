/*
 * Lets a second start find the running copy through an abstract Unix socket whose name both sides
 * derive from the data folder. The running copy listens from listen_for_later_starts until
 * stop_listening_for_later_starts, and ask_running_copy_forward connects to it. No bytes are
 * exchanged: the connection itself is the request, and on_incoming answers it by running the
 * callback.
 */
#include "shell/single_copy.hpp"

#include <gio/gio.h>
#include <gio/gunixsocketaddress.h>
#include <unistd.h>

#include <string>

namespace korvane::shell {

namespace {

GSocketService* listening = nullptr;  // the running copy's service, kept while its window is open

GSocketAddress* socket_address(const std::filesystem::path& data_dir) {
  std::error_code ec;
  // Resolves links and relative parts, so that two spellings of one folder give the same socket
  // name.
  std::filesystem::path folder = std::filesystem::weakly_canonical(data_dir, ec);
  if (ec) folder = data_dir;
  // The digest keeps the name at 12 + 64 = 76 characters however long the path is, which fits the
  // short limit for Unix socket names.
  gchar* digest = g_compute_checksum_for_string(G_CHECKSUM_SHA256, folder.c_str(), -1);
  const std::string name = std::string("korvane-pos-") + digest;
  g_free(digest);
  return g_unix_socket_address_new_with_type(name.c_str(), static_cast<gint>(name.size()),
                                             G_UNIX_SOCKET_ADDRESS_ABSTRACT);
}

gboolean on_incoming(GSocketService*, GSocketConnection* connection, GObject*, gpointer data) {
  GCredentials* peer = g_socket_get_credentials(g_socket_connection_get_socket(connection), nullptr);
  // An abstract socket has no file permissions, so the user is compared here; a peer whose
  // credentials cannot be read is not answered.
  const bool same_user = peer && g_credentials_get_unix_user(peer, nullptr) == getuid();
  if (peer) g_object_unref(peer);
  if (same_user) (*static_cast<std::function<void()>*>(data))();
  return TRUE;  // the connection closes once the signal lets go of it
}

}  // namespace

void listen_for_later_starts(const std::filesystem::path& data_dir, std::function<void()> come_forward) {
  GSocketService* service = g_socket_service_new();
  GSocketAddress* address = socket_address(data_dir);
  const bool added =
      g_socket_listener_add_address(G_SOCKET_LISTENER(service), address, G_SOCKET_TYPE_STREAM,
                                    G_SOCKET_PROTOCOL_DEFAULT, nullptr, nullptr, nullptr);
  g_object_unref(address);
  if (!added) {
    g_object_unref(service);
    return;
  }
  // Kept for the life of the process, as is the service until stop_listening_for_later_starts.
  auto* handler = new std::function<void()>(std::move(come_forward));
  g_signal_connect(service, "incoming", G_CALLBACK(on_incoming), handler);
  g_socket_service_start(service);
  listening = service;
}

void stop_listening_for_later_starts() {
  if (!listening) return;
  g_socket_service_stop(listening);
  // Stopping alone leaves the socket bound, and new connections would queue unanswered; closing it
  // frees the name, so a later start fails to connect.
  g_socket_listener_close(G_SOCKET_LISTENER(listening));
  listening = nullptr;
}

bool ask_running_copy_forward(const std::filesystem::path& data_dir) {
  GSocketClient* client = g_socket_client_new();
  GSocketAddress* address = socket_address(data_dir);
  GSocketConnection* connection =
      g_socket_client_connect(client, G_SOCKET_CONNECTABLE(address), nullptr, nullptr);
  g_object_unref(address);
  g_object_unref(client);
  if (!connection) return false;
  g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
  g_object_unref(connection);
  // True means that the connection was made, not that the window has already come forward.
  return true;
}

}  // namespace korvane::shell
