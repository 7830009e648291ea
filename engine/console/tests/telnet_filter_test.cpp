/*
 * Exercises TelnetFilter. Receive takes a client's chunk and returns the bytes meant for the
 * session, and appends any replies to `answer`. Send prepares the server's bytes for the client. A
 * client counts as telnet only when its first bytes are a command; it then gets kOffer once, and
 * its later negotiation is stripped and answered. A raw client's bytes pass unchanged both ways.
 * State such as a partly read sequence or agreed options carries from one Receive to the next, so
 * sequences and CR NUL pairs may be split across chunks.
 */
#include "engine/console/telnet_filter.h"

#include <gtest/gtest.h>

namespace orvik::console {
namespace {

// Each int becomes one char, so codes 128 to 255 go in as those raw byte values.
std::string Bytes(std::initializer_list<int> codes) {
  std::string s;
  for (int c : codes) s.push_back(static_cast<char>(c));
  return s;
}

constexpr int IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240;

// The first chunk starts with byte 0, not IAC, so the client is settled as raw. The byte 255 at
// the end of that chunk and the later IAC WILL sequence both stay data.
TEST(TelnetFilterTest, ARawClientsBytesPassUnchangedBothWays) {
  TelnetFilter f;
  std::string all;
  for (int c = 0; c < 256; ++c) all.push_back(static_cast<char>(c));
  std::string answer;
  EXPECT_EQ(f.Receive(all, &answer), all);
  EXPECT_EQ(f.Receive(Bytes({IAC, WILL, 1, 'x'}), &answer), Bytes({IAC, WILL, 1, 'x'}))
      << "a raw client stays raw";
  EXPECT_TRUE(answer.empty());
  EXPECT_FALSE(f.IsTelnet());
  // A raw client's 255 is not doubled on the way out.
  EXPECT_EQ(f.Send(Bytes({IAC, 254, 253})), Bytes({IAC, 254, 253}));
}

// What the server says first to a client that opened with telnet commands.
const std::string kOffer = Bytes({IAC, WILL, 1, IAC, WILL, 3});

// The opening IAC makes the connection telnet, so kOffer goes out first. Then WILL 24 is refused
// with DONT and DO 5 with WONT. WONT 5 and DONT 31 ask for what is already off, so they get no
// reply.
TEST(TelnetFilterTest, NegotiationIsRemovedAndAllButEchoAndGoAheadRefused) {
  TelnetFilter f;
  std::string answer;
  const std::string in = Bytes({IAC, WILL, 24, IAC, DO, 5, IAC, WONT, 5, IAC, DONT, 31}) + "abc";
  EXPECT_EQ(f.Receive(in, &answer), "abc");
  EXPECT_TRUE(f.IsTelnet());
  EXPECT_EQ(answer, kOffer + Bytes({IAC, DONT, 24, IAC, WONT, 5}));
  EXPECT_FALSE(f.ServerEchoes()) << "offered, not yet agreed";
}

TEST(TelnetFilterTest, TheServerTakesOverEchoingWhenTheClientAgrees) {
  TelnetFilter f;
  std::string answer;
  f.Receive(Bytes({IAC, DO, 24}), &answer);
  answer.clear();
  // The client's answers to the offer are not answered again: no loop.
  EXPECT_EQ(f.Receive(Bytes({IAC, DO, 1, IAC, DO, 3, IAC, WILL, 3}) + "x", &answer), "x");
  EXPECT_TRUE(f.ServerEchoes());
  // DO 1 and DO 3 answer the offer, so only WILL 3 from the client gets a reply.
  EXPECT_EQ(answer, Bytes({IAC, DO, 3})) << "the client's own go-ahead offer is welcome";
  answer.clear();
  f.Receive(Bytes({IAC, DO, 1}), &answer);
  EXPECT_EQ(answer, "") << "asked again for what is on: no answer";
  // A client may take it back later; it is told the server stops, and echoes itself.
  f.Receive(Bytes({IAC, DONT, 1}), &answer);
  EXPECT_FALSE(f.ServerEchoes());
  // Turning echo off is confirmed with WONT, and a later DO 1 turns it on again with WILL.
  EXPECT_EQ(answer, Bytes({IAC, WONT, 1}));
  answer.clear();
  f.Receive(Bytes({IAC, DO, 1}), &answer);
  EXPECT_TRUE(f.ServerEchoes());
  EXPECT_EQ(answer, Bytes({IAC, WILL, 1}));
}

// A DONT 1 that answers the server's own WILL offer is a refusal, not a request, so no reply is
// sent.
TEST(TelnetFilterTest, AClientThatRefusesKeepsEchoingItself) {
  TelnetFilter f;
  std::string answer;
  f.Receive(Bytes({IAC, DO, 24}), &answer);
  answer.clear();
  f.Receive(Bytes({IAC, DONT, 1}), &answer);
  EXPECT_FALSE(f.ServerEchoes());
  EXPECT_EQ(answer, "");
}

// In telnet mode, 254, 253 and 252 without a preceding IAC are data. IAC IAC gives one 255, and
// Send doubles each 255.
TEST(TelnetFilterTest, MarksAndDoubledCommandBytesAreDataInTelnetMode) {
  TelnetFilter f;
  std::string answer;
  f.Receive(Bytes({IAC, DO, 3}), &answer);
  EXPECT_EQ(f.Receive(Bytes({'A', 254, 'B', 253, 'C', 252, IAC, IAC, 'D'}), &answer),
            Bytes({'A', 254, 'B', 253, 'C', 252, 255, 'D'}));
  EXPECT_EQ(f.Send(Bytes({'x', 255, 254})), Bytes({'x', 255, 255, 254}));
}

// The subnegotiation from IAC SB to IAC SE spans three chunks, and none of its bytes reach the
// session. A trailing IAC is held until the next chunk shows what follows it.
TEST(TelnetFilterTest, SequencesSplitAcrossChunksAreStillRemoved) {
  TelnetFilter f;
  std::string answer;
  EXPECT_EQ(f.Receive(Bytes({IAC, SB, 24, 0, 'v', 't'}), &answer), "");
  EXPECT_EQ(f.Receive(Bytes({'1', '0', '0', IAC}), &answer), "");
  EXPECT_EQ(f.Receive(Bytes({SE, 'o', 'k', IAC}), &answer), "ok");
  EXPECT_EQ(f.Receive(Bytes({WILL}), &answer), "");
  EXPECT_EQ(f.Receive(Bytes({31, 'z'}), &answer), "z");
  // kOffer went out when the first chunk opened with IAC. DONT 31 answers the WILL 31 that was
  // split over two chunks.
  EXPECT_EQ(answer, kOffer + Bytes({IAC, DONT, 31}));
}

TEST(TelnetFilterTest, AFirstNegotiationSplitAfterItsIacStillMakesATelnetConnection) {
  TelnetFilter f;
  std::string answer;
  // A lone IAC is held, and whether the client is telnet stays open.
  EXPECT_EQ(f.Receive(Bytes({IAC}), &answer), "");
  EXPECT_FALSE(f.IsTelnet());
  EXPECT_EQ(f.Receive(Bytes({DO, 3, IAC, WILL, 24}) + "ok", &answer), "ok");
  EXPECT_TRUE(f.IsTelnet());
  EXPECT_EQ(answer, kOffer + Bytes({IAC, DONT, 24}));

  // A raw client whose first key is the byte 255 gets it through with the next one.
  TelnetFilter raw;
  // The raw client's held 255 is returned as data with the next byte, because 'a' is no command.
  EXPECT_EQ(raw.Receive(Bytes({255}), &answer), "");
  EXPECT_EQ(raw.Receive("a", &answer), Bytes({255, 'a'}));
  EXPECT_FALSE(raw.IsTelnet());
}

TEST(TelnetFilterTest, CommandsWithoutOptionsAndCrNulAreHandled) {
  TelnetFilter f;
  std::string answer;
  f.Receive(Bytes({IAC, WILL, 3}), &answer);
  // NOP, Are You There, Go Ahead: nothing for the session.
  EXPECT_EQ(f.Receive(Bytes({'a', IAC, 241, 'b', IAC, 246, IAC, 249, 'c'}), &answer), "abc");
  // CR NUL becomes CR, while CR LF and a bare CR are kept.
  EXPECT_EQ(f.Receive(Bytes({'l', 's', '\r', 0, 'x', '\r', '\n'}), &answer), "ls\rx\r\n");
  EXPECT_EQ(f.Receive(Bytes({'\r'}), &answer), "\r");
  EXPECT_EQ(f.Receive(Bytes({0, 'y'}), &answer), "y") << "CR NUL split across chunks";
}

}  // namespace
}  // namespace orvik::console
