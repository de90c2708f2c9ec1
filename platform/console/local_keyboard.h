// The local keyboard, the one in front of the sysop, as the programs read it.
//
// Reading follows the BIOS: KeyWaiting() tells without waiting whether a
// key is there, ReadKey() gives its character byte and, for an extended key
// (character 0), gives the scan code on the following call. ReadBiosKey()
// gives both halves at once. A key that ReadKey() has half given out is
// still waiting.
//
// Implementations: TerminalKeyboard (terminal_keyboard.h) decodes a
// terminal's bytes; NoKeyboard stands in where there is no sysop terminal;
// QueuedKeyboard hands out keys put into it (tests, scripted runs).
#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "platform/bios_keys.h"

namespace platform {

class LocalKeyboard {
 public:
  virtual ~LocalKeyboard() = default;

  // True when a key (or the scan code half of one) can be read at once.
  bool KeyWaiting();
  // The next byte of the BIOS key stream, waiting for a key if none is
  // there: the character, or 0 and then the scan code.
  std::uint8_t ReadKey();
  // The next whole key, waiting for one if none is there. A scan code half
  // left by ReadKey() is given as the extended key it belongs to.
  BiosKey ReadBiosKey();

  // True once no key can come any more (the terminal went away). Reading
  // then gives Esc at once instead of waiting, so no loop hangs; a loop that
  // waits for a particular key should test this.
  virtual bool InputEnded() const { return false; }

  // Lends the keyboard's terminal to a child program, in the modes it had
  // before the keyboard took it, and takes it back. What was typed while it
  // was lent was the child's: Resume drops it rather than hand it to the
  // program afterwards. Nothing for a keyboard without a terminal.
  virtual void Suspend() {}
  virtual void Resume() {}

 protected:
  // True when NextKey() has a key for at once.
  virtual bool KeyReady() = 0;
  // Waits for the next key; Esc once InputEnded().
  virtual BiosKey NextKey() = 0;

 private:
  std::optional<std::uint8_t> pending_scan_;
};

// No keyboard: never a key. Reads give Esc without waiting.
class NoKeyboard final : public LocalKeyboard {
 public:
  bool InputEnded() const override { return true; }

 protected:
  bool KeyReady() override { return false; }
  BiosKey NextKey() override;
};

// Keys put in by the program, handed out in order. Reading when it is
// empty gives Esc at once (it can never fill while the reader waits).
class QueuedKeyboard final : public LocalKeyboard {
 public:
  QueuedKeyboard() = default;
  QueuedKeyboard(std::initializer_list<BiosKey> keys) : keys_(keys) {}
  void Push(BiosKey key) { keys_.push_back(key); }
  // Pushes the keys that type each byte of text (KeyForCharacter).
  void Type(std::string_view text);
  std::size_t Size() const { return keys_.size(); }
  bool InputEnded() const override { return keys_.empty(); }

 protected:
  bool KeyReady() override { return !keys_.empty(); }
  BiosKey NextKey() override;

 private:
  std::deque<BiosKey> keys_;
};

}  // namespace platform
