// Raising the events of _IKvRedEvents on one connected sink: each routine builds the event's
// DISPPARAMS and calls the sink's IDispatch::Invoke with DISPATCH_METHOD and the event's dispatch
// id, synchronously. The engine's connection point calls them for every sink it holds.
#pragma once

#include "vellmark/IKvRed.h"

// FileOpen(FileName, bGo): both go by reference (VT_BYREF | VT_BSTR, VT_BYREF | VT_I4), so the
// sink may replace *fileName (freeing the old BSTR; the caller owns whatever is there afterwards)
// and set *goAhead to 0 to refuse the file. E_POINTER when an argument is null; otherwise what
// the sink's Invoke answers.
HRESULT RaiseFileOpen(IDispatch* sink, BSTR* fileName, LONG* goAhead);

// The element events, each with the element's handle as VT_I4.
HRESULT RaiseNewElement(IDispatch* sink, LONG handle);
HRESULT RaiseDeleteElement(IDispatch* sink, LONG handle);
HRESULT RaiseChangeElement(IDispatch* sink, LONG handle);
HRESULT RaisePickElement(IDispatch* sink, LONG handle);
