/*
 * Embeds the system's browser control in a host window by acting as its OLE container. Create
 * makes the control, hands it a Site, activates it in place and only then fills the members;
 * Navigate and FitHost work through those and do nothing useful before that. During activation the
 * control calls back into Site for its window, frame and rectangles. The thread must have OLE
 * initialised for as long as the WebView lives, and the destructor takes the links apart in the
 * reverse direction.
 */
#include "win32/ui/web_view.h"

#include <oleauto.h>

#include <utility>

namespace kv::win::ui {

// COM interfaces have no virtual destructor; Release deletes the object itself.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
// The client site, in-place site and frame in one object: the browser asks
// for each of them and needs nothing of the frame beyond its window.
class WebView::Site final : public IOleClientSite, public IOleInPlaceSite, public IOleInPlaceFrame {
 public:
  explicit Site(HWND host) : host_(host) {}

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Each base has its own address inside the object, so every answer needs the matching cast.
    // IUnknown always gets the same base, because COM compares objects by that pointer.
    if (iid == IID_IUnknown || iid == IID_IOleClientSite) {
      *out = static_cast<IOleClientSite*>(this);
    } else if (iid == IID_IOleInPlaceSite || iid == IID_IOleWindow) {
      *out = static_cast<IOleInPlaceSite*>(this);
    } else if (iid == IID_IOleInPlaceFrame || iid == IID_IOleInPlaceUIWindow) {
      *out = static_cast<IOleInPlaceFrame*>(this);
    } else {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  // The count is not interlocked, so the site must be used from one thread.
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    // The count is copied first, since no member may be read after the delete.
    if (left == 0) delete this;
    return left;
  }

  // IOleClientSite
  HRESULT STDMETHODCALLTYPE SaveObject() override { return E_NOTIMPL; }
  // Out pointers are cleared on failure too, as COM callers expect.
  HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker** out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** out) override {
    if (out) *out = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }

  // IOleWindow (for the site and the frame alike)
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* out) override {
    if (!out) return E_POINTER;
    *out = host_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

  // IOleInPlaceSite
  HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnUIActivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, RECT* position,
                                             RECT* clip, OLEINPLACEFRAMEINFO* info) override {
    if (!frame || !document || !position || !clip || !info) return E_POINTER;
    *frame = static_cast<IOleInPlaceFrame*>(this);
    // The frame pointer handed out is a counted reference that the control releases. A null
    // document window means that the frame serves as the document window too.
    AddRef();
    *document = nullptr;
    GetClientRect(host_, position);
    *clip = *position;
    info->fMDIApp = FALSE;
    // The frame window is the top-level form, while GetWindow answers with the host panel itself.
    info->hwndFrame = GetAncestor(host_, GA_ROOT);
    info->haccel = nullptr;
    info->cAccelEntries = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Scroll(SIZE) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE DiscardUndoState() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override { return E_NOTIMPL; }
  // Accepted but not acted on: the control's size comes from FitHost alone.
  HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT) override { return S_OK; }

  // IOleInPlaceUIWindow
  HRESULT STDMETHODCALLTYPE GetBorder(LPRECT) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RequestBorderSpace(LPCBORDERWIDTHS) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetBorderSpace(LPCBORDERWIDTHS) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override { return S_OK; }

  // IOleInPlaceFrame
  HRESULT STDMETHODCALLTYPE InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE RemoveMenus(HMENU) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetStatusText(LPCOLESTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }
  // S_FALSE says the key was not an accelerator of the frame, so the control goes on handling it.
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

 private:
  // Private, so that only Release can end the object.
  ~Site() = default;
  HWND host_;
  // Starts at one for the creator, so no AddRef follows the new.
  ULONG references_ = 1;
};
#pragma GCC diagnostic pop

WebView::WebView() = default;

WebView::~WebView() {
  // The extra interface goes first, then the control is closed and told to drop its site. Only
  // after that does site_ give up our own reference, so the site outlives the control's last calls
  // to it.
  browser_.Reset();
  if (object_) {
    object_->Close(OLECLOSE_NOSAVE);
    object_->SetClientSite(nullptr);
    object_.Reset();
  }
  site_.Reset();
}

bool WebView::Create(HWND host) {
  if (object_ || !host) return false;
  host_ = host;
  // Everything stays in locals until all steps have succeeded; a failed Create leaves object_
  // empty and can be tried again.
  ComPtr<IOleObject> object;
  if (FAILED(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject, object.PutVoid())))
    return false;
  ComPtr<Site> site(new Site(host));
  // The site must be set before the activation, which asks it for the window and the frame.
  if (FAILED(object->SetClientSite(site.Get()))) return false;
  RECT area{};
  GetClientRect(host, &area);
  ComPtr<IWebBrowser2> browser;
  if (FAILED(object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, site.Get(), 0, host, &area)) ||
      FAILED(object->QueryInterface(IID_IWebBrowser2, browser.PutVoid()))) {
    // Undoes the activation and the site link before the locals release their references.
    object->Close(OLECLOSE_NOSAVE);
    object->SetClientSite(nullptr);
    return false;
  }
  site_ = std::move(site);
  object_ = std::move(object);
  browser_ = std::move(browser);
  FitHost();
  return true;
}

bool WebView::Navigate(const std::wstring& location) {
  if (!browser_) return false;
  const UniqueBstr address = MakeBstr(location);
  if (!address) return false;
  // The optional arguments (flags, target frame, post data, headers) are passed as VT_EMPTY.
  // Success means that the navigation was accepted, not that the page has loaded.
  VARIANT empty;
  VariantInit(&empty);
  return SUCCEEDED(browser_->Navigate(address.Get(), &empty, &empty, &empty, &empty));
}

void WebView::FitHost() {
  if (!object_) return;
  RECT area{};
  GetClientRect(host_, &area);
  ComPtr<IOleInPlaceObject> inPlace;
  if (SUCCEEDED(object_->QueryInterface(IID_IOleInPlaceObject, inPlace.PutVoid()))) {
    // Position and clip are both the whole client area, in the host's coordinates.
    inPlace->SetObjectRects(&area, &area);
  }
}

}  // namespace kv::win::ui
