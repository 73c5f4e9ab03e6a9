// One declaration per class: the list of members (name, id, kind, order) bound to the interface's
// virtual functions. The same table describes the interface and serves calls by name, so the
// direct path (a virtual call) and the by-name path cannot drift apart.
//
//   static const DispatchTable<IFoo>& Table() {
//     static const auto t = DispatchTable<IFoo>("_Foo", IID_IFoo, "help")
//         .Property("Language", &IFoo::get_Language, &IFoo::put_Language).Default()
//         .Method("GetText", &IFoo::GetText, {"index"})   // last parameter is the out result
//         .Sub("Refresh", &IFoo::Refresh);                 // no result
//     return t;
//   }
//
// Parameter types understood: BSTR (text in), bool, std::int16_t, std::int32_t, double,
// const Variant& (optional: a missing argument arrives as the Missing marker), IUnknown* (object),
// IUnknown** (object by reference: a value that is not an object reaches the callee as no object;
// the caller's variant follows only when the callee changes the reference),
// BSTR* (text by reference). Results: BSTR*, bool*, std::int16_t*, std::int32_t*, double*, Variant*,
// IUnknown**.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ComError.h"
#include "Dispatch.h"

namespace zcom {

namespace detail {

template <class T>
struct InArg;

template <>
struct InArg<BSTR> {
  static constexpr ValueType kType = ValueType::Str;
  struct Holder {
    BStr s;
    HRESULT Load(Variant& v) { return v.Deref().ToBstr(s.Out()); }
    BSTR Pass() { return s.Get(); }
    void Store(Variant&) {}
  };
};
template <class N, ValueType T>
struct NumberArg {
  static constexpr ValueType kType = T;
  struct Holder {
    N n{};
    HRESULT Load(Variant& v) {
      if constexpr (std::is_same_v<N, bool>)
        return v.ToBool(&n);
      else if constexpr (std::is_same_v<N, std::int16_t>)
        return v.ToI2(&n);
      else if constexpr (std::is_same_v<N, std::int32_t>)
        return v.ToI4(&n);
      else
        return v.ToR8(&n);
    }
    N Pass() { return n; }
    void Store(Variant&) {}
  };
};
template <>
struct InArg<bool> : NumberArg<bool, ValueType::Bool> {};
template <>
struct InArg<std::int16_t> : NumberArg<std::int16_t, ValueType::I2> {};
template <>
struct InArg<std::int32_t> : NumberArg<std::int32_t, ValueType::I4> {};
template <>
struct InArg<double> : NumberArg<double, ValueType::R8> {};

template <>
struct InArg<const Variant&> {
  static constexpr ValueType kType = ValueType::Variant;
  static constexpr bool kOptional = true;
  struct Holder {
    Variant v;
    HRESULT Load(Variant& a) {
      v = a.Deref();  // throws bad_alloc when a text cannot be copied
      return S_OK;
    }
    const Variant& Pass() { return v; }
    void Store(Variant&) {}
  };
};
template <>
struct InArg<IUnknown*> {
  static constexpr ValueType kType = ValueType::Object;
  struct Holder {
    IUnknown* p = nullptr;
    HRESULT Load(Variant& v) { return v.ToObject(&p); }
    IUnknown* Pass() { return p; }
    void Store(Variant&) {}
  };
};
template <>
struct InArg<IUnknown**> {
  static constexpr ValueType kType = ValueType::Object;
  static constexpr bool kByRef = true;
  struct Holder {
    IUnknown* p = nullptr;      // owns one reference while the call runs
    IUnknown* given = nullptr;  // what the caller passed (not owned; compared only)
    ~Holder() {
      if (p) p->Release();
    }
    HRESULT Load(Variant& v) {
      // Anything that is not an object (a number, a text, Empty) is passed as no object.
      if (Failed(v.ToObject(&p))) p = nullptr;
      if (p) p->AddRef();
      given = p;
      return S_OK;
    }
    IUnknown** Pass() { return &p; }
    void Store(Variant& v) {
      if (v.Type() == VarType::ByRef && p != given) v.Deref() = Variant::FromObject(std::exchange(p, nullptr));
    }
  };
};
template <>
struct InArg<BSTR*> {
  static constexpr ValueType kType = ValueType::Str;
  static constexpr bool kByRef = true;
  struct Holder {
    BSTR s = nullptr;
    ~Holder() { SysFreeString(s); }
    HRESULT Load(Variant& v) { return v.Deref().ToBstr(&s); }
    BSTR* Pass() { return &s; }
    void Store(Variant& v) {
      if (v.Type() == VarType::ByRef) v.Deref() = Variant::FromBstr(std::exchange(s, nullptr));
    }
  };
};

template <class T>
constexpr bool IsOptional() {
  if constexpr (requires { InArg<T>::kOptional; })
    return InArg<T>::kOptional;
  else
    return false;
}
template <class T>
constexpr bool IsByRef() {
  if constexpr (requires { InArg<T>::kByRef; })
    return InArg<T>::kByRef;
  else
    return false;
}

template <class T>
struct OutArg;
template <>
struct OutArg<BSTR*> {
  static constexpr ValueType kType = ValueType::Str;
  struct Holder {
    BSTR s = nullptr;
    ~Holder() { SysFreeString(s); }
    BSTR* Pass() { return &s; }
    Variant Take() { return Variant::FromBstr(std::exchange(s, nullptr)); }
  };
};
template <class N, ValueType T>
struct NumberOut {
  static constexpr ValueType kType = T;
  struct Holder {
    N n{};
    N* Pass() { return &n; }
    Variant Take() { return Variant(n); }
  };
};
template <>
struct OutArg<bool*> : NumberOut<bool, ValueType::Bool> {};
template <>
struct OutArg<std::int16_t*> : NumberOut<std::int16_t, ValueType::I2> {};
template <>
struct OutArg<std::int32_t*> : NumberOut<std::int32_t, ValueType::I4> {};
template <>
struct OutArg<double*> : NumberOut<double, ValueType::R8> {};
template <>
struct OutArg<Variant*> {
  static constexpr ValueType kType = ValueType::Variant;
  struct Holder {
    Variant v;
    Variant* Pass() { return &v; }
    Variant Take() { return std::move(v); }
  };
};
template <>
struct OutArg<IUnknown**> {
  static constexpr ValueType kType = ValueType::Object;
  struct Holder {
    IUnknown* p = nullptr;
    ~Holder() {
      if (p) p->Release();
    }
    IUnknown** Pass() { return &p; }
    Variant Take() { return Variant::FromObject(std::exchange(p, nullptr)); }
  };
};

template <class... T>
struct TypeList {};

// Calls fn on obj (through `tail`, which also hands an out value to *result) with the variants
// converted to the parameter types, and writes by-reference parameters back.
template <class I, class... In>
struct Caller {
  template <class Fn, class Tail>
  static HRESULT Run(I& obj, Fn fn, std::span<Variant> args, Variant* result, Tail tail) {
    constexpr std::size_t n = sizeof...(In);
    constexpr std::size_t required = [] {
      std::size_t r = 0, i = 0;
      ((++i, r = IsOptional<In>() ? r : i), ...);
      return r;
    }();
    if (args.size() < required || args.size() > n) {
      NoteErrorText(
          DISP_E_BADPARAMCOUNT,
          ("it takes " + (required == n ? std::to_string(n) : std::to_string(required) + " to " + std::to_string(n)) +
           " arguments, and " + std::to_string(args.size()) + " were given")
              .c_str());
      return DISP_E_BADPARAMCOUNT;
    }
    std::vector<Variant> missing;  // markers for omitted optional arguments
    std::tuple<typename InArg<In>::Holder...> holders;
    Variant* slots[n > 0 ? n : 1];
    for (std::size_t i = 0; i < n; ++i) {
      if (i < args.size()) {
        slots[i] = &args[i];
      } else {
        missing.reserve(n);
        missing.push_back(Variant::Missing());
        slots[i] = &missing.back();
      }
    }
    HRESULT hr = S_OK;
    std::size_t idx = 0;
    auto load = [&](auto& h, bool optional) {
      if (Failed(hr)) return;
      Variant& v = *slots[idx++];
      if (!optional && v.IsMissing()) {
        hr = DISP_E_PARAMNOTOPTIONAL;
        return;
      }
      hr = h.Load(v);
    };
    std::apply([&](auto&... h) { (load(h, IsOptional<In>()), ...); }, holders);
    if (Failed(hr)) {
      // What is wrong with the argument, for the caller: the status names it (a wrong type...).
      NoteErrorText(hr, ("argument " + std::to_string(idx) +
                         (hr == DISP_E_PARAMNOTOPTIONAL ? " is missing and may not be left out"
                                                        : std::string(" cannot be taken: ") + StatusText(hr)))
                            .c_str());
      return hr;
    }
    hr = std::apply([&](auto&... h) { return tail(obj, fn, h.Pass()...); }, holders);
    idx = 0;
    std::apply([&](auto&... h) { (h.Store(*slots[idx++]), ...); }, holders);
    return hr;
  }
};

template <class... In>
std::vector<ParamDesc> Params(const std::vector<std::string>& names) {
  std::vector<ParamDesc> out;
  std::size_t i = 0;
  ((out.push_back(ParamDesc{i < names.size() ? names[i] : "arg" + std::to_string(i + 1), InArg<In>::kType,
                            IsOptional<In>(), IsByRef<In>()}),
    ++i),
   ...);
  return out;
}

template <class... A>
struct SplitLast;
template <class Last>
struct SplitLast<Last> {
  using Init = TypeList<>;
  using Tail = Last;
};
template <class First, class... Rest>
struct SplitLast<First, Rest...> {
  template <class L, class T>
  struct Prepend;
  template <class... T, class X>
  struct Prepend<TypeList<T...>, X> {
    using type = TypeList<X, T...>;
  };
  using Init = typename Prepend<typename SplitLast<Rest...>::Init, First>::type;
  using Tail = typename SplitLast<Rest...>::Tail;
};

}  // namespace detail

template <class I>
class DispatchTable {
 public:
  using Thunk = std::function<HRESULT(I&, std::span<Variant>, Variant*)>;

