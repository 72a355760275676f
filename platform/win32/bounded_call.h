#pragma once
// A Windows call that may block without end (a print spooler on the network that
// does not answer) runs on a thread of its own and is waited for in slices, so that
// a break, the screen and Esc are served meanwhile and the wait ends at the stall
// limit. A call that is given up goes on alone: it owns everything it uses.

#include <windows.h>

#include <memory>
#include <thread>
#include <type_traits>
#include <utility>

#include "platform/printer_wait.h"

namespace platform {

// What the waiter and the thread share; the last of them to let go frees it, so a
// call that returns after its waiter gave up writes into memory of its own.
template <typename Call>
struct BoundedCallRecord {
    explicit BoundedCallRecord(Call&& call) : Run(std::move(call)) {}
    ~BoundedCallRecord()
    {
        if (Done != nullptr) CloseHandle(Done);
    }
    Call Run;
    std::invoke_result_t<Call&> Result{};
    DWORD Error = 0;
    HANDLE Done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
};

// How a bounded call ended: it returned, or its wait was ended by Esc or the limit.
enum class CallEnd { Returned, Stopped, Stalled };

// Runs call() and waits for it: Returned once it has returned, with its result and,
// for the caller's GetLastError, its last error; Stopped or Stalled as CheckWait ended
// the wait, and then the call is abandoned and result is left alone. call is taken by
// value: what it captures must not be freed under it.
template <typename Call>
CallEnd BoundedCall(Call call, std::invoke_result_t<Call&>& result, int64_t limitMs = StallLimitMs(),
                      EscRule esc = EscRule::Stops)
{
    auto record = std::make_shared<BoundedCallRecord<Call>>(std::move(call));
    if (record->Done == nullptr) return CallEnd::Stalled;
    std::thread([record] {
        record->Result = record->Run();
        record->Error = GetLastError();
        SetEvent(record->Done);
    }).detach();
    int64_t since = PrinterClockMs();
    while (WaitForSingleObject(record->Done, WaitSliceMs) == WAIT_TIMEOUT) {
        WaitState state = CheckWait(since, limitMs, esc);
        if (state != WaitState::Waiting) return state == WaitState::Stopped ? CallEnd::Stopped : CallEnd::Stalled;
    }
    result = record->Result;
    SetLastError(record->Error);
    return CallEnd::Returned;
}

}  // namespace platform
