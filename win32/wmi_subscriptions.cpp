#include "win32/wmi_subscriptions.h"

#include <windows.h>
#include <wbemcli.h>

#include <string>
#include <vector>

#include "core/places/wmi_bindings.h"
#include "win32/handles.h"
#include "win32/strconv.h"

namespace kv::win {
namespace {

constexpr wchar_t kNamespace[] = L"ROOT\\subscription";

enum class Connection { Connected, NoNamespace, Failed };

Connection Connect(ComPtr<IWbemServices>& services) {
  ComPtr<IWbemLocator> locator;
  if (FAILED(CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IWbemLocator),
                              locator.PutVoid())) ||
      !locator)
    return Connection::Failed;
  const UniqueBstr name = MakeBstr(kNamespace);
  ComPtr<IWbemServices> made;
  const HRESULT hr = locator->ConnectServer(name.Get(), nullptr, nullptr, nullptr, 0, nullptr, nullptr, made.Put());
  if (hr == static_cast<HRESULT>(WBEM_E_INVALID_NAMESPACE)) return Connection::NoNamespace;
  if (FAILED(hr) || !made) return Connection::Failed;
  // The calls go out as this user, impersonated, as WMI expects of a client.
  CoSetProxyBlanket(made.Get(), RPC_C_AUTHN_DEFAULT, RPC_C_AUTHZ_NONE, nullptr, RPC_C_AUTHN_LEVEL_CALL,
                    RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE);
  services = std::move(made);
  return Connection::Connected;
}

// A string property; empty when it is missing, null or not a string.
std::wstring Property(IWbemClassObject* object, const wchar_t* name) {
  UniqueVariant value;
  if (FAILED(object->Get(name, 0, value.Put(), nullptr, nullptr)) || value.Get().vt != VT_BSTR ||
      !value.Get().bstrVal)
    return {};
  return std::wstring(value.Get().bstrVal, SysStringLen(value.Get().bstrVal));
}

bool GetObjectAt(IWbemServices* services, const std::wstring& path, ComPtr<IWbemClassObject>& object) {
  const UniqueBstr bstr = MakeBstr(path);
  ComPtr<IWbemClassObject> got;
  if (!bstr || FAILED(services->GetObject(bstr.Get(), 0, nullptr, got.Put(), nullptr)) || !got) return false;
  object = std::move(got);
  return true;
}

// A binding as read, with the paths that name its three objects. Only a
// binding to a consumer that starts a program or a script, whose objects
// could be read, is listed; the others still count for what they use.
struct FoundBinding {
  WmiBinding binding;
  bool listed = false;
  std::wstring bindingPath, filterPath, consumerPath;
};

// Every binding of the namespace. False when the bindings cannot be queried.
bool ReadBindings(IWbemServices* services, std::vector<FoundBinding>& found) {
  const UniqueBstr language = MakeBstr(L"WQL");
  const UniqueBstr query = MakeBstr(L"SELECT * FROM __FilterToConsumerBinding");
  ComPtr<IEnumWbemClassObject> items;
  if (!language || !query ||
      FAILED(services->ExecQuery(language.Get(), query.Get(), WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY,
                                 nullptr, items.Put())) ||
      !items)
    return false;
  CoSetProxyBlanket(items.Get(), RPC_C_AUTHN_DEFAULT, RPC_C_AUTHZ_NONE, nullptr, RPC_C_AUTHN_LEVEL_CALL,
                    RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE);
  std::vector<FoundBinding> result;
  for (;;) {
    ComPtr<IWbemClassObject> item;
    ULONG got = 0;
    const HRESULT hr = items->Next(static_cast<LONG>(WBEM_INFINITE), 1, item.Put(), &got);
    if (FAILED(hr)) return false;
    if (got == 0 || !item) break;
    FoundBinding one;
    one.bindingPath = Property(item.Get(), L"__RELPATH");
    one.filterPath = Property(item.Get(), L"Filter");
    one.consumerPath = Property(item.Get(), L"Consumer");
    ComPtr<IWbemClassObject> filter, consumer;
    const bool readable =
        GetObjectAt(services, one.filterPath, filter) && GetObjectAt(services, one.consumerPath, consumer);
    const std::wstring consumerClass = readable ? Property(consumer.Get(), L"__CLASS") : std::wstring();
    WmiBinding& b = one.binding;
    one.listed = true;
    if (consumerClass == L"CommandLineEventConsumer") {
      std::wstring command = Property(consumer.Get(), L"CommandLineTemplate");
      if (command.empty()) command = Property(consumer.Get(), L"ExecutablePath");
      b.command = Narrow(command);
    } else if (consumerClass == L"ActiveScriptEventConsumer") {
      b.command = Narrow(Property(consumer.Get(), L"ScriptFileName"));
      b.scriptText = Narrow(Property(consumer.Get(), L"ScriptText"));
    } else {
      one.listed = false;
    }
    if (one.listed) {
      b.consumerClass = Narrow(consumerClass);
      b.consumerName = Narrow(Property(consumer.Get(), L"Name"));
      b.filterName = Narrow(Property(filter.Get(), L"Name"));
      b.query = Narrow(Property(filter.Get(), L"Query"));
    }
    result.push_back(std::move(one));
  }
  found = std::move(result);
  return true;
}