  DispatchTable(std::string interfaceName, IID iid, std::string helpString) {
    desc_.name = std::move(interfaceName);
    desc_.iid = iid;
    desc_.helpString = std::move(helpString);
  }

  // A method whose last parameter is its out result.
  template <class... A>
  DispatchTable& Method(std::string name, HRESULT (I::*fn)(A...), std::vector<std::string> paramNames = {},
                        DispId id = DISPID_UNKNOWN) {
    static_assert(sizeof...(A) >= 1, "a Method needs an out parameter; use Sub");
    using Split = detail::SplitLast<A...>;
    return AddMethod(std::move(name), fn, std::move(paramNames), id, typename Split::Init{},
                     static_cast<typename Split::Tail*>(nullptr));
  }

  // A method with no result.
  template <class... A>
  DispatchTable& Sub(std::string name, HRESULT (I::*fn)(A...), std::vector<std::string> paramNames = {},
                     DispId id = DISPID_UNKNOWN) {
    MemberDesc m{std::move(name), NextId(id), InvokeKind::Method, detail::Params<A...>(paramNames), ValueType::Void};
    Add(std::move(m), [fn](I& obj, std::span<Variant> args, Variant*) {
      return detail::Caller<I, A...>::Run(
          obj, fn, args, nullptr, [](I& o, auto f, auto&&... a) { return (o.*f)(std::forward<decltype(a)>(a)...); });
    });
    return *this;
  }

