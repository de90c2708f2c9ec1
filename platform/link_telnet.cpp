/*
 * Separates telnet protocol bytes from data on the way in and escapes data on the way out. Receive
 * runs each byte through a state machine whose state outlives the call, so a command split between
 * two reads resumes where it stopped. Completed option commands go to Negotiate, which appends its
 * answers to replies. Those answers and the opening request are already in wire form: passing them
 * through EscapeOutgoing would double their IAC and turn the commands into data.
 */
#include "platform/link_telnet.h"

namespace platform {

namespace {

constexpr std::uint8_t kCr = 13;
constexpr std::uint8_t kLf = 10;
constexpr std::uint8_t kNul = 0;

// Options the door agrees to turn on for its own side and for the client's.
constexpr bool WeSupport(std::uint8_t option) {
  return option == telnet::kOptionEcho || option == telnet::kOptionSuppressGoAhead || option == telnet::kOptionBinary;
}
constexpr bool TheySupport(std::uint8_t option) {
  return option == telnet::kOptionSuppressGoAhead || option == telnet::kOptionBinary;
}

void AppendCommand(std::string& out, std::uint8_t command, std::uint8_t option) {
  out.push_back(static_cast<char>(telnet::kIac));
  out.push_back(static_cast<char>(command));
  out.push_back(static_cast<char>(option));
}

}  // namespace

std::string TelnetFilter::OpeningRequest() {
  std::string request;
  for (const std::uint8_t option : {telnet::kOptionEcho, telnet::kOptionSuppressGoAhead}) {
    AppendCommand(request, telnet::kWill, option);
    // Marked on before the client answers, so its DO for either option changes nothing and draws
    // no reply.
    ours_on_[option] = true;
  }
  return request;
}

// A supported option is answered only when its state changes; acknowledging repeats could keep
// both ends answering each other forever. A second DONT ECHO, for instance, is silent. Requests
// for unsupported options are refused each time.
void TelnetFilter::Negotiate(std::uint8_t command, std::uint8_t option, std::string& replies) {
  switch (command) {
    case telnet::kDo:
      if (!WeSupport(option)) {
        AppendCommand(replies, telnet::kWont, option);
      } else if (!ours_on_[option]) {
        ours_on_[option] = true;
        AppendCommand(replies, telnet::kWill, option);
      }
      break;
    case telnet::kDont:
      if (ours_on_[option]) {
        ours_on_[option] = false;
        AppendCommand(replies, telnet::kWont, option);
      }
      break;
    case telnet::kWill:
      if (!TheySupport(option)) {
        AppendCommand(replies, telnet::kDont, option);
      } else if (!theirs_on_[option]) {
        theirs_on_[option] = true;
        AppendCommand(replies, telnet::kDo, option);
      }
      break;
    case telnet::kWont:
      if (theirs_on_[option]) {
        theirs_on_[option] = false;
        AppendCommand(replies, telnet::kDont, option);
      }
      break;
    default:
      break;
  }
}

void TelnetFilter::Receive(std::span<const std::uint8_t> bytes, std::string& data, std::string& replies) {
  for (const std::uint8_t byte : bytes) {
    switch (state_) {
      case State::kData:
        if (byte == telnet::kIac) {
          state_ = State::kCommand;
        } else if (after_cr_ && (byte == kNul || byte == kLf)) {
          // CR LF and CR NUL both yield one CR, even when split between calls; in CR LF LF the
          // second LF is kept.
          after_cr_ = false;  // the second half of a telnet end of line
        } else {
          after_cr_ = byte == kCr;
          data.push_back(static_cast<char>(byte));
        }
        break;
      case State::kCommand:
        if (byte == telnet::kIac) {
          after_cr_ = false;
          data.push_back(static_cast<char>(byte));
          state_ = State::kData;
        } else if (byte >= telnet::kWill) {
          // Just 251 to 254 (WILL, WONT, DO, DONT) get here, since 255 was taken above as an
          // escaped data byte.
          command_ = byte;
          state_ = State::kOption;
        } else if (byte == telnet::kSb) {
          state_ = State::kSubnegotiation;
        } else {
          state_ = State::kData;  // NOP, GA, AYT, BRK and the like carry no data
        }
        break;
      case State::kOption:
        Negotiate(command_, byte, replies);
        state_ = State::kData;
        break;
      case State::kSubnegotiation:
        if (byte == telnet::kIac) state_ = State::kSubnegotiationCommand;
        break;
      case State::kSubnegotiationCommand:
        // A doubled IAC is subnegotiation content, so the block ends at IAC SE alone.
        state_ = byte == telnet::kSe ? State::kData : State::kSubnegotiation;
        break;
    }
  }
}

std::string TelnetFilter::EscapeOutgoing(std::string_view data) {
  std::string out;
  out.reserve(data.size() + 8);
  for (const char c : data) {
    out.push_back(c);
    if (static_cast<std::uint8_t>(c) == telnet::kIac) out.push_back(c);
  }
  return out;
}

}  // namespace platform