bool DeleteAt(IWbemServices* services, const std::wstring& path) {
  const UniqueBstr bstr = MakeBstr(path);
  return bstr && SUCCEEDED(services->DeleteInstance(bstr.Get(), 0, nullptr, nullptr));
}

// A reference in UTF-8, upper-cased over all of Unicode as WMI compares keys;
// as it is when it cannot be mapped.
std::string ReferenceText(const std::wstring& path) {
  std::wstring upper = path;
  if (!upper.empty() && LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, path.c_str(),
                                      static_cast<int>(path.size()), upper.data(), static_cast<int>(upper.size()),
                                      nullptr, nullptr, 0) != static_cast<int>(path.size())) {
    upper = path;
  }
  return NarrowUtf8(upper);
}

}  // namespace

WmiListing Win32WmiSubscriptions::Bindings(std::vector<WmiBinding>& bindings) {
  ComScope com;
  ComPtr<IWbemServices> services;
  switch (Connect(services)) {
    case Connection::NoNamespace:
      return WmiListing::NotAvailable;
    case Connection::Failed:
      return WmiListing::Failed;
    case Connection::Connected:
      break;
  }
  std::vector<FoundBinding> found;
  if (!ReadBindings(services.Get(), found)) return WmiListing::Failed;
  std::vector<WmiBinding> result;
  for (FoundBinding& one : found) {
    if (one.listed) result.push_back(std::move(one.binding));
  }
  bindings = std::move(result);
  return WmiListing::Listed;
}

bool Win32WmiSubscriptions::Delete(std::string_view filterName, std::string_view consumerClass,
                                   std::string_view consumerName) {
  ComScope com;
  ComPtr<IWbemServices> services;
  std::vector<FoundBinding> found;
  if (Connect(services) != Connection::Connected || !ReadBindings(services.Get(), found)) return false;
  // Names as listed: a name that lost characters to the code page is matched in that form.
  size_t target = found.size();
  for (size_t i = 0; i < found.size(); ++i) {
    const WmiBinding& b = found[i].binding;
    if (found[i].listed && b.filterName == filterName && b.consumerClass == consumerClass &&
        b.consumerName == consumerName) {
      target = i;
      break;
    }
  }
  if (target == found.size() || !DeleteAt(services.Get(), found[target].bindingPath)) return false;
  // A consumer or filter that any other binding may still use stays.
  std::vector<places::WmiBindingReferences> references;
  for (const FoundBinding& one : found) {
    references.push_back({ReferenceText(one.filterPath), ReferenceText(one.consumerPath)});
  }
  const places::WmiObjectsLeft left = places::UnusedAfterRemoving(references, target);
  // The binding is gone, which stops the start; what is left of it does nothing on its own.
  if (left.consumerUnused) DeleteAt(services.Get(), found[target].consumerPath);
  if (left.filterUnused) DeleteAt(services.Get(), found[target].filterPath);
  return true;
}

}  // namespace kv::win