  // A read-write property (get before put, one member id).
  template <class G, class P>
  DispatchTable& Property(std::string name, HRESULT (I::*get)(G*), HRESULT (I::*put)(P), DispId id = DISPID_UNKNOWN,
                          std::string putParamName = "") {
    id = NextId(id);
    AddGet(name, get, id);
    if (putParamName.empty()) putParamName = "New_" + name;
    return AddPut(std::move(name), put, id, std::move(putParamName));
  }
  template <class G>
  DispatchTable& PropertyGet(std::string name, HRESULT (I::*get)(G*), DispId id = DISPID_UNKNOWN) {
    AddGet(std::move(name), get, NextId(id));
    return *this;
  }

  // A write-only property.
  template <class P>
  DispatchTable& PropertyPut(std::string name, HRESULT (I::*put)(P), DispId id = DISPID_UNKNOWN) {
    std::string param = "New_" + name;
    return AddPut(std::move(name), put, NextId(id), std::move(param));
  }

  // Types the value of the member registered last by an enumeration of the library: a property's
  // value (its get's result and its put's argument, both halves), else a method's result.
  DispatchTable& As(const std::string& enumName) {
    const DispId id = desc_.members.back().id;
    for (auto& m : desc_.members) {
      if (m.id != id) continue;
      if (m.kind == InvokeKind::PropertyPut) {
        if (!m.params.empty()) m.params.back().enumName = enumName;
      } else {
        m.resultEnumName = enumName;
      }
    }
    return *this;
  }
  // Types parameter `index` (0-based) of the member registered last by an enumeration.
  DispatchTable& ParamAs(std::size_t index, const std::string& enumName) {
    desc_.members.back().params.at(index).enumName = enumName;
    return *this;
  }

  // Makes the member registered last the default member (its id becomes DISPID_VALUE).
  DispatchTable& Default() {
    DispId old = desc_.members.back().id;
    for (auto& m : desc_.members)
      if (m.id == old) m.id = DISPID_VALUE;
    for (auto& e : entries_)
      if (e.id == old) e.id = DISPID_VALUE;
    return *this;
  }

  const InterfaceDesc& Desc() const { return desc_; }

  HRESULT IdOf(std::u16string_view name, DispId* id) const {
    if (!id) return E_POINTER;
    *id = DISPID_UNKNOWN;
    for (const auto& m : desc_.members) {
      if (EqualsNoCase(name, m.name)) {
        *id = m.id;
        return S_OK;
      }
    }
    return DISP_E_UNKNOWNNAME;
  }

