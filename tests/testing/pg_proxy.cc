/*
 * Each client connection is relayed to the real server over a second socket, with both byte
 * streams cut into whole protocol messages so that a chosen one can trigger the fault. One thread
 * runs Accept(), which starts a Serve() thread per connection. Those threads share the counters
 * and flags under mu_ and report through cv_, on which AwaitDone() and AwaitHeld() sleep. The
 * stop_ pipe wakes every poll() when the proxy is destroyed.
 */
#include "tests/testing/pg_proxy.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string_view>

#include "tavlo/ascii.h"

namespace tavlo::testing {
namespace {

bool FillAddress(const std::string& path, sockaddr_un* addr) {
  std::memset(addr, 0, sizeof *addr);
  addr->sun_family = AF_UNIX;
  // The path must leave room for its terminating NUL: with the 108 bytes of Linux, 107 characters
  // fit.
  if (path.size() >= sizeof addr->sun_path) return false;
  std::memcpy(addr->sun_path, path.c_str(), path.size() + 1);
  return true;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error; without it SIGPIPE would end the
    // whole test process. send() may take only part of the bytes, hence the loop.
    ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

uint32_t BigEndian32(std::string_view s) {
  // Going through unsigned char keeps bytes above 0x7f from being sign-extended into the higher
  // ones.
  auto b = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(s[i])); };
  return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}

// The length of the first whole message of `buf`, or 0 while it is partial.
// `typed`: a type byte comes before the length (every message but the
// client's first).
size_t MessageLength(std::string_view buf, bool typed) {
  size_t head = typed ? 1 : 0;
  if (buf.size() < head + 4) return 0;
  // The length field counts itself but not the type byte. A simple query "COMMIT" carries 4 + 7 =
  // 11, so the whole message has 12 bytes.
  size_t length = head + BigEndian32(buf.substr(head, 4));
  return buf.size() >= length ? length : 0;
}

// Whether the client's message `m` runs COMMIT: a simple query, or the Parse
// of an extended one.
bool IsCommit(std::string_view m) {
  if (m.empty() || (m[0] != 'Q' && m[0] != 'P')) return false;
  // Skips the type byte and the length. In a Parse message a NUL-terminated statement name,
  // possibly empty, comes before the query text.
  std::string_view body = m.substr(5);
  if (m[0] == 'P') {
    size_t name_end = body.find('\0');
    if (name_end == std::string_view::npos) return false;
    body.remove_prefix(name_end + 1);
  }
  std::string_view query = body.substr(0, body.find('\0'));
  while (!query.empty() && (query.back() == ' ' || query.back() == ';')) query.remove_suffix(1);
  return AsciiUpper(query) == "COMMIT";
}

// Whether the server's message `m` tells that a COMMIT was carried out.
bool IsCommitDone(std::string_view m) {
  // The explicit length 7 keeps the NUL in the comparison, so a longer tag that merely starts with
  // COMMIT does not match.
  return m.size() >= 5 && m[0] == 'C' && m.substr(5, 7) == std::string_view("COMMIT\0", 7);
}

}  // namespace

PgProxy::PgProxy(const std::string& socket_dir, const std::string& port, Fault fault)
    : server_path_(socket_dir + "/.s.PGSQL." + port), fault_(fault) {
  sockaddr_un addr;
  // The socket has the same file name as the server's, in a folder of its own, so a client changes
  // only its host and keeps the port.
  std::string path = dir_.File(".s.PGSQL." + port);
  listener_ = socket(AF_UNIX, SOCK_STREAM, 0);
  if (listener_ < 0 || !FillAddress(path, &addr) ||
      bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(listener_, 8) != 0 || pipe(stop_) != 0) {
    ADD_FAILURE() << "the proxy cannot listen at " << path << ": " << std::strerror(errno);
    return;
  }
  acceptor_ = std::thread([this] { Accept(); });
}

PgProxy::~PgProxy() {
  // A session holding a COMMIT waits on cv_, not in poll(), so it must be released before the
  // joins below or they would never return.
  Release();
  if (stop_[1] >= 0) {
    // Nobody reads this byte, so the pipe stays readable and wakes the acceptor and all sessions
    // alike.
    ssize_t ignored = write(stop_[1], "x", 1);
    (void)ignored;
  }
  // The acceptor is the one thread that adds to sessions_; once it is joined, the vector can be
  // walked without the lock.
  if (acceptor_.joinable()) acceptor_.join();
  for (std::thread& t : sessions_) t.join();
  for (int fd : {listener_, stop_[0], stop_[1]}) {
    if (fd >= 0) close(fd);
  }
}

