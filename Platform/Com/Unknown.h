// Reference-counted objects with an interface query.
#pragma once
#include <atomic>
#include <cstdint>
#include <utility>

#include "Guid.h"
#include "Status.h"

namespace zcom {

inline constexpr IID IID_IUnknown = Guid::Parse("{00000000-0000-0000-C000-000000000046}");

struct IUnknown {
  virtual HRESULT QueryInterface(const IID& iid, void** out) = 0;
  virtual std::uint32_t AddRef() = 0;
  virtual std::uint32_t Release() = 0;

 protected:
  virtual ~IUnknown() = default;
};

// Smart pointer that owns one reference.
template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  explicit ComPtr(T* p, bool addRef = true) : p_(p) {
    if (p_ && addRef) p_->AddRef();
  }
  ComPtr(const ComPtr& o) : p_(o.p_) {
    if (p_) p_->AddRef();
  }
  ComPtr(ComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  ComPtr& operator=(ComPtr o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~ComPtr() { Reset(); }

  static ComPtr Attach(T* p) { return ComPtr(p, false); }
  T* Detach() { return std::exchange(p_, nullptr); }
  void Reset() {
    if (p_) std::exchange(p_, nullptr)->Release();
  }
  T** Out() {
    Reset();
    return &p_;
  }
  T* Get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }

  // Asks the object for another interface; an empty pointer when it has none.
  template <class U>
  ComPtr<U> As(const IID& iid) const {
    ComPtr<U> r;
    if (p_) p_->QueryInterface(iid, reinterpret_cast<void**>(r.Out()));
    return r;
  }

 private:
  T* p_ = nullptr;
};

// Counter of live objects of one library, consulted by its can-unload entry point.
struct ModuleCounter {
  std::atomic<long> objects{0};
  std::atomic<long> locks{0};
};

// Base for concrete objects: reference counting, deletion at zero, and the owning library's
// live-object count (set by the class factory that made the object).
class RefCountedBase {
 public:
  RefCountedBase() = default;
  RefCountedBase(const RefCountedBase&) = delete;
  RefCountedBase& operator=(const RefCountedBase&) = delete;
  virtual ~RefCountedBase() {
    if (module_) --module_->objects;
  }
  // Counts the object in its library's count, once: an object that one class's factory made and
  // another's hands out (made through the registry while the other is made) stays counted in the
  // first, the library whose code it is.
  void AttachModule(ModuleCounter* m) {
    if (module_ || !m) return;
    module_ = m;
    ++m->objects;
  }

 protected:
  std::uint32_t DoAddRef() { return ++refs_; }
  // The caller deletes the object when this returns 0.
  std::uint32_t DoRelease() { return --refs_; }

 private:
  std::atomic<std::uint32_t> refs_{1};
  ModuleCounter* module_ = nullptr;
};

// Implements IUnknown for an object whose interface chain is Iface (derived from IUnknown).
// QueryInterface answers IUnknown, the IIDs in `iids`, and whatever QueryExtra adds.
template <class Iface>
class Object : public Iface, public RefCountedBase {
 public:
  std::uint32_t AddRef() override { return DoAddRef(); }
  std::uint32_t Release() override {
    auto n = DoRelease();
    if (n == 0) delete this;
    return n;
  }
  HRESULT QueryInterface(const IID& iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid == IID_IUnknown || Supports(iid)) {
      *out = static_cast<Iface*>(this);
    } else if (void* p = QueryExtra(iid)) {
      *out = p;
    } else {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }

 protected:
  // True for the IIDs that resolve to Iface itself.
  virtual bool Supports(const IID& iid) const = 0;
  virtual void* QueryExtra(const IID&) { return nullptr; }
};

// Creates a concrete object with one reference, owned by the returned pointer.
template <class T, class... A>
ComPtr<T> MakeObject(A&&... a) {
  return ComPtr<T>::Attach(new T(std::forward<A>(a)...));
}

}  // namespace zcom
