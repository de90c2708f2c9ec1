// DOS error numbers and the mapping of host errors onto them.
//
// The door ends with the DOS error number of an unexpected file failure as
// its exit code, so every host failure of a file operation is turned into
// one of these numbers in exactly one place: DosErrorFromErrno.
//
// Every file operation's result is tested: DosError is [[nodiscard]], and a
// result that cannot matter is dropped only through IgnoreDosError, with a
// line that says why.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

enum class [[nodiscard]] DosError : std::uint8_t{
    kNone = 0,          kFileNotFound = 2,  kPathNotFound = 3,    kTooManyOpenFiles = 4,
    kAccessDenied = 5,  kInvalidHandle = 6, kNotEnoughMemory = 8, kInvalidDrive = 15,
    kReadFault = 100,   // a short or failed read
    kWriteFault = 101,  // a short or failed write (a full disk included)
    kFileNotOpen = 103, kSeekError = 156,
};

// Drops the result of a file operation whose failure cannot matter: the
// close of a file that was only read, or the clean-up on a way out that has
// failed already. Each call says why.
constexpr void IgnoreDosError(DosError /*result*/) {}

// Which kind of operation failed; decides the number of errors that DOS
// reports differently for reads and writes.
enum class FileOperation : std::uint8_t { kOpen, kRead, kWrite, kSeek, kClose, kRename, kDelete };

// The DOS error number for a host errno value after a failed operation.
DosError DosErrorFromErrno(int host_errno, FileOperation operation);

// The exit code a DOS error ends the door with: its number.
constexpr int ExitCodeOf(DosError error) {
  return static_cast<int>(error);
}

// A short English name for logs and messages ("File not found").
std::string_view DosErrorName(DosError error);

// What the program was doing, as a message says it ("reading").
std::string_view FileOperationName(FileOperation operation);

// A failed file operation as the program reports it: the DOS error, the
// operation and the file, named as the program named it (a DOS path).
struct [[nodiscard]] FileFailure {
  DosError error = DosError::kNone;
  FileOperation operation = FileOperation::kRead;
  std::string path{};

  bool failed() const { return error != DosError::kNone; }
};

// A failure that concerns no one file (memory running out).
inline FileFailure FailureWithoutFile(DosError error) {
  return {error, FileOperation::kOpen, {}};
}

// The failure in a few words: "100 reading C:\RA\FGROUPS.RA"; without a
// file, the error's name: "8 Not enough memory".
std::string DescribeFailure(const FileFailure& failure);

}  // namespace platform
