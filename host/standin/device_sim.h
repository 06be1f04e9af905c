// A device on loopback TCP (a raw print port, like TCP 9100), for tests and
// kphost: it listens on a free port of 127.0.0.1, records every byte it
// receives, and sends the reply bytes queued for it to the connection that
// is open (or the next one). Connections are served one after the other, as
// a raw print port serves jobs. All functions are thread-safe.
//
// With PJL answers on, it reads what it receives line by line (a line ends
// at LF; UELs in front of "@PJL" are skipped) and answers as a device does,
// each reply ended by a form feed:
//   "@PJL INFO STATUS"    "@PJL INFO STATUS\r\nCODE=<code>\r\nDISPLAY=\"<text>\"\r\nONLINE=TRUE\r\n\f"
//   "@PJL INFO ID"        "@PJL INFO ID\r\n\"<model>\"\r\n\f"
//   "@PJL INFO PAGECOUNT" "@PJL INFO PAGECOUNT\r\n<n>\r\n\f"
//   "@PJL INFO CONFIG"    "@PJL INFO CONFIG\r\nMEMORY=<n>\r\n\f"
//   "@PJL INFO SERVICETAG" "@PJL INFO SERVICETAG\r\n<tag>\r\n\f" once a tag is set
//   other "@PJL INFO x"   "@PJL INFO x\r\n?\r\n\f"
//   "@PJL DINQUIRE LANG"  "@PJL DINQUIRE LANG\r\n<language>\r\n\f" once a language
//                         is set (no answer before)
//   "@PJL USTATUS DEVICE=ON" answers the status once as "@PJL USTATUS DEVICE\r\n..."
//   after "@PJL USTATUS JOB=ON": "@PJL JOB NAME=\"n\"" gives
//   "@PJL USTATUS JOB\r\nSTART\r\nNAME=\"n\"\r\n\f" and "@PJL EOJ NAME=\"n\""
//   "@PJL USTATUS JOB\r\nEND\r\nNAME=\"n\"\r\nPAGES=<pages>\r\n\f".
//
// Replies go out as the connection takes them: a sender that does not read
// does not keep the device from reading.
//
// Faults a test can script: Stall (stop reading; with the small receive
// buffer the sender soon blocks) and AllowRead (while stalled, read that
// many more bytes, then stall again: a slow reader at the test's pace),
// DropConnection (close the open connection now) or DropAfter (close it
// once a connection has received that many bytes), SetReplyPacing
// (replies sent in pieces of `bytes`, `delay` apart: the first piece at
// once, each next one when `delay` has passed since the last), and
// TalkAfterEnd (a connection whose sender has ended its side stays open
// until the queued replies are out, instead of closing at once).
//
// The pacing runs on real time, or on a clock the test gives (the virtual
// clock of its system): a piece then goes out only once that clock has
// moved `delay` past the last one, whatever real time passes, so that a
// test decides when the device speaks.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace compat {
class Clock;
}

namespace kphost {

class DeviceSimulator {
 public:
  DeviceSimulator();
  ~DeviceSimulator();
  DeviceSimulator(const DeviceSimulator&) = delete;
  DeviceSimulator& operator=(const DeviceSimulator&) = delete;

  // Starts listening on 127.0.0.1 at a port the system chooses (or `port`
  // when not 0); false with the reason in `error` when it cannot.
  bool Start(std::string* error, uint16_t port = 0);
  // Stops listening and closes every connection; the recording stays.
  void Stop();

  uint16_t port() const { return port_; }

  // Bytes to send: at once to the open connection, else to the next one.
  void QueueReply(std::string_view bytes);
  // Everything received so far, over all connections.
  std::string Received() const;
  // The bytes received on each connection so far, in order of acceptance.
  std::vector<std::string> Sessions() const;
  // Connections accepted so far.
  size_t Connections() const;
  // Waits (in real time) until at least `bytes` have been received, or
  // `connections` connections have ended; false when `timeout` passes first.
  bool WaitForBytes(size_t bytes, std::chrono::milliseconds timeout) const;
  bool WaitForClosedSessions(size_t connections, std::chrono::milliseconds timeout) const;

  // PJL answers (off by default) and what they report.
  void SetPjlAnswers(bool on);
  void SetStatus(int code, std::string display);
  void SetModel(std::string model);
  void SetPages(int pages);
  // The service tag and display language (a PJL language name) answered;
  // empty (the default) leaves them unanswered as above.
  void SetServiceTag(std::string tag);
  void SetDisplayLanguage(std::string language);

  // Scripted faults; see above. DropAfter(0) turns it off.
  void Stall(bool stalled);
  void AllowRead(size_t bytes);
  void TalkAfterEnd(bool on);
  void DropConnection();
  void DropAfter(size_t bytes);
  // Pieces of `bytes` (0: no pacing), `delay` apart on `clock` (real time
  // when null; the clock must stay valid while the pacing holds, until it
  // is set again or the device stops).
  void SetReplyPacing(size_t bytes, std::chrono::milliseconds delay, const compat::Clock* clock = nullptr);

 private:
  void Run();
  void Wake();
  // Answers the complete lines of `input` (under mutex_); what is left of an
  // unfinished line stays in it.
  void AnswerPjl(std::string& input);
  std::string StatusBody() const;
  // The pacing clock's time in ms (under mutex_).
  uint64_t PaceNowLocked() const;
  // How long (ms) the loop may wait before it looks at the pacing again
  // (under mutex_): until the next piece is due, and no more than 1 ms on a
  // given clock, which moves without telling the device.
  int PaceWaitLocked() const;

  int listen_ = -1;
  int wake_[2] = {-1, -1};
  uint16_t port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool stop_ = false;
  std::string queued_;
  std::vector<std::string> sessions_;
  size_t closed_ = 0;

  bool pjl_ = false;
  bool jobStatusOn_ = false;
  int statusCode_ = 10001;
  std::string display_ = "READY";
  std::string model_ = "Sendrix TR718 d";
  int pages_ = 1;
  std::string lineBuffer_;

  bool stalled_ = false;
  size_t allowance_ = 0;
  bool talkAfterEnd_ = false;
  bool dropNow_ = false;
  size_t dropAfter_ = 0;
  size_t pieceBytes_ = 0;
  std::chrono::milliseconds pieceDelay_{0};
  const compat::Clock* paceClock_ = nullptr;
  uint64_t nextPieceMs_ = 0;  // on the pacing clock

  std::string serviceTag_;
  std::string displayLanguage_;
};

}  // namespace kphost
