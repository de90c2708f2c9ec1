/*
 * Turns host errno values into DOS error numbers and puts failures into words. DosErrorFromErrno
 * sends EIO straight to a fallback chosen by the operation, looks other values up in one fixed
 * table, and ends at the same fallback when the table has no row. DescribeFailure builds its text
 * from the number and the two name functions, whose views point at string literals and so never
 * dangle. No state is kept, and errno itself is not read: the caller passes its value in.
 */
#include "platform/dos_error.h"

#include "platform/dos_path.h"

#include <cerrno>

namespace platform {
namespace {

struct ErrnoMapping {
  int host_errno;
  DosError error;
};

// Errors that mean the same whatever operation failed.
constexpr ErrnoMapping kFixedMappings[] = {
    {ENOENT, DosError::kFileNotFound},     {ENOTDIR, DosError::kPathNotFound}, {ENAMETOOLONG, DosError::kPathNotFound},
    {ELOOP, DosError::kPathNotFound},      {EACCES, DosError::kAccessDenied},  {EPERM, DosError::kAccessDenied},
    {EROFS, DosError::kAccessDenied},      {EISDIR, DosError::kAccessDenied},  {ETXTBSY, DosError::kAccessDenied},
    {EEXIST, DosError::kAccessDenied},     {EBUSY, DosError::kAccessDenied},   {EMFILE, DosError::kTooManyOpenFiles},
    {ENFILE, DosError::kTooManyOpenFiles}, {EBADF, DosError::kInvalidHandle},  {ENOMEM, DosError::kNotEnoughMemory},
    {ENOSPC, DosError::kWriteFault},       {EDQUOT, DosError::kWriteFault},    {EFBIG, DosError::kWriteFault},
};

DosError FallbackFor(FileOperation operation) {
  switch (operation) {
    case FileOperation::kRead:
      return DosError::kReadFault;
    case FileOperation::kWrite:
    // The host may report a delayed write only at the close, so a failed close counts as a write
    // fault.
    case FileOperation::kClose:
      return DosError::kWriteFault;
    case FileOperation::kSeek:
      return DosError::kSeekError;
    case FileOperation::kOpen:
    case FileOperation::kRename:
    case FileOperation::kDelete:
      return DosError::kAccessDenied;
  }
  // Reached only by a value outside the enumerators; without a default label, compilers can warn
  // when a new operation lacks its case.
  return DosError::kAccessDenied;
}

}  // namespace

DosError DosErrorFromErrno(int host_errno, FileOperation operation) {
  // An I/O error on the medium is a read or write fault of the operation.
  if (host_errno == EIO) return FallbackFor(operation);
  for (const ErrnoMapping& mapping : kFixedMappings) {
    if (mapping.host_errno == host_errno) return mapping.error;
  }
  // EINVAL has no row, so it gives 156 after a seek but 5 after an open. Zero has none either: the
  // result is never kNone, so call this only after a failure.
  return FallbackFor(operation);
}

std::string_view DosErrorName(DosError error) {
  switch (error) {
    case DosError::kNone:
      return "No error";
    case DosError::kFileNotFound:
      return "File not found";
    case DosError::kPathNotFound:
      return "Path not found";
    case DosError::kTooManyOpenFiles:
      return "Too many open files";
    case DosError::kAccessDenied:
      return "File access denied";
    case DosError::kInvalidHandle:
      return "Invalid file handle";
    case DosError::kNotEnoughMemory:
      return "Not enough memory";
    case DosError::kInvalidDrive:
      return "Invalid drive number";
    case DosError::kReadFault:
      return "Disk read error";
    case DosError::kWriteFault:
      return "Disk write error";
    case DosError::kFileNotOpen:
      return "File not open";
    case DosError::kSeekError:
      return "Disk seek error";
  }
  return "Unknown error";
}

std::string_view FileOperationName(FileOperation operation) {
  switch (operation) {
    case FileOperation::kOpen:
      return "opening";
    case FileOperation::kRead:
      return "reading";
    case FileOperation::kWrite:
      return "writing";
    case FileOperation::kSeek:
      // Carries its preposition because DescribeFailure puts the path straight after it.
      return "seeking in";
    case FileOperation::kClose:
      return "closing";
    case FileOperation::kRename:
      return "renaming";
    case FileOperation::kDelete:
      return "deleting";
  }
  return "using";
}

// Built by appending: GCC 12 warns falsely about string + string in Release.
std::string DescribeFailure(const FileFailure& failure) {
  std::string text = std::to_string(static_cast<int>(failure.error));
  text += ' ';
  // Without a path the operation is ignored; with one, the number alone tells the error.
  if (failure.path.empty()) {
    text += DosErrorName(failure.error);
    return text;
  }
  text += FileOperationName(failure.operation);
  text += ' ';
  text += ShownPath(failure.path);
  return text;
}

}  // namespace platform
