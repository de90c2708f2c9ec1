// Unix stream sockets between programs of one machine: the door listens on
// one in its session directory, the sysop's watcher connects to it.
//
// Every descriptor made here is close-on-exec (a child program never holds
// the socket) and, on the listening side, non-blocking, so that serving it
// never holds up the program that owns it.
//
// A listening socket's file gets mode 0600. A file left at the path by a
// program that no longer runs (a socket nobody accepts on) is replaced; a
// socket that somebody still listens on, or anything that is not a socket
// (a symbolic link included), is left alone and listening fails.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The longest path a socket address holds (sun_path without its NUL).
std::size_t MaxLocalSocketPathLength();

struct LocalListener {
  int fd = -1;  // -1 when listening failed
  std::string error;
  // The socket file made, so that only this file is removed at the end.
  dev_t device = 0;
  ino_t inode = 0;
  bool ok() const { return fd >= 0; }
};

// Listens on `path` (a host path). The error says why when it fails.
LocalListener ListenOnLocalSocket(const std::string& path);

// Closes the listener and removes its socket file, when the file at the path
// is still the one it made. Safe to call on a listener that failed.
void CloseLocalListener(LocalListener& listener, const std::string& path);

// Takes one waiting connection: a non-blocking, close-on-exec descriptor, or
// -1 when none waits.
int AcceptLocalConnection(int listen_fd);

enum class ConnectFailure : unsigned char {
  kNone,
  kNobodyListens,  // no file at the path, or no program accepts on it
  kNoAccess,       // the file or a directory on the way may not be used
  kTooLong,        // the path does not fit a socket address
  kOther,
};

struct LocalConnection {
  int fd = -1;  // a blocking, close-on-exec descriptor; -1 on failure
  ConnectFailure failure = ConnectFailure::kNone;
  std::string error;  // the system's reason, for kNoAccess and kOther
};

LocalConnection ConnectToLocalSocket(const std::string& path);

// Reads what waits on a connected socket, without waiting and at most
// `limit` bytes, appending it to `bytes`. False once the other end has
// closed the connection or it has failed.
bool ReceiveWaiting(int fd, std::string& bytes, std::size_t limit = 1 << 20);

// Sends what a connected socket takes at once, without waiting and without
// SIGPIPE: a peer that takes nothing now loses `bytes`, or their rest. False
// once the connection has failed (the other end has gone).
bool SendWithoutWaiting(int fd, std::string_view bytes);

// The user id of the program at the other end of a connected socket.
std::optional<uid_t> PeerUserId(int fd);

}  // namespace platform
