// A stand-in for the network between `tavlo` and a PostgreSQL server: it
// listens on a Unix socket of its own, passes the bytes of each connection on
// to the real server's socket and back, and reads the protocol's messages as
// they pass, so that it can fail a connection at one chosen moment: when the
// client sends COMMIT, or the rows of a COPY. Or it holds the COMMIT back until told to let it go,
// so that the run's transaction stays open, its locks held, for as long as a
// test needs.
//
// Thread safety: the proxy serves its connections on threads of its own; its
// methods may be called from any thread.
// Failure contract: a proxy that cannot listen fails the test that made it.
#ifndef TAVLO_TESTS_TESTING_PG_PROXY_H_
#define TAVLO_TESTS_TESTING_PG_PROXY_H_

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/testing/testing.h"

namespace tavlo::testing {

class PgProxy {
 public:
  enum class Fault {
    kNone,              // pass everything
    kDropCommit,        // break the connection instead of passing COMMIT on
    kDropCommitAnswer,  // pass COMMIT on, break the connection instead of
                        // passing the server's "COMMIT" answer back
    kSilentAtCommit,    // from COMMIT on, pass nothing either way; hold the
                        // connection open until the client closes it
    kHoldCommit,        // hold COMMIT back until Release(), then pass it on
    kDropCopyData,      // break the connection instead of passing the rows
                        // of a COPY ... FROM STDIN on
  };

  // Serves the server whose socket is `socket_dir`/.s.PGSQL.`port`.
  PgProxy(const std::string& socket_dir, const std::string& port, Fault fault);
  ~PgProxy();
  PgProxy(const PgProxy&) = delete;
  PgProxy& operator=(const PgProxy&) = delete;

  // The socket folder to give the client as its host (same port).
  const std::string& dir() const { return dir_.path(); }

  // Blocks until the fault has happened and every connection has ended.
  void AwaitDone();

  // kHoldCommit: blocks until a COMMIT is held back; Release() passes it on
  // (and any later one).
  void AwaitHeld();
  void Release();

 private:
  void Accept();
  void Serve(int client);
  void Ended(bool faulted);

  TempDir dir_;
  std::string server_path_;
  Fault fault_;
  int listener_ = -1;
  int stop_[2] = {-1, -1};
  std::thread acceptor_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<std::thread> sessions_;
  int open_ = 0;
  bool faulted_ = false;
  bool held_ = false;
  bool released_ = false;
};

}  // namespace tavlo::testing

#endif  // TAVLO_TESTS_TESTING_PG_PROXY_H_
