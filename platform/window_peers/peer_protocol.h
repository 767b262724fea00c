// The small exchange between processes about their top-level windows, over
// one Unix socket per process in the device state directory
// ("windows/<process id>"). Peers are told apart by the credentials of their
// connection, never by these names. One request per connection: a fixed 16-byte
// request, then the answer. Every number is a host-order 32-bit value.
//
//   list:  {kList, 0, 0, 0}            -> count, then count x {handle, thread}
//   close: {kClose, handle, WM_CLOSE, 0} -> {posted (1/0), error code}
//
// Only WM_CLOSE crosses: the other messages carry pointers or meanings that
// do not survive the trip to another process.
#pragma once

#include <cstdint>
#include <string>

namespace window_peers {

enum : uint32_t { kList = 1, kClose = 2 };
constexpr uint32_t kMaxWindows = 4096;

struct Request {
  uint32_t op;
  uint32_t handle;
  uint32_t message;
  uint32_t reserved;
};

struct WindowRecord {
  uint32_t handle;
  uint32_t thread;
};

// Directory of the sockets; empty when the state directory or the folder is
// missing or not to be trusted (PeerDirectoryProblem then says why). Only
// `create` makes what is missing: listing windows creates nothing.
std::string SocketDirectory(bool create);
// Why the last look for the directory found none to use; empty when it did.
std::string PeerDirectoryProblem();
// Socket of process `pid`, or empty when its path would not fit a socket address.
std::string SocketPath(const std::string& directory, uint32_t pid);
// True only when `path` is a socket (not a link) that nobody listens on: its process ended.
bool NobodyListens(const std::string& path);
// Removes the sockets of processes that ended without removing their own.
void RemoveDeadSockets(const std::string& directory);

// Set on the serving thread: its own EnumWindows lists this process's
// windows only, so two processes never wait on each other's answers.
extern thread_local bool t_ownWindowsOnly;

// Starts answering for this process's windows (idempotent).
void StartServing();

}  // namespace window_peers
