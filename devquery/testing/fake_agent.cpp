// FakeAgent's BER, its request parsing and reply encoding, and its thread
// (see fake_agent.h).
#include "devquery/testing/fake_agent.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "compat/winsock.h"

namespace devquery_testing {

namespace agent_ber {

// Lengths below 128 take one byte, zero included. Longer ones are written big-endian after a count
// byte: 300 becomes 82 01 2C.
std::string Length(size_t n) {
  if (n < 0x80) return std::string(1, static_cast<char>(n));
  std::string bytes;
  for (; n; n >>= 8) bytes.insert(bytes.begin(), static_cast<char>(n & 0xFF));
  return static_cast<char>(0x80 | bytes.size()) + bytes;
}

std::string Tlv(uint8_t tag, const std::string& content) {
  return static_cast<char>(tag) + Length(content.size()) + content;
}

// Shortest two's-complement content of v.
std::string Integer(int64_t v) {
  // Bytes are taken from the low end and put in front, relying on a right shift that keeps the
  // sign.
  std::string out;
  for (;;) {
    const auto b = static_cast<uint8_t>(v & 0xFF);
    out.insert(out.begin(), static_cast<char>(b));
    v >>= 8;
    // Stops once the rest is pure sign and the top bit written agrees with it. For 128 the byte 80
    // would read as negative, so another round adds 00 and gives 00 80; -129 gives FF 7F.
    if ((v == 0 && !(b & 0x80)) || (v == -1 && (b & 0x80))) return out;
  }
}

// Empty text gives no numbers. A part that is not a number makes std::stoul throw, so this suits
// only well-formed OIDs.
std::vector<uint32_t> OidNumbers(const std::string& dotted) {
  std::vector<uint32_t> out;
  size_t i = 0;
  while (i < dotted.size()) {
    size_t end = dotted.find('.', i);
    if (end == std::string::npos) end = dotted.size();
    out.push_back(static_cast<uint32_t>(std::stoul(dotted.substr(i, end - i))));
    i = end + 1;
  }
  return out;
}

std::string OidContent(const std::string& dotted) {
  const std::vector<uint32_t> n = OidNumbers(dotted);
  std::string out;
  // Writes one subidentifier in base 128, high group first, with the top bit set on all bytes but
  // the last: 311 is 2 * 128 + 55 and becomes 82 37.
  auto sub = [&out](uint32_t v) {
    std::string b(1, static_cast<char>(v & 0x7F));
    for (v >>= 7; v; v >>= 7) b.insert(b.begin(), static_cast<char>(0x80 | (v & 0x7F)));
    out += b;
  };
  // The first two numbers share a subidentifier, so 1.3 becomes 43. An OID of fewer than two
  // numbers has no such form and gives empty content.
  if (n.size() >= 2) sub(n[0] * 40 + n[1]);
  for (size_t i = 2; i < n.size(); ++i) sub(n[i]);
  return out;
}

std::string OidText(const std::string& content) {
  std::string out;
  uint32_t v = 0;
  bool first = true;
  for (unsigned char c : content) {
    v = (v << 7) | (c & 0x7F);
    // A set top bit means that more groups of this subidentifier follow.
    if (c & 0x80) continue;
    if (first) {
      // Undoes the joining of the first two numbers. Under 2 the second number may exceed 39, so
      // everything from 80 up belongs to 2: 180 reads as 2.100, while 43 reads as 1.3.
      const uint32_t a = v < 40 ? 0 : v < 80 ? 1 : 2;
      out = std::to_string(a) + "." + std::to_string(v - 40 * a);
      first = false;
    } else {
      out += "." + std::to_string(v);
    }
    v = 0;
  }
  return out;
}

// Numeric order of dotted OIDs.
bool OidLess(const std::string& a, const std::string& b) {
  // Comparing text would put 1.3.10 before 1.3.9. The number vectors compare element by element,
  // and a prefix comes before its extensions.
  return OidNumbers(a) < OidNumbers(b);
}

// A failed read may already have moved past the tag or length, so a caller should give up on this
// reader and not try again.
bool Reader::Read(uint8_t* tag, std::string* content) {
  if (p_ >= end_) return false;
  *tag = static_cast<uint8_t>(*p_++);
  if (p_ >= end_) return false;
  size_t n = static_cast<uint8_t>(*p_++);
  if (n & 0x80) {
    const size_t count = n & 0x7F;
    // Refuses a count of 0, which is BER's indefinite form, and more than 4 length bytes, as well
    // as a length cut off by the end of the data.
    if (count == 0 || count > 4 || static_cast<size_t>(end_ - p_) < count) return false;
    n = 0;
    for (size_t i = 0; i < count; ++i) n = (n << 8) | static_cast<uint8_t>(*p_++);
  }
  // Compares with the bytes left and does not form p_ + n first, which could point far beyond the
  // buffer.
  if (static_cast<size_t>(end_ - p_) < n) return false;
  content->assign(p_, n);
  p_ += n;
  return true;
}

// An element with another tag is consumed all the same, and its content is stored although the
// result is false.
bool Reader::Expect(uint8_t want, std::string* content) {
  uint8_t tag = 0;
  return Read(&tag, content) && tag == want;
}

bool Reader::ReadInteger(int64_t* v) {
  std::string c;
  if (!Expect(0x02, &c) || c.empty() || c.size() > 8) return false;
  // The signed first byte carries the sign into the upper bits: FF 7F starts at -1 and ends at
  // -129. The limit of 8 bytes above keeps the result within 64 bits.
  int64_t r = static_cast<int8_t>(c[0]);
  for (size_t i = 1; i < c.size(); ++i) r = (r << 8) | static_cast<uint8_t>(c[i]);
  *v = r;
  return true;
}

}  // namespace agent_ber

// Fields are stored as they are read, so after a false return some hold values of the broken
// message. The third element may have any tag, since the tag is the PDU type. An SNMPv3 message
// fails at the community, where it has a sequence instead of an octet string.
bool AgentRequest::Parse(const std::string& datagram, AgentRequest* out) {
  using agent_ber::Reader;
  std::string message, pdu, list, one;
  int64_t v = 0;
  Reader top(datagram);
  if (!top.Expect(0x30, &message)) return false;
  Reader m(message);
  if (!m.ReadInteger(&v)) return false;
  out->version = static_cast<int>(v);
  if (!m.Expect(0x04, &out->community) || !m.Read(&out->pduTag, &pdu) || !m.AtEnd()) return false;
  Reader p(pdu);
  int64_t id = 0, status = 0, index = 0;
  if (!p.ReadInteger(&id) || !p.ReadInteger(&status) || !p.ReadInteger(&index)) return false;
  out->requestId = static_cast<int32_t>(id);
  out->errorStatus = static_cast<int32_t>(status);
  out->errorIndex = static_cast<int32_t>(index);
  if (!p.Expect(0x30, &list) || !p.AtEnd()) return false;
  Reader l(list);
  out->bindings.clear();
  while (!l.AtEnd()) {
    if (!l.Expect(0x30, &one)) return false;
    Reader b(one);
    std::string name;
    AgentBinding binding;
    if (!b.Expect(0x06, &name) || !b.Read(&binding.value.tag, &binding.value.content) || !b.AtEnd()) return false;
    binding.oid = agent_ber::OidText(name);
    out->bindings.push_back(std::move(binding));
  }
  return true;
}

std::string AgentReply::Encode() const {
  using agent_ber::Tlv;
  // Raw bytes replace the whole message, so a handler can send something that the other fields
  // could not express.
  if (!raw.empty()) return raw;
  std::string list;
  for (const AgentBinding& b : bindings)
    list += Tlv(0x30, Tlv(0x06, agent_ber::OidContent(b.oid)) + Tlv(b.value.tag, b.value.content));
  const std::string pdu = Tlv(0x02, agent_ber::Integer(requestId)) + Tlv(0x02, agent_ber::Integer(errorStatus)) +
                          Tlv(0x02, agent_ber::Integer(errorIndex)) + Tlv(0x30, list);
  return Tlv(0x30, Tlv(0x02, agent_ber::Integer(version)) + Tlv(0x04, community) + Tlv(pduTag, pdu));
}

// Addresses outside 127.x are refused, which keeps the agent on the local machine. Port 0 lets the
// system choose one, and the caller owns the returned socket.
SOCKET BindLoopbackUdp(const std::string& address, uint16_t port) {
  if (address.rfind("127.", 0) != 0) return INVALID_SOCKET;
  const SOCKET fd = socket(AF_INET, SOCK_DGRAM, 0);
  if (fd == INVALID_SOCKET) return INVALID_SOCKET;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = inet_addr(address.c_str());
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    closesocket(fd);
    return INVALID_SOCKET;
  }
  return fd;
}