  // `kind` may combine Method | PropertyGet. What the member throws becomes a status through
  // CallGuarded, the runtime's one mapping, and the error's text goes to *excepInfo.
  HRESULT Invoke(I& obj, DispId id, InvokeKind kind, std::span<Variant> args, Variant* result,
                 ExcepInfo* excepInfo = nullptr) const {
    if (result) result->Clear();
    if (excepInfo) *excepInfo = ExcepInfo{};  // what it held was said of an earlier call
    for (const auto& e : entries_) {
      if (e.id != id || !Allows(kind, e.kind)) continue;
      ForgetErrorText();
      const HRESULT hr = CallGuarded([&] { return e.thunk(obj, args, result); }, DISP_E_EXCEPTION);
      return detail::EndOfCall(hr, desc_.name, excepInfo);
    }
    return DISP_E_MEMBERNOTFOUND;  // no such member, or not of that kind
  }

 private:
  struct Entry {
    DispId id;
    InvokeKind kind;
    Thunk thunk;
  };

  static bool EqualsNoCase(std::u16string_view a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      char16_t x = a[i];
      char y = b[i];
      if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x - u'A' + u'a');
      if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
      if (x != static_cast<unsigned char>(y)) return false;
    }
    return true;
  }

  DispId NextId(DispId requested) {
    if (requested != DISPID_UNKNOWN) return requested;
    return 0x60030000 + static_cast<DispId>(nextIndex_++);
  }

  void Add(MemberDesc m, Thunk t) {
    entries_.push_back(Entry{m.id, m.kind, std::move(t)});
    desc_.members.push_back(std::move(m));
  }

  template <class Fn, class... In, class Out>
  DispatchTable& AddMethod(std::string name, Fn fn, std::vector<std::string> paramNames, DispId id,
                           detail::TypeList<In...>, Out*) {
    MemberDesc m{std::move(name), NextId(id), InvokeKind::Method, detail::Params<In...>(paramNames),
                 detail::OutArg<Out>::kType};
    Add(std::move(m), [fn](I& obj, std::span<Variant> args, Variant* result) {
      typename detail::OutArg<Out>::Holder out;
      HRESULT hr = detail::Caller<I, In...>::Run(obj, fn, args, result, [&out](I& o, auto f, auto&&... a) {
        return (o.*f)(std::forward<decltype(a)>(a)..., out.Pass());
      });
      if (result && Succeeded(hr)) *result = out.Take();
      return hr;
    });
    return *this;
  }

  template <class G>
  void AddGet(std::string name, HRESULT (I::*get)(G*), DispId id) {
    MemberDesc m{std::move(name), id, InvokeKind::PropertyGet, {}, detail::OutArg<G*>::kType};
    Add(std::move(m), [get](I& obj, std::span<Variant> args, Variant* result) -> HRESULT {
      if (!args.empty()) {
        NoteErrorText(DISP_E_BADPARAMCOUNT, "a property is read with no argument");
        return DISP_E_BADPARAMCOUNT;
      }
      typename detail::OutArg<G*>::Holder out;
      HRESULT hr = (obj.*get)(out.Pass());
      if (result && Succeeded(hr)) *result = out.Take();
      return hr;
    });
  }

  template <class P>
  DispatchTable& AddPut(std::string name, HRESULT (I::*put)(P), DispId id, std::string paramName) {
    MemberDesc m{std::move(name), id, InvokeKind::PropertyPut, detail::Params<P>({paramName}), ValueType::Void};
    Add(std::move(m), [put](I& obj, std::span<Variant> args, Variant*) {
      return detail::Caller<I, P>::Run(
          obj, put, args, nullptr, [](I& o, auto f, auto&&... a) { return (o.*f)(std::forward<decltype(a)>(a)...); });
    });
    return *this;
  }

  InterfaceDesc desc_;
  std::vector<Entry> entries_;
  std::size_t nextIndex_ = 0;
};

// IDispatch for a class whose members are described by Derived::Table() (a DispatchTable<I>).
template <class Derived, class I>
class Dispatchable : public Object<I> {
 public:
  HRESULT GetIDsOfNames(std::u16string_view name, DispId* id) override { return Derived::Table().IdOf(name, id); }
  HRESULT Invoke(DispId id, InvokeKind kind, std::span<Variant> args, Variant* result,
                 ExcepInfo* excepInfo = nullptr) override {
    return Derived::Table().Invoke(*this, id, kind, args, result, excepInfo);
  }
  const InterfaceDesc* GetTypeInfo() override { return &Derived::Table().Desc(); }

 protected:
  bool Supports(const IID& iid) const override { return iid == IID_IDispatch || iid == Derived::Table().Desc().iid; }
};

}  // namespace zcom
