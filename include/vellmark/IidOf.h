// The interface identifier of an interface type, standing in for the compiler's __uuidof.
//
// Convention: IidOf<T>() answers T's IID. The primary template is deleted, so a CComQIPtr or
// QueryInterface<T> on an interface nobody has named fails to compile instead of asking for the
// wrong interface. Name an interface once, next to its declaration, with
//     VM_DEFINE_IIDOF(IMyInterface, IID_IMyInterface)
// at global namespace scope.
#pragma once

#include "vellmark/ComTypes.h"

template <class T> const IID& IidOf() = delete;

#define VM_DEFINE_IIDOF(Interface, iid)                                                            \
    template <> inline const IID& IidOf<Interface>() {                                             \
        return iid;                                                                                \
    }

VM_DEFINE_IIDOF(IUnknown, IID_IUnknown)
VM_DEFINE_IIDOF(IDispatch, IID_IDispatch)
VM_DEFINE_IIDOF(IClassFactory, IID_IClassFactory)
VM_DEFINE_IIDOF(ISequentialStream, IID_ISequentialStream)
VM_DEFINE_IIDOF(IStream, IID_IStream)
VM_DEFINE_IIDOF(IConnectionPointContainer, IID_IConnectionPointContainer)
VM_DEFINE_IIDOF(IConnectionPoint, IID_IConnectionPoint)
VM_DEFINE_IIDOF(IEnumConnections, IID_IEnumConnections)
VM_DEFINE_IIDOF(IEnumConnectionPoints, IID_IEnumConnectionPoints)
VM_DEFINE_IIDOF(ITypeInfo, IID_ITypeInfo)