FakeAgent::FakeAgent(std::string address, std::vector<std::string> responders) : address_(std::move(address)) {
  WSADATA data;
  started_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  // All addresses must share one port, but the system picks it for the first address only. When a
  // responder cannot bind that port, the round is dropped and a new port tried, up to 20 times.
  for (int attempt = 0; started_ && attempt < 20 && !ok_; ++attempt) {
    // Closes what a failed round left open, so sockets_ holds a single port's sockets.
    CloseAll();
    const SOCKET fd = BindLoopbackUdp(address_, 0);
    if (fd == INVALID_SOCKET) continue;
    sockets_.emplace_back(address_, fd);
    sockaddr_in a{};
    int len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    ok_ = true;
    for (const std::string& r : responders) {
      const SOCKET rfd = BindLoopbackUdp(r, port_);
      if (rfd == INVALID_SOCKET) {
        ok_ = false;
        break;
      }
      sockets_.emplace_back(r, rfd);
    }
  }
  // Started last, when sockets_ is complete: the thread reads that list without a lock.
  if (ok_) thread_ = std::thread([this] { Run(); });
}

// The thread has to end before its sockets close, and the sockets before WSACleanup. The join is
// short because Run looks at stop_ about every 10 ms when idle.
FakeAgent::~FakeAgent() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  CloseAll();
  if (started_) WSACleanup();
}

