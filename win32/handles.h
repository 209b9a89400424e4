// Owners for the system handles the Win32 layer holds: each closes what it owns
// exactly once, on every path out of a function.
#pragma once

#include <windows.h>
#include <objbase.h>
#include <oleauto.h>
#include <winsvc.h>

#include <string_view>
#include <utility>

namespace kv::win {

// Move-only owner of a handle-like value; Traits says what "none" is and how to close it.
template <typename Traits>
class UniqueHandle {
 public:
  using Value = typename Traits::Value;

  UniqueHandle() = default;
  explicit UniqueHandle(Value value) : value_(value) {}
  ~UniqueHandle() { Reset(); }
  UniqueHandle(UniqueHandle&& other) noexcept : value_(other.Release()) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;

  Value Get() const { return value_; }
  bool Valid() const { return value_ != Traits::None(); }
  explicit operator bool() const { return Valid(); }

  Value Release() { return std::exchange(value_, Traits::None()); }
  void Reset(Value value = Traits::None()) {
    Value old = std::exchange(value_, value);
    if (old != Traits::None()) Traits::Close(old);
  }
  // For APIs that fill in a handle through a pointer: closes the current one first.
  Value* Put() {
    Reset();
    return &value_;
  }

 private:
  Value value_ = Traits::None();
};

struct RegKeyTraits {
  using Value = HKEY;
  static Value None() { return nullptr; }
  static void Close(Value v) { RegCloseKey(v); }
};

// CreateFile reports failure as INVALID_HANDLE_VALUE.
struct FileHandleTraits {
  using Value = HANDLE;
  static Value None() { return INVALID_HANDLE_VALUE; }
  static void Close(Value v) { CloseHandle(v); }
};

struct FindHandleTraits {
  using Value = HANDLE;
  static Value None() { return INVALID_HANDLE_VALUE; }
  static void Close(Value v) { FindClose(v); }
};

struct IconTraits {
  using Value = HICON;
  static Value None() { return nullptr; }
  static void Close(Value v) { DestroyIcon(v); }
};

// OpenProcess reports failure as nullptr.
struct ProcessHandleTraits {
  using Value = HANDLE;
  static Value None() { return nullptr; }
  static void Close(Value v) { CloseHandle(v); }
};

// Kernel objects whose creation reports failure as nullptr: tokens, mutexes.
using UniqueKernelHandle = UniqueHandle<ProcessHandleTraits>;

// OpenSCManager and OpenService report failure as nullptr.
struct ServiceHandleTraits {
  using Value = SC_HANDLE;
  static Value None() { return nullptr; }
  static void Close(Value v) { CloseServiceHandle(v); }
};

// Memory the system allocated with LocalAlloc for us (SID texts, security descriptors, results of
// ConvertSidToStringSidW).
struct LocalMemoryTraits {
  using Value = HLOCAL;
  static Value None() { return nullptr; }
  static void Close(Value v) { LocalFree(v); }
};

// A string that a COM method allocated for us, or one we hand to it.
struct BstrTraits {
  using Value = BSTR;
  static Value None() { return nullptr; }
  static void Close(Value v) { SysFreeString(v); }
};

// FindFirstChangeNotification reports failure as INVALID_HANDLE_VALUE.
struct ChangeNotificationTraits {
  using Value = HANDLE;
  static Value None() { return INVALID_HANDLE_VALUE; }
  static void Close(Value v) { FindCloseChangeNotification(v); }
};

using UniqueRegKey = UniqueHandle<RegKeyTraits>;
using UniqueChangeNotification = UniqueHandle<ChangeNotificationTraits>;
using UniqueFile = UniqueHandle<FileHandleTraits>;
using UniqueFind = UniqueHandle<FindHandleTraits>;
using UniqueIcon = UniqueHandle<IconTraits>;
using UniqueService = UniqueHandle<ServiceHandleTraits>;
using UniqueBstr = UniqueHandle<BstrTraits>;
using UniqueLocalMemory = UniqueHandle<LocalMemoryTraits>;

// A BSTR of the text, to hand to a COM method; empty (null) when the system has no memory.
inline UniqueBstr MakeBstr(std::wstring_view text) {
  return UniqueBstr(SysAllocStringLen(text.data(), static_cast<UINT>(text.size())));
}

// Owner of a VARIANT: cleared (its string freed, its interface released) when it goes.
class UniqueVariant {
 public:
  UniqueVariant() { VariantInit(&value_); }
  ~UniqueVariant() { VariantClear(&value_); }
  UniqueVariant(const UniqueVariant&) = delete;
  UniqueVariant& operator=(const UniqueVariant&) = delete;

  // A 32-bit number, as collections take their 1-based index.
  explicit UniqueVariant(LONG number) : UniqueVariant() {
    value_.vt = VT_I4;
    value_.lVal = number;
  }
  // COM methods take a VARIANT by value without owning it.
  const VARIANT& Get() const { return value_; }
  VARIANT* Put() {
    VariantClear(&value_);
    return &value_;
  }

 private:
  VARIANT value_;
};

// Owner of one COM interface reference.
template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  // Takes over a reference the caller holds, such as that of an object it made itself.
  explicit ComPtr(T* held) : ptr_(held) {}
  ~ComPtr() { Reset(); }
  ComPtr(ComPtr&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
  ComPtr& operator=(ComPtr&& other) noexcept {
    if (this != &other) {
      Reset();
      ptr_ = std::exchange(other.ptr_, nullptr);
    }
    return *this;
  }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;

  T* Get() const { return ptr_; }
  T* operator->() const { return ptr_; }
  explicit operator bool() const { return ptr_ != nullptr; }
  void Reset() {
    if (ptr_) std::exchange(ptr_, nullptr)->Release();
  }
  // Receives a new reference from a method's out parameter.
  T** Put() {
    Reset();
    return &ptr_;
  }
  // Receives a new reference from CoCreateInstance / QueryInterface.
  void** PutVoid() {
    Reset();
    return reinterpret_cast<void**>(&ptr_);
  }
  template <typename U>
  HRESULT As(ComPtr<U>& other) const {
    return ptr_ ? ptr_->QueryInterface(__uuidof(U), other.PutVoid()) : E_POINTER;
  }

 private:
  T* ptr_ = nullptr;
};

// COM for this thread for the scope's lifetime. A thread that already has COM
// (in any apartment) is fine: only a successful call is balanced.
class ComScope {
 public:
  explicit ComScope(DWORD model = COINIT_APARTMENTTHREADED) : initialised_(SUCCEEDED(CoInitializeEx(nullptr, model))) {}
  ~ComScope() {
    if (initialised_) CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;

 private:
  bool initialised_;
};

}  // namespace kv::win
