// The calling thread's COM apartment, entered once per thread.
#include "platform/win32/ComApartment.h"

#include <objbase.h>

namespace kestrover::win32 {

void EnsureComApartment() {
    thread_local bool entered = false;
    if (entered) return;
    // S_FALSE (already in this kind of apartment) and RPC_E_CHANGED_MODE (already in the other
    // kind) both leave COM usable on this thread. The apartment is never left: it lasts as
    // long as the thread.
    (void)::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    entered = true;
}

}  // namespace kestrover::win32
