// Ending the door from anywhere.
//
// The door ends from deep inside: the carrier lost during a send, the time
// limit at a key wait, a file error, FatalError. Each of these calls EndDoor
// (or one of its forms), which unwinds to the top of RunDoor; RunDoor then
// runs the exit routine once with the code and returns it. Code between
// here and there must let the unwinding pass: never catch (...) without
// rethrowing, and keep state in objects that clean up after themselves.
#pragma once

#include <string>
#include <string_view>

#include "platform/dos_error.h"
#include "platform/dos_file.h"

namespace kelvane {

// Exit codes of the door.
inline constexpr int kExitNormal = 0;
inline constexpr int kExitCarrierLost = 101;
inline constexpr int kExitBadCommandLine = 102;
inline constexpr int kExitNoExitInfo = 103;
inline constexpr int kExitTimeLimit = 104;
inline constexpr int kExitFatalError = 199;

// Ends the door with `code`. `log_detail`, when given, goes into the log's
// line for the end after the code's message: where the door looked for what
// it did not find, on the host. The screens show the message alone.
[[noreturn]] void EndDoor(int code, std::string_view log_detail = {});

// Ends the door with code 199; the exit routine shows `text`; `log_detail`
// as for EndDoor.
[[noreturn]] void FatalError(std::string_view text, std::string_view log_detail = {});

// Ends the door with the DOS error number of an unexpected file failure; the
// exit routine's error line names the operation and the file.
[[noreturn]] void EndOnFileError(const platform::FileFailure& failure);

// Does nothing unless the operation failed, else EndOnFileError.
inline void CheckFileResult(const platform::FileFailure& failure) {
  if (failure.failed()) EndOnFileError(failure);
}
inline void CheckFileResult(platform::DosError error, platform::FileOperation operation, std::string_view path) {
  if (error != platform::DosError::kNone) EndOnFileError({error, operation, std::string(path)});
}
// For an operation on an open file, named by the file itself.
inline void CheckFileResult(const platform::DosFile& file, platform::DosError error,
                            platform::FileOperation operation) {
  if (error != platform::DosError::kNone) EndOnFileError(file.Failure(error, operation));
}

// The object EndDoor unwinds with. Only RunDoor (and test helpers that stand
// in for it) catch it.
struct DoorEnd {
  int code = 0;
  // For code 199 the FatalError text; for a DOS error number what failed
  // ("100 reading C:\RA\FGROUPS.RA").
  std::string error_text;
  // For the log only: where on the host the door looked (EndDoor).
  std::string log_detail{};
};

}  // namespace kelvane
