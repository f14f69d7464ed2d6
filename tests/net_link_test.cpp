/*
 * Tests a network link between machines over the loopback, then the UDP discovery that lets a
 * machine find a host. Each Side pairs a Link with every event its Service calls have appended,
 * and Pump services the sides in turn until a condition holds. The NetLink fixture hosts one link
 * and joins two others in a fixed order, so peer numbers are known. The tests cover reliable and
 * unreliable packets, size and flood limits, round trips, dropping, closing, silence and refused
 * calls. The discovery tests speak to the responder and the finder through a raw Udp socket, using
 * probes and replies built byte by byte.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "net/link.h"
#include "net/packets.h"

using namespace tdx::net;
using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;
using Type = LinkEvent::Type;

namespace {

// The flood limits the link promises a peer, per second.
constexpr size_t kFloodPackets = 1000;
// With b sending packets of kMaxPacket bytes, this limit divided by the packet size, rounded down,
// is how many of b's packets the flood test expects the host to take in one second.
constexpr size_t kFloodBytes = 512 * 1024;

// Events are never cleared, so Count and From always cover everything seen since the side was
// made, including the connection events from SetUp.
struct Side {
  Link link;
  std::vector<LinkEvent> events;

  int Count(Type type, int peer) const {
    return static_cast<int>(std::count_if(events.begin(), events.end(), [&](const LinkEvent& e) {
      return e.type == type && e.peer == peer;
    }));
  }
  // Received payloads from one peer in the order they were serviced, so comparing with the list
  // sent checks both completeness and order.
  std::vector<Bytes> From(int peer) const {
    std::vector<Bytes> got;
    for (const LinkEvent& e : events) {
      if (e.type == Type::Received && e.peer == peer) got.push_back(e.bytes);
    }
    return got;
  }
};

// Services every side in turn until `done` holds; false when `limitMs` passed first (a
// safety net against hanging, not a measure of speed: generous, as a busy machine may hold
// the test back for seconds).
bool Pump(std::initializer_list<Side*> sides, const std::function<bool()>& done,
          int limitMs = 60000) {
  // `done` is checked before each round of servicing, so a condition already true returns at once
  // without servicing anything. A condition that becomes true in the last round still counts,
  // because the deadline is only checked after `done` fails.
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(limitMs);
  while (!done()) {
    if (Clock::now() > end) return false;
    for (Side* s : sides) s->link.Service(1, s->events);
  }
  return true;
}

// The condition never holds, so this always runs the full `ms` and Pump's false result is
// discarded; it only lets time pass with every side serviced.
void PumpFor(std::initializer_list<Side*> sides, int ms) {
  Pump(
      sides, [] { return false; }, ms);
}

// Hosts on a port of a range picked by the process id, so test processes running side by
// side rarely try the same one; a taken port is skipped. 0 when none was free.
uint16_t HostSomewhere(Link& link, int peers) {
  std::string error;
  for (int i = 0; i < 200; ++i) {
    // Ports stay within 30000..49999. For example, pid 1000 gives (7000 + i) % 20000, which is
    // port 37000 on the first try and 37001 on the next, wrapping within the range.
    const auto port = static_cast<uint16_t>(30000 + (::getpid() * 7 + i) % 20000);
    if (link.Host(port, peers, error)) return port;
  }
  return 0;
}

// A packet numbered `n`, `size` bytes long, its filling telling it apart from its neighbours.
Bytes Numbered(int n, size_t size) {
  // At least two bytes, so the little-endian number always fits. For n = 300: b[0] = 44, b[1] = 1,
  // and the filling is (300 * 31 + 7) mod 256 = 91.
  Bytes b(std::max<size_t>(size, 2), static_cast<uint8_t>(n * 31 + 7));
  b[0] = static_cast<uint8_t>(n & 0xff);
  b[1] = static_cast<uint8_t>(n >> 8);
  return b;
}

// A host with two machines joined: `a` first (the host's peer 0), then `b` (peer 1).
class NetLink : public ::testing::Test {
 protected:
  // Joining a and then b, each waited for in turn, is what makes a the host's peer 0 and b its
  // peer 1. If ASSERT_NE fails here, SetUp stops and gtest skips the test body.
  void SetUp() override {
    port = HostSomewhere(host.link, 4);
    ASSERT_NE(port, 0) << "no free port to host on";
    JoinAndWait(a, 0);
    JoinAndWait(b, 1);
  }

  void JoinAndWait(Side& side, int expectedNumber) {
    std::string error;
    ASSERT_TRUE(side.link.Join("127.0.0.1", port, error)) << error;
    // All three sides are pumped, so machines that joined earlier keep being serviced while the
    // newcomer connects.
    ASSERT_TRUE(Pump({&host, &a, &b}, [&] {
      return host.Count(Type::Connected, expectedNumber) == 1 &&
             side.Count(Type::Connected, 0) == 1;
    }));
  }

  Side host, a, b;
  uint16_t port = 0;
};

TEST_F(NetLink, EachMachineHasItsOwnNumberAndSeesTheHostAsPeerZero) {
  // Exactly two events, both from SetUp, so servicing produced nothing beyond the two connections.
  ASSERT_EQ(host.events.size(), 2u);
  EXPECT_EQ(host.events[0].type, Type::Connected);
  EXPECT_EQ(host.events[0].peer, 0);
  EXPECT_EQ(host.events[1].peer, 1);
  for (Side* s : {&a, &b}) {
    ASSERT_EQ(s->events.size(), 1u);
    EXPECT_EQ(s->events[0].type, Type::Connected);
    EXPECT_EQ(s->events[0].peer, 0);
  }
}

TEST_F(NetLink, ReliablePacketsArriveWholeAndInOrder) {
  constexpr int kCount = 300;
  std::vector<Bytes> sent;
  for (int i = 0; i < kCount; ++i) {
    // Every third packet is full size and the rest are 2..51 bytes: i = 0 is kMaxPacket, i = 1 is
    // 3 bytes, i = 2 is 4 bytes.
    sent.push_back(Numbered(i, i % 3 == 0 ? kMaxPacket : static_cast<size_t>(2 + i % 50)));
    // a sends to the host (its peer 0) and the host sends the same bytes to b (its peer 1), so
    // both paths must deliver the exact sequence.
    a.link.Send(0, sent.back(), true);
    host.link.Send(1, sent.back(), true);
  }
  ASSERT_TRUE(Pump({&host, &a, &b},
                   [&] { return host.From(0).size() == kCount && b.From(0).size() == kCount; }));
  EXPECT_EQ(host.From(0), sent);
  EXPECT_EQ(b.From(0), sent);
  EXPECT_TRUE(host.From(1).empty()) << "a's packets were put down to b";
  EXPECT_TRUE(a.From(0).empty());
}

TEST_F(NetLink, UnreliablePacketsArriveIntact) {
  std::vector<Bytes> sent;
  for (int i = 0; i < 50; ++i) {
    sent.push_back(Numbered(i, 40));
    b.link.Send(0, sent.back(), false);
  }
  // The result is ignored, because unreliable packets may be lost. The test only needs at least
  // one to arrive within a second, with none duplicated or altered.
  Pump(
      {&host, &a, &b}, [&] { return host.From(1).size() == sent.size(); }, 1000);
  const std::vector<Bytes> got = host.From(1);
  ASSERT_FALSE(got.empty());
  for (const Bytes& g : got) {
    // Every Numbered packet differs from the others, so a count above one can only mean a
    // duplicate delivery.
    EXPECT_EQ(std::count(got.begin(), got.end(), g), 1) << "a packet came twice";
    EXPECT_NE(std::find(sent.begin(), sent.end(), g), sent.end()) << "a packet came changed";
  }
  EXPECT_TRUE(host.From(0).empty());
}

TEST_F(NetLink, OversizedPacketsAreDroppedAndTheConnectionGoesOn) {
  const Bytes largest = Numbered(1, kMaxPacket);
  const Bytes marker = Numbered(4, 2);
  a.link.Send(0, largest, true);
  // The 20000-byte reliable packet must be refused as well, since the host is expected to receive
  // only `largest` and `marker`.
  a.link.Send(0, Numbered(2, kMaxPacket + 1), true);
  a.link.Send(0, Numbered(3, 20000), true);
  a.link.Send(0, Numbered(5, kMaxPacket + 1), false);
  a.link.Send(0, marker, true);
  // Reliable packets arrive in order, so once `marker` is last, every reliable packet before it
  // that was let through has already arrived.
  ASSERT_TRUE(Pump({&host, &a, &b}, [&] {
    const std::vector<Bytes> got = host.From(0);
    return !got.empty() && got.back() == marker;
  }));
  EXPECT_EQ(host.From(0), (std::vector<Bytes>{largest, marker}));
  EXPECT_EQ(host.Count(Type::Disconnected, 0), 0);
}

TEST_F(NetLink, RoundTripIsMeasuredOnceTheMachinesTalk) {
  for (int i = 0; i < 20; ++i) {
    a.link.Send(0, Numbered(i, 10), true);
    host.link.Send(0, Numbered(i, 10), true);
    PumpFor({&host, &a, &b}, 10);
  }
  // ENet guesses 500 ms until it has measured; on this machine the trip is far shorter.
  for (uint32_t rtt : {host.link.RoundTrip(0), a.link.RoundTrip(0)}) {
    EXPECT_GT(rtt, 0u);
    EXPECT_LT(rtt, 500u);
  }
  // Peer numbers that are out of range or negative read as a round trip of 0.
  EXPECT_EQ(host.link.RoundTrip(7), 0u);
  EXPECT_EQ(host.link.RoundTrip(-1), 0u);
  // 20 packets of 10 bytes are 200 payload bytes; the count must exceed that.
  EXPECT_GT(a.link.BytesSent(), 20u * 10u);
  EXPECT_GT(host.link.BytesSent(), 20u * 10u);
}

TEST_F(NetLink, FloodIsCutPerPeerAndForgivenTheNextSecond) {
  // a floods with many small packets, b with fewer full ones; each is held to its own limit.
  struct Flood {
    Side* side;
    int peer;
    int count;
    size_t size;
    size_t admitted;
  };
  // a's 1500 packets of 8 bytes hit the packet limit, because 1000 × 8 bytes is far under the byte
  // limit. b sends full-size packets so that the byte limit is what cuts it.
  const Flood floods[] = {
      {&a, 0, 1500, 8, kFloodPackets},
      {&b, 1, 600, kMaxPacket, kFloodBytes / kMaxPacket},
  };
  for (const Flood& f : floods) {
    for (int i = 0; i < f.count; ++i) f.side->link.Send(0, Numbered(i, f.size), true);
  }
  PumpFor({&host, &a, &b}, 500);
  for (const Flood& f : floods) {
    const std::vector<Bytes> got = host.From(f.peer);
    // The packets taken are exactly the first ones sent, in order; everything past the limit in
    // that second is dropped, not delayed.
    ASSERT_EQ(got.size(), f.admitted) << "peer " << f.peer;
    for (size_t i = 0; i < got.size(); ++i) {
      ASSERT_EQ(got[i], Numbered(static_cast<int>(i), f.size)) << "peer " << f.peer;
    }
  }
  // 500 + 700 ms puts the next sends past the one-second window, so `after` must get through from
  // both peers.
  PumpFor({&host, &a, &b}, 700);
  const Bytes after = Numbered(9999, 4);
  a.link.Send(0, after, true);
  b.link.Send(0, after, true);
  ASSERT_TRUE(Pump({&host, &a, &b},
                   [&] { return host.From(0).back() == after && host.From(1).back() == after; }));
  // Being cut for flooding drops packets but never ends either connection.
  EXPECT_EQ(host.Count(Type::Disconnected, 0) + host.Count(Type::Disconnected, 1), 0);
}

TEST_F(NetLink, DropEndsTheConnectionOnBothSidesAfterWhatWasQueued) {
  const Bytes farewell = Numbered(1, 30);
  host.link.Send(0, farewell, true);
  // The host queues `farewell` before dropping a, and b drops its host from its own side, so one
  // drop starts at each end.
  host.link.Drop(0);
  b.link.Drop(0);
  ASSERT_TRUE(Pump({&host, &a, &b}, [&] {
    return host.Count(Type::Disconnected, 0) == 1 && host.Count(Type::Disconnected, 1) == 1 &&
           a.Count(Type::Disconnected, 0) == 1 && b.Count(Type::Disconnected, 0) == 1;
  }));
  // The check is on a's order of events: Connected, then the queued `farewell`, then Disconnected.
  // It shows the drop waited for what was already queued.
  ASSERT_GE(a.events.size(), 3u);
  EXPECT_EQ(a.events[1].type, Type::Received);
  EXPECT_EQ(a.events[1].bytes, farewell);
  EXPECT_EQ(a.events[2].type, Type::Disconnected);

  // The peers are gone: sending to them is ignored, and a newcomer gets the first free number.
  host.link.Send(0, farewell, true);
  a.link.Send(0, farewell, true);
  // A dropped peer has no round trip: it reads 0, like an unknown peer.
  EXPECT_EQ(host.link.RoundTrip(0), 0u);
  Side c;
  std::string error;
  ASSERT_TRUE(c.link.Join("127.0.0.1", port, error)) << error;
  ASSERT_TRUE(Pump({&host, &c}, [&] { return c.Count(Type::Connected, 0) == 1; }));
  // The first free number is 0 again, so the host's second Connected event for peer 0 belongs to
  // c. The earlier one belonged to a.
  ASSERT_TRUE(Pump({&host, &c}, [&] { return host.Count(Type::Connected, 0) == 2; }));
  EXPECT_TRUE(host.From(0).empty());
}

TEST_F(NetLink, CloseEndsEveryConnection) {
  host.link.Close();
  ASSERT_TRUE(Pump({&host, &a, &b}, [&] {
    return a.Count(Type::Disconnected, 0) == 1 && b.Count(Type::Disconnected, 0) == 1;
  }));
  // Closed, the link can host again.
  std::string error;
  EXPECT_TRUE(host.link.Host(port, 2, error)) << error;
}

TEST_F(NetLink, SilenceEndsTheConnection) {
  // a says something, then stops answering; c knocks where nobody listens (a port just
  // freed), which ends only after the longer wait a machine still connecting is given.
  a.link.Send(0, Bytes{1}, true);
  // After this wait a is left out of every Pump, so it stops answering and the host must time it
  // out.
  ASSERT_TRUE(Pump({&host, &a, &b}, [&] { return host.From(0).size() == 1; }));
  // Hosting and then closing a link yields a port that nobody listens on, so c's join can never
  // complete.
  Link gone;
  const uint16_t nobody = HostSomewhere(gone, 1);
  ASSERT_NE(nobody, 0);
  gone.Close();
  Side c;
  std::string error;
  ASSERT_TRUE(c.link.Join("127.0.0.1", nobody, error)) << error;
  // The 14000 ms limit covers the longer wait that a connecting machine gets before c's join is
  // given up.
  ASSERT_TRUE(Pump(
      {&host, &b, &c},
      [&] { return host.Count(Type::Disconnected, 0) == 1 && c.Count(Type::Disconnected, 0) == 1; },
      14000));
  EXPECT_EQ(c.Count(Type::Connected, 0), 0);

  // b is still serviced in the Pump above even though it has sent nothing of its own, so the host
  // keeps it.
  EXPECT_EQ(host.Count(Type::Disconnected, 1), 0)
      << "b, connected but silent so far, is not cut: its handshake may still be on its way";
}

TEST(NetLinkErrors, RefusesWhatCannotWork) {
  Link held;
  const uint16_t port = HostSomewhere(held, 2);
  ASSERT_NE(port, 0);
  std::string error;
  // A second Host on the same link fails even on another port.
  EXPECT_FALSE(held.Host(port + 1, 2, error)) << "a link hosts once";

  Link other;
  error.clear();
  EXPECT_FALSE(other.Host(port, 2, error));
  EXPECT_FALSE(error.empty());
  // Its error text is not checked, since `error` was not cleared after the previous call.
  EXPECT_FALSE(other.Host(0, 0, error));
  error.clear();
  // The .invalid top-level name is reserved and never resolves, so Join must fail and explain why.
  EXPECT_FALSE(other.Join("no-such-machine.invalid", port, error));
  EXPECT_FALSE(error.empty());

  // A link that never opened does nothing, and says so by silence.
  std::vector<LinkEvent> events;
  // None of these calls may raise an event or count a byte on a link that was never opened.
  other.Service(0, events);
  other.Send(0, Bytes{1, 2}, true);
  other.Drop(0);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(other.BytesSent(), 0u);
}

// A plain UDP socket on 127.0.0.1, for speaking to the discovery side directly.
class Udp {
 public:
  Udp() {
    fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    // Binding to port 0 lets the system choose a free port, which Port then reads back through
    // getsockname.
    sockaddr_in a = Loopback(0);
    if (::bind(fd_, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
      ADD_FAILURE() << "cannot bind a socket on 127.0.0.1";
    }
  }
  ~Udp() { ::close(fd_); }
  Udp(const Udp&) = delete;
  Udp& operator=(const Udp&) = delete;

  uint16_t Port() const {
    sockaddr_in a{};
    socklen_t size = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &size);
    return ntohs(a.sin_port);
  }
  void SendTo(uint16_t port, const Bytes& bytes) const {
    const sockaddr_in to = Loopback(port);
    ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  }
  // The next datagram within `waitMs`, and where it came from; false when none came.
  bool Receive(Bytes& bytes, uint16_t& fromPort, int waitMs) const {
    pollfd p{fd_, POLLIN, 0};
    // A poll timeout (0) or a poll error (negative) both count as nothing received.
    if (::poll(&p, 1, waitMs) <= 0) return false;
    // Datagrams longer than 2048 bytes are cut to fit. The buffer is then shrunk to the length
    // actually read.
    bytes.resize(2048);
    sockaddr_in from{};
    socklen_t size = sizeof from;
    const ssize_t got =
        ::recvfrom(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&from), &size);
    if (got < 0) return false;
    bytes.resize(static_cast<size_t>(got));
    fromPort = ntohs(from.sin_port);
    return true;
  }

 private:
  static sockaddr_in Loopback(uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
  }
  int fd_ = -1;
};

// A port the system just handed out and took back: free, as far as anyone can tell.
uint16_t FreeUdpPort() {
  // `probe` closes its socket on return, freeing the port; another process may take it before the
  // caller uses it.
  Udp probe;
  return probe.Port();
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes Probe(uint32_t protocol) {
  Bytes b = Text("TDXPROBE");
  // The protocol number follows the 8 text bytes, low byte first: 0x01020304 appends 04 03 02 01.
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(protocol >> (8 * i)));
  return b;
}

Bytes Reply(uint16_t port, uint8_t machines, uint8_t started, const std::string& name) {
  Bytes b = Text("TDXHOST1");
  // Layout: text, port low byte then high byte, machine count, started flag, name length, then the
  // name. Reply(4000, 2, 1, "good") is 17 bytes.
  b.insert(b.end(), {static_cast<uint8_t>(port & 0xff), static_cast<uint8_t>(port >> 8), machines,
                     started, static_cast<uint8_t>(name.size())});
  b.insert(b.end(), name.begin(), name.end());
  return b;
}

TEST(NetLinkDiscovery, FindsAHostWithWhatItAnswers) {
  struct Case {
    std::string name;
    int machines;
    bool started;
    std::string found;  // the name as the finder lists it
  };
  // The second name has a tab, which the finder lists as '?', and it is longer than kMaxText, so
  // it is cut to "tab?here" followed by kMaxText - 8 x's.
  const Case cases[] = {
      {"Ada's arena", 3, false, "Ada's arena"},
      // A name the reply cannot carry as it is still gets through, made printable and cut.
      {"tab\there" + std::string(70, 'x'), kMaxMachines, true,
       "tab?here" + std::string(kMaxText - 8, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.found);
    const uint16_t discovery = FreeUdpPort();
    ProbeResponder responder;
    std::string error;
    ASSERT_TRUE(responder.Open(discovery, error)) << error;
    auto finding =
        std::async(std::launch::async, [&] { return FindHosts("127.0.0.1", discovery, 300); });
    // The finder runs on its own thread while this loop keeps calling Answer every 2 ms, so a
    // probe arriving at any moment gets an answer.
    while (finding.wait_for(std::chrono::milliseconds(2)) != std::future_status::ready) {
      responder.Answer(kDefaultPort, c.name, c.machines, c.started);
    }
    const std::vector<FoundHost> found = finding.get();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].address, "127.0.0.1");
    // The port listed is the one the reply carries, not the discovery port the probe went to.
    EXPECT_EQ(found[0].port, kDefaultPort);
    EXPECT_EQ(found[0].name, c.found);
    EXPECT_EQ(found[0].machines, c.machines);
    EXPECT_EQ(found[0].started, c.started);
  }
}

TEST(NetLinkDiscovery, ResponderAnswersOnlyProbesOfThisGame) {
  const uint16_t discovery = FreeUdpPort();
  ProbeResponder responder;
  std::string error;
  ASSERT_TRUE(responder.Open(discovery, error)) << error;
  Udp stranger;
  Bytes longer = Probe(kProtocol);
  longer.push_back(0);
  Bytes otherMagic = Probe(kProtocol);
  otherMagic[7] = 'F';
  // Each item is off in one way: empty, text only, wrong protocol, one byte too long, a changed
  // eighth byte, a reply instead of a probe, and 1500 bytes of filler.
  const Bytes junk[] = {
      {},
      Text("TDXPROBE"),
      Probe(kProtocol + 1),
      longer,
      otherMagic,
      Reply(kDefaultPort, 1, 0, "x"),
      Bytes(1500, 0xff),
  };
  for (const Bytes& j : junk) stranger.SendTo(discovery, j);
  responder.Answer(kDefaultPort, "host", 2, false);
  Bytes got;
  uint16_t from = 0;
  EXPECT_FALSE(stranger.Receive(got, from, 100)) << "answered something not a probe";

  // Still listening after all that.
  stranger.SendTo(discovery, Probe(kProtocol));
  responder.Answer(kDefaultPort, "host", 2, false);
  ASSERT_TRUE(stranger.Receive(got, from, 1000));
  EXPECT_EQ(from, discovery);
  // A started flag of false is sent as byte 0, and the reply comes from the discovery port itself.
  EXPECT_EQ(got, Reply(kDefaultPort, 2, 0, "host"));
}

TEST(NetLinkDiscovery, FinderListsOnlyWellFormedRepliesEachOnce) {
  const Bytes good = Reply(4000, 2, 1, "good");
  Bytes cutShort = Reply(4001, 2, 1, "cut");
  cutShort.pop_back();
  Bytes trailing = Reply(4002, 2, 1, "trailing");
  trailing.push_back('x');
  Bytes otherMagic = Reply(4003, 2, 1, "magic");
  otherMagic[7] = '2';
  // Each bad reply breaks one rule: one byte short, one extra byte, changed text, port 0, no
  // machines, too many machines, a started flag of 2, a control character in the name, or a name
  // one byte too long. The finder rejects a raw control character, whereas the responder test
  // shows the responder replacing one before sending.
  const Bytes bad[] = {
      {},
      Text("TDXHOST1"),
      cutShort,
      trailing,
      otherMagic,
      Reply(0, 2, 1, "port zero"),
      Reply(4004, 0, 0, "no machines"),
      Reply(4005, kMaxMachines + 1, 0, "too many"),
      Reply(4006, 2, 2, "started twice"),
      Reply(4007, 2, 0, "bell\a"),
      Reply(4008, 2, 0, std::string(kMaxText + 1, 'n')),
  };
  Udp fake;
  const uint16_t fakePort = fake.Port();
  Bytes probe;
  // The thread waits up to 2000 ms for the probe, keeps its bytes for the check below, and answers
  // to the port the probe came from.
  std::thread answer([&] {
    uint16_t finder = 0;
    if (!fake.Receive(probe, finder, 2000)) return;
    for (const Bytes& b : bad) fake.SendTo(finder, b);
    fake.SendTo(finder, good);
    // The good reply is sent twice, but it must be listed only once.
    fake.SendTo(finder, good);
  });
  const std::vector<FoundHost> found = FindHosts("127.0.0.1", fakePort, 300);
  answer.join();
  EXPECT_EQ(probe, Probe(kProtocol));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].address, "127.0.0.1");
  EXPECT_EQ(found[0].port, 4000);
  EXPECT_EQ(found[0].name, "good");
  EXPECT_EQ(found[0].machines, 2);
  EXPECT_TRUE(found[0].started);
}

TEST(NetLinkDiscovery, FinderGivesNothingForAnAddressItCannotRead) {
  // An address that cannot be parsed gives an empty list.
  EXPECT_TRUE(FindHosts("not an address", FreeUdpPort(), 50).empty());
}

}  // namespace
