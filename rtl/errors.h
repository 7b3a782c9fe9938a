// Error classes of the run-time layer, and Raise, which records where an error was raised.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <utility>

namespace rtl {

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}

  virtual const char* ClassName() const noexcept { return "Exception"; }
  const std::string& Message() const noexcept { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

  // The code address the error was raised at; null when it is not known.
  const void* RaiseAddress() const noexcept { return address_; }
  void SetRaiseAddress(const void* address) noexcept { address_ = address; }

 private:
  std::string message_;
  const void* address_ = nullptr;
};

// A file could not be opened, read or closed as a text file; the message follows the system error code.
class EInOutError : public Exception {
 public:
  explicit EInOutError(std::uint32_t errorCode);
  const char* ClassName() const noexcept override { return "EInOutError"; }
};

class EOutOfMemory : public Exception {
 public:
  EOutOfMemory();
  const char* ClassName() const noexcept override { return "EOutOfMemory"; }
};

class EStreamError : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const noexcept override { return "EStreamError"; }
};

class EFileStreamError : public EStreamError {
 public:
  using EStreamError::EStreamError;
  const char* ClassName() const noexcept override { return "EFileStreamError"; }
};

class EFOpenError : public EFileStreamError {
 public:
  explicit EFOpenError(const std::string& path);
  const char* ClassName() const noexcept override { return "EFOpenError"; }
};

class EFCreateError : public EFileStreamError {
 public:
  explicit EFCreateError(const std::string& path);
  const char* ClassName() const noexcept override { return "EFCreateError"; }
};

class EReadError : public EStreamError {
 public:
  EReadError();
  const char* ClassName() const noexcept override { return "EReadError"; }
};

class EWriteError : public EStreamError {
 public:
  EWriteError();
  const char* ClassName() const noexcept override { return "EWriteError"; }
};

// Why a copy was kept from taking its target's place although the system would have allowed it.
enum class ReplaceRefusal {
  CopyChanged,  // another file stood under the copy's name before the replace, or under the target's after it
  FileChanged,  // the target was saved anew, or another file put under its name, after it was read
};

// A finished file could not be put in place of the one it replaces.
class EFReplaceError : public EFileStreamError {
 public:
  EFReplaceError(const std::string& target, std::uint32_t errorCode);
  EFReplaceError(const std::string& target, ReplaceRefusal why);
  const char* ClassName() const noexcept override { return "EFReplaceError"; }
  // The system's error code of a replace that the system refused; 0 for one that was kept from it.
  std::uint32_t SystemError() const noexcept { return errorCode_; }

 private:
  std::uint32_t errorCode_ = 0;
};

class ERegistryException : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const noexcept override { return "ERegistryException"; }
};

// Throws E built from args, stamped with the address of the call to Raise, so that the error
// report can name the code that raised it.
template <class E, class... Args>
[[noreturn]] __attribute__((noinline)) void Raise(Args&&... args) {
  E error(std::forward<Args>(args)...);
  error.SetRaiseAddress(__builtin_extract_return_addr(__builtin_return_address(0)));
  throw error;
}

}  // namespace rtl
