// The Task Scheduler's IComHandlerAction (an action that hands its work to a
// COM class), which mingw-w64's taskschd.h does not declare: an IAction with
// the class id and the data it passes, in the order of the system's vtable.
#pragma once

#include <windows.h>
#include <taskschd.h>

#ifndef __IComHandlerAction_INTERFACE_DEFINED__
#define __IComHandlerAction_INTERFACE_DEFINED__
// COM interfaces have no virtual destructor; Release deletes the object itself.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
MIDL_INTERFACE("6d2fd252-75c5-4f66-90ba-2a7d8cc3039f")
IComHandlerAction : public IAction {
  virtual HRESULT STDMETHODCALLTYPE get_ClassId(BSTR* clsid) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_ClassId(BSTR clsid) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Data(BSTR* data) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Data(BSTR data) = 0;
};
#pragma GCC diagnostic pop
__CRT_UUID_DECL(IComHandlerAction, 0x6d2fd252, 0x75c5, 0x4f66, 0x90, 0xba, 0x2a, 0x7d, 0x8c, 0xc3, 0x03, 0x9f)
#endif
