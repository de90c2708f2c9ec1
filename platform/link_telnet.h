// Telnet on the caller's line, for a door that faces a telnet client itself.
//
// BBSes hand doors an 8-bit clean line, so telnet is off by default. When the
// door is started per connection by inetd or a bare telnet listener, the
// client speaks telnet: TelnetFilter then sits between the descriptor and the
// door. It is a pure state machine, bytes in and bytes out, with no I/O:
//   - received data: IAC commands, option negotiation and subnegotiation are
//     consumed and never reach the door; IAC IAC is one 0xFF data byte; CR NUL
//     and CR LF arrive as one CR (Enter);
//   - answers to the client's negotiation are collected for the caller to
//     send; an option request that is already in effect gets no answer, so
//     two well-behaved ends never loop;
//   - sent data: every 0xFF data byte is doubled.
// The opening request asks for character-at-a-time mode without local echo:
// the door echoes itself (WILL ECHO) and needs no go-ahead (WILL SUPPRESS-GO-AHEAD).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace platform {

namespace telnet {
inline constexpr std::uint8_t kSe = 240;
inline constexpr std::uint8_t kSb = 250;
inline constexpr std::uint8_t kWill = 251;
inline constexpr std::uint8_t kWont = 252;
inline constexpr std::uint8_t kDo = 253;
inline constexpr std::uint8_t kDont = 254;
inline constexpr std::uint8_t kIac = 255;

inline constexpr std::uint8_t kOptionBinary = 0;
inline constexpr std::uint8_t kOptionEcho = 1;
inline constexpr std::uint8_t kOptionSuppressGoAhead = 3;
}  // namespace telnet

class TelnetFilter {
 public:
  // The bytes that open the session: IAC WILL ECHO, IAC WILL SUPPRESS-GO-AHEAD.
  // Marks both options as on for our side.
  std::string OpeningRequest();

  // Takes bytes received from the client; appends the door's data bytes to
  // `data` and the answers due to the client to `replies`.
  void Receive(std::span<const std::uint8_t> bytes, std::string& data, std::string& replies);

  // The bytes to send for door data: 0xFF doubled.
  static std::string EscapeOutgoing(std::string_view data);

 private:
  enum class State : std::uint8_t { kData, kCommand, kOption, kSubnegotiation, kSubnegotiationCommand };

  void Negotiate(std::uint8_t command, std::uint8_t option, std::string& replies);

  State state_ = State::kData;
  std::uint8_t command_ = 0;
  bool after_cr_ = false;
  // Whether an option is on for our side (we WILL) and for the client's (it WILL).
  std::array<bool, 256> ours_on_{};
  std::array<bool, 256> theirs_on_{};
};

}  // namespace platform