void FakeAgent::CloseAll() {
  for (auto& s : sockets_) closesocket(s.second);
  sockets_.clear();
}

SOCKET FakeAgent::SocketFor(const std::string& from) const {
  // The first socket is the agent's own address, bound before the responders.
  if (from.empty()) return sockets_.front().second;
  for (const auto& s : sockets_)
    if (s.first == from) return s.second;
  return INVALID_SOCKET;
}

// Called with mutex_ held, as it reads values_ and the settings. Each request binding gives one
// reply binding at the same place, and error indexes count from 1.
AgentReply FakeAgent::AnswerLocked(const AgentRequest& request) const {
  AgentReply reply;
  reply.version = request.version;
  reply.community = request.community;
  reply.requestId = request.requestId + idOffset_;
  int32_t index = 0;
  for (const AgentBinding& b : request.bindings) {
    ++index;
    AgentBinding out{b.oid, AgentValue::Null()};
    if (request.pduTag == kAgentSet) {
      out.value = b.value;
    } else if (request.pduTag == kAgentGetNext) {
      // Takes the first entry, in the container's order, whose OID is greater than the one asked;
      // the asked OID itself need not exist.
      auto it = std::find_if(values_.begin(), values_.end(),
                             [&](const auto& kv) { return agent_ber::OidLess(b.oid, kv.first); });
      if (it == values_.end()) {
        out.value = AgentValue::EndOfMibView();
        // Version 0 is SNMPv1, which has no exception values and reports one error per message.
        // Testing for status 0 keeps the first failing binding's index.
        if (request.version == 0 && reply.errorStatus == 0) {
          reply.errorStatus = 2;  // noSuchName
          reply.errorIndex = index;
        }
      } else {
        out = {it->first, it->second};
      }
    } else {
      auto it = values_.find(b.oid);
      if (it != values_.end()) {
        out.value = it->second;
      } else if (echoUnknown_) {
        out.value = AgentValue::Text(b.oid);
      } else {
        out.value = AgentValue::NoSuchObject();
        if (request.version == 0 && reply.errorStatus == 0) {
          reply.errorStatus = 2;  // noSuchName
          reply.errorIndex = index;
        }
      }
    }
    reply.bindings.push_back(std::move(out));
  }
  // v1 answers an error with the request's bindings.
  if (request.version == 0 && reply.errorStatus != 0) reply.bindings = request.bindings;
  return reply;
}

