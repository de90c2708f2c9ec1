/*
 * Checks the telnet state machine with byte strings alone, without a descriptor. A case builds its
 * input from numbers, feeds it to a filter and compares the data and the answers that come out.
 * The tables make a new filter for each row, because option state and a half-read command stay in
 * the object between calls. The tests about that carry-over feed one filter several times.
 */
#include "platform/link_telnet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

using namespace telnet;

// Taking numbers lets a case hold a zero byte: Bytes({13, 0, 'a'}) has three bytes, while a
// std::string made from the literal "\r\0a" would end after the first.
std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (const int v : values) out.push_back(static_cast<char>(v));
  return out;
}

struct Received {
  std::string data;
  std::string replies;
};

// Receive() appends, so starting from empty strings makes the result show what this call alone
// produced. The filter comes by reference to keep its state for the next call.
Received Feed(TelnetFilter& filter, const std::string& bytes) {
  Received r;
  filter.Receive({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, r.data, r.replies);
  return r;
}

TEST(TelnetFilter, OpensWithWillEchoAndWillSuppressGoAhead) {
  TelnetFilter filter;
  EXPECT_EQ(filter.OpeningRequest(), Bytes({kIac, kWill, kOptionEcho, kIac, kWill, kOptionSuppressGoAhead}));
}

TEST(TelnetFilter, DoublesEveryFfDataByte) {
  // 0xFE stands next to 0xFF in value and must stay single: five bytes go in and seven come out.
  EXPECT_EQ(TelnetFilter::EscapeOutgoing(Bytes({'A', 0xFF, 0xFF, 'B', 0xFE})),
            Bytes({'A', 0xFF, 0xFF, 0xFF, 0xFF, 'B', 0xFE}));
  EXPECT_EQ(TelnetFilter::EscapeOutgoing(""), "");
}

TEST(TelnetFilter, DataAndCommandsAreSeparated) {
  struct Case {
    const char* name;
    std::string in;
    std::string data;
  };
  // In the subnegotiation row the IAC IAC pair is payload, and the block ends only at the IAC SE
  // after it, so 'b' is the next data byte.
  const std::vector<Case> cases = {
      {"plain bytes pass", "abc\x1b[A", "abc\x1b[A"},
      {"IAC IAC is one FF", Bytes({'x', kIac, kIac, 'y'}), Bytes({'x', 0xFF, 'y'})},
      {"CR NUL is one Enter", Bytes({13, 0, 'a'}), Bytes({13, 'a'})},
      {"CR LF is one Enter", Bytes({13, 10, 'a'}), Bytes({13, 'a'})},
      {"a lone LF stays", Bytes({10, 'a'}), Bytes({10, 'a'})},
      {"CR CR LF is two Enters", Bytes({13, 13, 10}), Bytes({13, 13})},
      {"NOP, GA and AYT vanish", Bytes({'a', kIac, 241, kIac, 249, kIac, 246, 'b'}), "ab"},
      {"subnegotiation vanishes", Bytes({'a', kIac, kSb, 24, 0, 'V', 'T', kIac, kIac, kIac, kSe, 'b'}), "ab"},
      {"negotiation vanishes", Bytes({'a', kIac, kDo, kOptionEcho, kIac, kWill, 31, 'b'}), "ab"},
  };
  for (const Case& c : cases) {
    TelnetFilter filter;
    filter.OpeningRequest();
    EXPECT_EQ(Feed(filter, c.in).data, c.data) << c.name;
  }
}

TEST(TelnetFilter, StateCarriesAcrossReads) {
  TelnetFilter filter;
  std::string data;
  // The cuts fall inside each sequence of more than one byte: CR from LF, IAC from SB, the middle
  // of the payload, IAC from SE, and IAC from IAC.
  for (const std::string& part : {Bytes({'a', 13}), Bytes({10}), Bytes({kIac}), Bytes({kSb, 31, 0}), Bytes({80, kIac}),
                                  Bytes({kSe, 'b', kIac}), Bytes({kIac})}) {
    data += Feed(filter, part).data;
  }
  EXPECT_EQ(data, Bytes({'a', 13, 'b', 0xFF}));
}

TEST(TelnetFilter, AnswersOnlyRequestsThatChangeSomething) {
  struct Case {
    const char* name;
    std::string in;
    std::string replies;
  };
  const std::vector<Case> cases = {
      {"acknowledgements of our WILLs need no answer",
       Bytes({kIac, kDo, kOptionEcho, kIac, kDo, kOptionSuppressGoAhead}), ""},
      {"an option we do not do is refused", Bytes({kIac, kDo, 24}), Bytes({kIac, kWont, 24})},
      {"a client option we do not want is refused", Bytes({kIac, kWill, 31}), Bytes({kIac, kDont, 31})},
      {"the client may suppress go-ahead", Bytes({kIac, kWill, kOptionSuppressGoAhead}),
       Bytes({kIac, kDo, kOptionSuppressGoAhead})},
      {"binary is agreed both ways", Bytes({kIac, kDo, kOptionBinary, kIac, kWill, kOptionBinary}),
       Bytes({kIac, kWill, kOptionBinary, kIac, kDo, kOptionBinary})},
      {"DONT ECHO turns our echo off once", Bytes({kIac, kDont, kOptionEcho, kIac, kDont, kOptionEcho}),
       Bytes({kIac, kWont, kOptionEcho})},
      {"WONT of an option that is off is ignored", Bytes({kIac, kWont, kOptionSuppressGoAhead}), ""},
  };
  for (const Case& c : cases) {
    TelnetFilter filter;
    // The first row relies on this call: it marks both options as on for our side, so a DO for
    // them changes nothing.
    filter.OpeningRequest();
    EXPECT_EQ(Feed(filter, c.in).replies, c.replies) << c.name;
  }
}

TEST(TelnetFilter, ARepeatedRequestIsAnsweredOnce) {
  TelnetFilter filter;
  filter.OpeningRequest();
  // The opening request turned the option on for our side only; the client's side is tracked
  // apart, so its first WILL still needs an answer.
  EXPECT_EQ(Feed(filter, Bytes({kIac, kWill, kOptionSuppressGoAhead})).replies,
            Bytes({kIac, kDo, kOptionSuppressGoAhead}));
  EXPECT_EQ(Feed(filter, Bytes({kIac, kWill, kOptionSuppressGoAhead})).replies, "");
}

}  // namespace
}  // namespace platform