void PgProxy::AwaitDone() {
  std::unique_lock<std::mutex> lock(mu_);
  // Under kNone and kHoldCommit no session reports a fault, so this wait would not end.
  cv_.wait(lock, [this] { return faulted_ && open_ == 0; });
}

void PgProxy::AwaitHeld() {
  std::unique_lock<std::mutex> lock(mu_);
  cv_.wait(lock, [this] { return held_; });
}

void PgProxy::Release() {
  std::lock_guard<std::mutex> lock(mu_);
  released_ = true;
  cv_.notify_all();
}

void PgProxy::Ended(bool faulted) {
  std::lock_guard<std::mutex> lock(mu_);
  --open_;
  faulted_ = faulted_ || faulted;
  cv_.notify_all();
}

void PgProxy::Accept() {
  for (;;) {
    pollfd fds[2] = {{listener_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) return;
    int client = accept(listener_, nullptr, nullptr);
    if (client < 0) continue;
    std::lock_guard<std::mutex> lock(mu_);
    // Counted before the thread starts, so that Ended() cannot run first and AwaitDone() cannot
    // miss a connection just accepted.
    ++open_;
    sessions_.emplace_back([this, client] { Serve(client); });
  }
}

void PgProxy::Serve(int client) {
  sockaddr_un addr;
  int server = socket(AF_UNIX, SOCK_STREAM, 0);
  if (server < 0 || !FillAddress(server_path_, &addr) ||
      connect(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(client);
    if (server >= 0) close(server);
    // Balances the count made in Accept(), without claiming that the fault has happened.
    Ended(false);
    return;
  }
  std::string from_client, from_server;
  bool startup_seen = false, commit_sent = false, silent = false, faulted = false;
  bool open = true;
  while (open) {
    pollfd fds[3] = {{client, POLLIN, 0}, {server, POLLIN, 0}, {stop_[0], POLLIN, 0}};
    if (poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[2].revents != 0) break;
    char buf[65536];
    for (int side = 0; side < 2 && open; ++side) {
      if (fds[side].revents == 0) continue;
      ssize_t n = recv(fds[side].fd, buf, sizeof buf, 0);
      if (n <= 0) {
        open = false;
        break;
      }
      // A silent session still reads and discards, which is how it notices that a side has closed.
      if (silent) continue;
      std::string& pending = side == 0 ? from_client : from_server;
      pending.append(buf, static_cast<size_t>(n));
      std::string pass;
      size_t length;
      // One read may bring several messages or part of one; an unfinished tail stays in `pending`
      // for the next read.
      while (open && !silent && (length = MessageLength(pending, side == 1 || startup_seen)) > 0) {
        std::string_view m(pending.data(), length);
        if (side == 0 && !startup_seen) {
          startup_seen = true;
        } else if (side == 0 && m[0] == 'd' && fault_ == Fault::kDropCopyData) {
          faulted = true;
          open = false;
          break;
        } else if (side == 0 && IsCommit(m) && fault_ == Fault::kHoldCommit) {
          // The wait blocks this session in both directions. Afterwards the COMMIT falls through
          // to the append below, and since released_ stays true, later ones are not held.
          std::unique_lock<std::mutex> lock(mu_);
          held_ = true;
          cv_.notify_all();
          cv_.wait(lock, [this] { return released_; });
        } else if (side == 0 && IsCommit(m) && fault_ != Fault::kNone) {
          // kDropCommit ends the session here and kSilentAtCommit mutes it, both before COMMIT is
          // appended. kDropCommitAnswer lets it through and counts as faulted only when the
          // server's answer arrives.
          commit_sent = true;
          faulted = fault_ != Fault::kDropCommitAnswer;
          open = fault_ != Fault::kDropCommit;
          silent = fault_ == Fault::kSilentAtCommit;
          if (!open || silent) break;
        } else if (side == 1 && commit_sent && IsCommitDone(m) &&
                   fault_ == Fault::kDropCommitAnswer) {
          faulted = true;
          open = false;
          break;
        }
        // `m` points into `pending`, so it must be copied before the erase.
        pass.append(m);
        pending.erase(0, length);
      }
      // This also runs after a fault: messages that came ahead of the dropped one in the same read
      // are still delivered.
      if (!WriteAll(side == 0 ? server : client, pass)) open = false;
    }
  }
  close(client);
  close(server);
  // Reported after both sockets are closed, so AwaitDone() returns with the connections really
  // gone.
  Ended(faulted);
}

}  // namespace tavlo::testing