// Called with mutex_ held. A set is stored before the answer is made, and with the same OID twice
// the later value stays.
std::vector<AgentReply> FakeAgent::DefaultRepliesLocked(AgentRequest& request) {
  std::vector<AgentReply> out;
  if (request.pduTag == kAgentSet)
    for (const AgentBinding& b : request.bindings) values_[b.oid] = b.value;
  AgentReply answer = AnswerLocked(request);
  // A limit of 0 switches this off; with a limit of 2, a request of three bindings gets error
  // status 1.
  if (tooBigAbove_ != 0 && request.bindings.size() > tooBigAbove_) {
    answer.errorStatus = 1;
    answer.errorIndex = 0;
    answer.bindings = request.bindings;
  }
  answer.delayMs = delayMs_;
  // With two wrong ids and a right one of 5, the replies carry 1005, 1006 and 5. Only the first
  // keeps the delay, so the right answer follows the wrong ones without a second wait.
  for (int i = 0; i < wrongIdsFirst_; ++i) {
    AgentReply wrong = answer;
    wrong.requestId = answer.requestId + 1000 + i;
    out.push_back(wrong);
    answer.delayMs = 0;
  }
  if (answerFrom_.empty()) {
    out.push_back(answer);
  } else {
    // Each copy keeps the answer's delay, and Run sends them one by one, so with 50 ms the second
    // leaves about 100 ms after the request.
    for (const std::string& from : answerFrom_) {
      AgentReply copy = answer;
      copy.from = from;
      out.push_back(copy);
    }
  }
  return out;
}

void FakeAgent::Run() {
  std::vector<char> buffer(65536);
  // Requests are read from the agent's own socket only; the responders' sockets just send.
  const SOCKET fd = sockets_.front().second;
  while (!stop_) {
    ws_fd_set ready;
    WS_FD_ZERO(&ready);
    WS_FD_SET(fd, &ready);
    // Wakes after 10000 microseconds without traffic so that the loop can see stop_.
    timeval wait{0, 10000};
    if (select(0, &ready, nullptr, nullptr, &wait) <= 0) continue;
    sockaddr_in from{};
    int len = sizeof from;
    const int n = recvfrom(fd, buffer.data(), static_cast<int>(buffer.size()), 0,
                           reinterpret_cast<sockaddr*>(&from), &len);
    if (n < 0) continue;
    AgentRequest request;
    request.datagram.assign(buffer.data(), static_cast<size_t>(n));
    request.from = inet_ntoa(from.sin_addr);
    request.fromPort = ntohs(from.sin_port);
    request.parsed = AgentRequest::Parse(request.datagram, &request);

    std::vector<AgentReply> replies;
    Handler handler;
    size_t index = 0;
    {
      std::lock_guard<std::mutex> g(mutex_);
      // The index handed to the handler counts dropped and unreadable datagrams as well, since
      // they are recorded too.
      index = received_.size();
      received_.push_back(request);
      arrived_.notify_all();
      // Dropping comes after recording, so a test can still see the request that got no answer.
      if (drop_ > 0) {
        --drop_;
        continue;
      }
      if (!request.parsed) continue;
      handler = handler_;
      if (!handler) replies = DefaultRepliesLocked(request);
    }
    // The handler runs without mutex_ held, on the copy taken above, so a slow one does not block
    // other users of the lock.
    if (handler) replies = handler(request, index);
    for (const AgentReply& reply : replies) {
      // Sleeps in steps of at most 5 ms so that the destructor need not wait out a long delay: 12
      // ms is slept as 5, 5 and 2.
      for (int waited = 0; waited < reply.delayMs && !stop_; waited += 5)
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(5, reply.delayMs - waited)));
      const SOCKET out = SocketFor(reply.from);
      // A reply from an address the agent never bound is skipped and not counted.
      if (out == INVALID_SOCKET) continue;
      const std::string bytes = reply.Encode();
      // Counted before it leaves: the client may read the answer (and its
      // test this count) before this thread runs on.
      ++sent_;
      if (sendto(out, bytes.data(), static_cast<int>(bytes.size()), 0, reinterpret_cast<sockaddr*>(&from),
                 sizeof from) < 0)
        --sent_;
    }
  }
}

}  // namespace devquery_testing
